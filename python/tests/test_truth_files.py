"""The truth beyond boxes as its readers see it: sy-render's id maps read
back with OpenCV and Pillow, its flow with cv2.readOpticalFlow, its MOTS and
COCO files, all equal to what render(masks=True, flow=True) gives, and the
id maps equal to the pixels each frame shows."""

import importlib
import json
import os
import subprocess

import pytest

import sypolygon as sp
from sypolygon.render import _library

try:
    _library()
except ImportError as error:  # a build without the tools (sy-render) has no render()
    pytest.skip(f"render() is not built here: {error}", allow_module_level=True)

# scripts/check-fresh-root sets this where the readers are installed, so
# that a missing one fails there instead of skipping.
_REQUIRED = os.environ.get("SY_REQUIRE_TRUTH_READERS") == "1"


def _need(module):
    if _REQUIRED:
        return importlib.import_module(module)
    return pytest.importorskip(module)


# Plain luma objects on black, object k (from 1) in luma k / 10: a pixel's
# sample names the object seen there. They overlap, grow, move and leave
# the image.
SCENE = {
    "size": [96, 64],
    "frames": 3,
    "format": "luma",
    "background": {"color": [0.0, 0.5, 0.5], "noise": 0.0, "tile": 0},
    "objects": [
        {"shape": "rect", "position": [5, 5], "size": [40, 30], "color": [0.1, 0.5, 0.5], "speed": [3, 1]},
        {"shape": "circle", "position": [30, 15], "radius": 14, "color": [0.2, 0.5, 0.5], "speed": [-2, 2],
         "scale_rate": 0.5},
        {"shape": "polygon", "position": [70, 40], "color": [0.3, 0.5, 0.5], "speed": [4, -1],
         "vertices": [[0, 0], [30, 20], [30, 0], [0, 20]]},
    ],
}


def _sy_render(tmp_path, *args):
    path = os.environ.get("SY_RENDER")
    if not path:
        pytest.skip("SY_RENDER is not set: run the suite through ctest")
    (tmp_path / "scene.json").write_text(json.dumps(SCENE))
    out = tmp_path / "seq"
    subprocess.run([path, "--scenario", str(tmp_path / "scene.json"), "--out-dir", str(out), "--quiet",
                    "--no-overlay", "--no-y4m", "--image-format", "ppm", *args], check=True)
    return out


def test_files_read_back_as_render_gives_them_and_as_the_pixels_show(tmp_path):
    np = _need("numpy")
    cv2 = _need("cv2")
    image = _need("PIL.Image")
    out = _sy_render(tmp_path, "--masks", "--coco", "--id-maps", "--flow")
    frames = list(sp.render(SCENE, masks=True, flow=True))
    assert len(frames) == 3
    mots = ""
    coco = []
    for f in frames:
        name = f"{f.number:06d}"
        # The id map is what the frame shows.
        shown = (f.to_numpy()[0].astype(np.int32) * 10 + 127) // 255
        assert f.id_map.dtype == np.uint16 and f.id_map.shape == (64, 96)
        assert np.array_equal(f.id_map, shown)
        # OpenCV and Pillow read the file back exactly.
        by_cv2 = cv2.imread(str(out / "ids" / f"{name}.png"), cv2.IMREAD_UNCHANGED)
        assert by_cv2.dtype == np.uint16 and np.array_equal(by_cv2, f.id_map)
        with image.open(out / "ids" / f"{name}.png") as im:
            assert im.size == (96, 64) and im.mode in ("I;16", "I")
            assert np.array_equal(np.array(im).astype(np.int64), f.id_map.astype(np.int64))
        # The flow of every frame but the last.
        flo = out / "flow" / f"{name}.flo"
        if f.number < 3:
            read = cv2.readOpticalFlow(str(flo))
            assert read.shape == (64, 96, 2) and read.dtype == np.float32
            assert np.array_equal(read, f.flow)
        else:
            assert f.flow is None and not flo.exists()
        # The COCO areas are the pixels that show each object.
        for a in f.coco:
            assert a["area"] == int((f.id_map == a["track_id"]).sum())
        mots += f.mots_lines
        coco.extend(f.coco)
    assert (out / "gt" / "gt_mots.txt").read_text() == mots
    instances = json.loads((out / "annotations" / "instances.json").read_text())
    assert instances["annotations"] == coco
    assert [i["file_name"] for i in instances["images"]] == ["img1/000001.pgm", "img1/000002.pgm",
                                                             "img1/000003.pgm"]


def test_the_extras_are_off_by_default_and_change_nothing():
    plain = list(sp.render(SCENE))
    extra = list(sp.render(SCENE, masks=True, flow=True))
    for a, b in zip(plain, extra):
        assert a.id_map is None and a.flow is None and a.mots_lines == "" and a.coco == ()
        assert a.image.to_numpy().tobytes() == b.image.to_numpy().tobytes()
        assert a.gt_lines == b.gt_lines
    with pytest.raises(TypeError):
        next(sp.render(SCENE, masks="yes"))


def test_outputs_named_by_kind_are_their_files_text(tmp_path):
    """Any output that memory holds reaches render() by its kind alone, and
    gives each frame's part of its file."""
    scene = dict(SCENE, frames=4, camera={"path": [[0, 0, 1], [6, -3, 4]], "gain": [[1, 1.0], [4, 0.8]]})
    scene_file = tmp_path / "camera.json"
    scene_file.write_text(json.dumps(scene))
    path = os.environ.get("SY_RENDER")
    if not path:
        pytest.skip("SY_RENDER is not set: run the suite through ctest")
    out = tmp_path / "seq"
    subprocess.run([path, "--scenario", str(scene_file), "--out-dir", str(out), "--quiet", "--no-overlay",
                    "--no-y4m", "--kitti", "--camera-motion", "--masks", "--occlusion"], check=True)
    kinds = {"kitti": "label_02/0000.txt", "camera_motion": "gt/camera_motion.txt", "camera": "gt/camera.txt",
             "masks": "gt/gt_mots.txt", "occlusion": "gt/occlusion.txt"}
    frames = list(sp.render(scene, outputs=list(kinds)))
    assert [sorted(f.outputs) for f in frames] == [sorted(kinds)] * 4
    for kind, name in kinds.items():
        assert "".join(f.outputs[kind] for f in frames) == (out / name).read_text(), kind
    # Named alone, masks gives its rows and none of render(masks=True)'s arrays.
    assert frames[0].id_map is None and frames[0].mots_lines == ""
    # BDD100K's file is the list of the frames' labels.
    subprocess.run([path, "--scenario", str(scene_file), "--out-dir", str(tmp_path / "bdd"), "--quiet",
                    "--no-overlay", "--no-y4m", "--bdd100k"], check=True)
    # BDD100K's file is the list of the frames' labels, named after the run's
    # directory, which a run in memory has not.
    labels = [json.loads(f.outputs["bdd100k"]) for f in sp.render(scene, outputs=["bdd100k"])]
    assert [f["videoName"] for f in labels] == [""] * 4
    written = json.loads((tmp_path / "bdd" / "bdd100k" / "labels.json").read_text())
    assert [f["videoName"] for f in written] == ["bdd"] * 4
    assert [dict(f, videoName="") for f in written] == labels
    assert labels[3]["frameIndex"] == 3 and labels[3]["labels"]


def test_id_maps_and_flow_named_by_kind_are_the_arrays():
    np = _need("numpy")
    named = list(sp.render(SCENE, outputs=["id_maps", "flow"]))
    flagged = list(sp.render(SCENE, masks=True, flow=True))
    assert len(named) == len(flagged) == 3
    for a, b in zip(named, flagged):
        assert np.array_equal(a.outputs["id_maps"], b.id_map)
        assert (a.outputs["flow"] is None) == (b.flow is None)
        if b.flow is not None:
            assert np.array_equal(a.outputs["flow"], b.flow)
    assert named[-1].outputs["flow"] is None


@pytest.mark.parametrize("outputs, error", [
    (["overlays"], ValueError),    # written only as files
    (["vis"], ValueError),         # made whole at the end, as a file
    (["camera"], ValueError),      # the scene has no camera
    (["nonsense"], ValueError),
    (["kitti,masks"], ValueError),
    ("kitti", TypeError),
    ([3], TypeError),
])
def test_outputs_that_memory_cannot_give_are_refused(outputs, error):
    with pytest.raises(error):
        next(sp.render(SCENE, outputs=outputs))
