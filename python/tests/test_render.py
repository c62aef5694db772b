"""render() against sy-render itself: the same frames, byte for byte, and
the same ground-truth and detection rows, for the same scenario and seed."""

import hashlib
import json
import os
import subprocess
import threading
from pathlib import Path

import pytest

import sypolygon as sp
from sypolygon.render import _library

try:
    _library()
except ImportError as error:  # a build without the tools (sy-render) has no render()
    pytest.skip(f"render() is not built here: {error}", allow_module_level=True)

# A hand-written scene: a soft disc that grows and a star crossing a rectangle.
SCENE = {
    "size": [128, 96],
    "frames": 5,
    "background": {"color": [0.3, 0.45, 0.55], "noise": 0.02, "tile": 16, "contrast": 0.1},
    "objects": [
        {"shape": "rect", "position": [10, 20], "size": [40, 30], "color": [0.8, 0.3, 0.6], "noise": 0.04,
         "edge_smooth": 0.3, "speed": [3, 1]},
        {"shape": "circle", "position": [70, 10], "radius": 14, "color": [0.6, 0.7, 0.3], "noise": 0.05,
         "edge_smooth": 0.8, "speed": [-2, 2], "scale_rate": 0.05},
        {"shape": "polygon", "position": [30, 30], "color": [0.9, 0.5, 0.5], "speed": [4, -1],
         "vertices": [[10, 0], [13, 7], [20, 7], [14, 12], [16, 20], [10, 15], [4, 20], [6, 12], [0, 7], [7, 7]]},
    ],
}

# (render() arguments, sy-render arguments) for the same sequence.
CASES = [
    ({"frames": 4, "size": (160, 120), "seed": 9}, ["--frames", "4", "--size", "160x120", "--seed", "9"]),
    ({"frames": 3, "size": (96, 64), "objects": 7, "format": "luma", "seed": 3, "detections": True},
     ["--frames", "3", "--size", "96x64", "--objects", "7", "--format", "luma", "--seed", "3", "--detections"]),
    ({"scenario": SCENE, "seed": 4294967295, "detections": True},
     ["--scenario", "scene.json", "--seed", "4294967295", "--detections"]),
    ({"frames": 3, "size": (96, 64), "difficulty": "hard", "seed": 5},
     ["--frames", "3", "--size", "96x64", "--difficulty", "hard", "--seed", "5"]),
]


@pytest.fixture
def sy_render():
    path = os.environ.get("SY_RENDER")
    if not path:
        pytest.skip("SY_RENDER is not set: run the suite through ctest")
    return path


def y4m_frames(data):
    """The frames' payloads of a YUV4MPEG2 stream."""
    header, _, rest = data.partition(b"\n")
    assert header.startswith(b"YUV4MPEG2 ")
    frames = rest.split(b"FRAME\n")
    assert frames[0] == b""
    return frames[1:]


@pytest.mark.parametrize("kwargs, args", CASES, ids=["built-in", "random-luma", "scenario-file", "difficulty"])
def test_frames_and_rows_equal_sy_render(sy_render, tmp_path, kwargs, args):
    import json

    (tmp_path / "scene.json").write_text(json.dumps(SCENE))
    out = tmp_path / "run"
    subprocess.run([sy_render, *args, "--image-format", "ppm", "--y4m-range", "full", "--no-overlay", "--quiet",
                    "--out-dir", str(out)], check=True, cwd=tmp_path)
    kwargs = dict(kwargs)
    scenario = kwargs.pop("scenario", None)
    frames = list(sp.render(scenario, kwargs.pop("frames", None), **kwargs))
    luma = kwargs.get("format") == "luma"
    assert len(frames) == len(os.listdir(out / "img1"))
    stream = y4m_frames((out / "sequence.y4m").read_bytes())
    for frame, planes in zip(frames, stream):
        # The saver's file of the frame, and its raw samples in the stream.
        mine = tmp_path / "mine.ppm"
        frame.image.to_disk(mine)
        ext = ".pgm" if luma else ".ppm"
        assert mine.read_bytes() == (out / "img1" / f"{frame.number:06d}{ext}").read_bytes(), frame.number
        raw = frame.image.plane_bytes(0) if luma else b"".join(frame.image.plane_bytes(k) for k in range(3))
        assert planes[: len(raw)] == raw, frame.number
    assert "".join(f.gt_lines for f in frames) == (out / "gt" / "gt.txt").read_text()
    if kwargs.get("detections"):
        assert "".join(f.det_lines for f in frames) == (out / "det" / "det.txt").read_text()
    # The rows are the lines' numbers, with the exact pixel counts beside them.
    for frame in frames:
        for row, line in zip(frame.truth, frame.gt_lines.splitlines()):
            fields = line.split(",")
            assert [int(v) for v in fields[:6]] == list(row[:6])
            assert abs(float(fields[8]) - row.visibility) <= 5e-7
            assert row.visible_pixels <= row.pixels


def test_detectors_and_provenance_equal_sy_render(sy_render, tmp_path):
    out = tmp_path / "run"
    subprocess.run([sy_render, "--frames", "6", "--size", "160x120", "--seed", "5", "--detections", "--detector",
                    "crowded", "--detector", "ideal", "--provenance", "--no-y4m", "--no-overlay", "--quiet",
                    "--out-dir", str(out)], check=True, cwd=tmp_path)
    kinds = ["detector:crowded", "detector:ideal", "provenance", "provenance:crowded", "provenance:ideal"]
    frames = list(sp.render(None, 6, size=(160, 120), seed=5, detections=True, outputs=kinds))
    for name in ("crowded", "ideal"):
        assert "".join(f.outputs[f"detector:{name}"] for f in frames) == (out / "det" / f"{name}.txt").read_text()
    for kind, file in (("provenance", "det_provenance.txt"), ("provenance:crowded", "crowded_provenance.txt"),
                       ("provenance:ideal", "ideal_provenance.txt")):
        # The frame's lines count from 1; the file's count its own lines.
        numbered, line = [], 0
        for frame in frames:
            for row in frame.outputs[kind].splitlines():
                line += 1
                numbered.append(f"{line},{row.split(',', 1)[1]}")
        assert "\n".join(numbered) + "\n" == (out / "det" / file).read_text(), kind
    assert frames[0].outputs["provenance"].startswith("1,")


def test_frame_step_equals_sy_render(sy_render, tmp_path):
    out = tmp_path / "run"
    subprocess.run([sy_render, "--frames", "31", "--size", "96x64", "--objects", "5", "--seed", "2", "--frame-step",
                    "3", "--detections", "--no-y4m", "--no-overlay", "--quiet", "--out-dir", str(out)],
                   check=True, cwd=tmp_path)
    frames = list(sp.render(None, 31, size=(96, 64), objects=5, seed=2, frame_step=3, detections=True,
                            outputs=["timestamps"]))
    assert [f.number for f in frames] == list(range(1, 12))
    assert "".join(f.gt_lines for f in frames) == (out / "gt" / "gt.txt").read_text()
    assert "".join(f.det_lines for f in frames) == (out / "det" / "det.txt").read_text()
    assert "".join(f.outputs["timestamps"] for f in frames) == (out / "gt" / "timestamps.txt").read_text()
    with pytest.raises(ValueError, match="frame_step"):
        sp.render(None, 31, frame_step=3, flow=True)


def test_dataset_sequences_equal_sy_renders(sy_render, tmp_path):
    # A dataset with a frame step and the scenario file's own ranges.
    scene = {"size": [96, 64], "frames": 9, "dataset": {"objects": [3, 5], "speed": [-2, 2]}}
    (tmp_path / "base.json").write_text(json.dumps(scene))
    subprocess.run([sy_render, "--dataset", "3", "--scenario", "base.json", "--seed", "8", "--frame-step", "2",
                    "--difficulty", "easy", "--quiet", "--out-dir", "data"], check=True, cwd=tmp_path)
    for sequence in range(3):
        frames = list(sp.render(tmp_path / "base.json", seed=8, frame_step=2, difficulty="easy", sequence=sequence))
        gt = tmp_path / "data" / "SYP-train" / f"SYP-000{sequence + 1}" / "gt" / "gt.txt"
        assert len(frames) == 5
        assert "".join(f.gt_lines for f in frames) == gt.read_text()


# Scenario files that every front end renders alike, through the core.
SHARED_SCENARIOS = sorted((Path(__file__).resolve().parents[2] / "generator" / "tests" / "scenarios").glob("*.json"))


@pytest.mark.parametrize("path", SHARED_SCENARIOS, ids=lambda p: p.stem)
def test_shared_scenario_files_render_as_in_sy_render(sy_render, tmp_path, path):
    """render() given the file's path: its fields (lifetimes, borders,
    paths, depth, accelerations, walks, luma, growth, detections) reach it
    through the core, as they reach sy-render."""
    out = tmp_path / "run"
    subprocess.run([sy_render, "--scenario", str(path), "--seed", "6", "--detections", "--image-format", "ppm",
                    "--no-overlay", "--no-y4m", "--quiet", "--out-dir", str(out)], check=True)
    frames = list(sp.render(path, seed=6, detections=True))
    ext = ".pgm" if json.loads(path.read_text()).get("format") == "luma" else ".ppm"
    assert len(frames) == len(os.listdir(out / "img1"))
    for frame in frames:
        mine = tmp_path / f"mine{ext}"
        frame.image.to_disk(mine)
        assert mine.read_bytes() == (out / "img1" / f"{frame.number:06d}{ext}").read_bytes(), frame.number
    assert "".join(f.gt_lines for f in frames) == (out / "gt" / "gt.txt").read_text()
    assert "".join(f.det_lines for f in frames) == (out / "det" / "det.txt").read_text()


def test_the_callers_random_stream_is_its_own():
    def first_frame_bytes():
        return next(iter(sp.render(None, 2, size=(64, 48), seed=11))).image.plane_bytes(0)

    reference = first_frame_bytes()
    # Draws from random() between the frames change no frame ...
    frames = sp.render(None, 3, size=(64, 48), seed=11)
    sp.seed(1)
    first = next(frames).image.plane_bytes(0)
    sp.noise_get_randn(1.0)
    assert first == reference and len(list(frames)) == 2
    # ... and a render leaves the caller's stream where it was.
    sp.seed(77)
    expected = [sp.noise_get_randn(1.0) for _ in range(3)]
    sp.seed(77)
    sp.noise_get_randn(1.0)
    list(sp.render(None, 2, size=(64, 48)))
    assert [sp.noise_get_randn(1.0) for _ in range(2)] == expected[1:]


def digests(frames):
    """Each frame's samples and rows, as a digest: what tells one run from another."""
    out = []
    for frame in frames:
        h = hashlib.sha256()
        for k in range(frame.image.plane_count):
            h.update(frame.image.plane_bytes(k))
        h.update(frame.gt_lines.encode())
        out.append(h.hexdigest())
    return out


def test_renders_on_threads_and_interleaved_give_the_frames_of_lone_ones():
    # The frame's drawing lets go of the GIL: the threads draw at once.
    runs = [dict(seed=seed, objects=objects) for seed, objects in ((1, None), (2, None), (3, 5), (4, 9), (5, None))]

    def render(run):
        return sp.render(None, 30, size=(320, 240), **run)

    lone = [digests(render(run)) for run in runs]

    threaded = [None] * len(runs)

    def work(k):
        threaded[k] = digests(render(runs[k]))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(runs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert threaded == lone

    # Generators advanced in turn on one thread, and the runs of the threads
    # above, closed meanwhile, left nothing behind that a later run restores.
    frames = [render(run) for run in runs]
    interleaved = [[] for _ in runs]
    for _ in range(30):
        for k, gen in enumerate(frames):
            interleaved[k].extend(digests([next(gen)]))
    assert interleaved == lone


def test_frames_are_the_callers_and_numpy_views_work():
    np = pytest.importorskip("numpy")
    frames = list(sp.render(None, 2, size=(64, 48), format=sp.Format.LUMA))
    array = frames[0].to_numpy()
    assert array.shape == (1, 48, 64) and array.dtype == np.uint8
    frames[0].image.close()
    with pytest.raises(ValueError, match="closed"):
        frames[0].image.width
    assert frames[1].image.width == 64 and array.sum() > 0


@pytest.mark.parametrize(
    "call, error, match",
    [
        (lambda: sp.render(42), TypeError, "scenario must be"),
        (lambda: sp.render(None, 0), ValueError, "frames must lie in 1..100000"),
        (lambda: sp.render(None, 2.5), TypeError, "frames must be an integer"),
        (lambda: sp.render(None, 2, size=(8, 8)), ValueError, "size"),
        (lambda: sp.render(None, 2, format="rgb"), ValueError, "format"),
        (lambda: sp.render(None, 2, seed=-1), ValueError, "seed"),
        (lambda: sp.render(SCENE, 2, objects=3), ValueError, "objects and scenario"),
        (lambda: sp.render({"objects": [{"shape": "hexagon"}]}), ValueError, r"objects\[0\]\.shape"),
        (lambda: sp.render({"objects": [], "fps": 0}), ValueError, "fps: must lie in 1..1000"),
        (lambda: sp.render("/no/such/scene.json"), FileNotFoundError, "scene.json"),
        (lambda: sp.render(None, 2, outputs=["detector:perfect"]), ValueError, "detector:perfect"),
        (lambda: sp.render(None, 2, frame_step=0), ValueError, "frame_step"),
        (lambda: sp.render(None, 2, sequence=-1), ValueError, "sequence must lie in 0..99999"),
        (lambda: sp.render(None, 2, difficulty=1), TypeError, "difficulty must be a str"),
        (lambda: sp.render(None, 2, objects=3, sequence=0), ValueError, "a dataset's sequence draws its own"),
    ],
)
def test_bad_arguments_raise_before_the_first_frame(call, error, match):
    with pytest.raises(error, match=match):
        call()


def nested(levels):
    """A scenario whose "objects" list holds lists levels deep in all."""
    inner = []
    for _ in range(levels - 2):
        inner = [inner]
    return {"objects": inner}


def test_scenario_files_and_dicts_are_read_within_the_renderers_bounds(tmp_path):
    # A file is read by the renderer itself, with sy-render's limits.
    sparse = tmp_path / "sparse.json"
    with open(sparse, "wb") as file:
        file.truncate(64 * 2**20 + 1)
    (tmp_path / "twice.json").write_text('{"objects": [], "fps": 10, "fps": 20}')
    # The parser would end the text at the NUL, and never see what follows.
    (tmp_path / "nul.json").write_bytes(b'{"objects": []}\0{')
    cases = [
        (tmp_path, "not a regular file or a pipe"),
        ("/dev/zero", "not a regular file or a pipe"),
        (sparse, "larger than the 64 MiB a scenario may have"),
        (tmp_path / "twice.json", "fps: given twice"),
        (tmp_path / "nul.json", r"not JSON \(a NUL byte at line 1, column 16\)"),
        ({"objects": [], "detections": {"jitter": 1, "jitter": 2}}, None),  # a dict has no twice
        (nested(32), r"objects\[0\]: must be an object"),
        (nested(33), "nested deeper than the 32 levels"),
        (nested(100000), "nested deeper than the 32 levels"),
    ]
    for scenario, match in cases:
        if match is None:
            assert next(iter(sp.render(scenario, 1))).number == 1
            continue
        with pytest.raises(ValueError, match=match):
            sp.render(scenario)
    # A pipe is read as a file is.
    fifo = tmp_path / "pipe.json"
    os.mkfifo(fifo)
    writer = threading.Thread(target=lambda: fifo.write_text('{"size": [32, 24], "objects": []}'))
    writer.start()
    frames = list(sp.render(fifo))
    writer.join()
    assert len(frames) == 100 and frames[0].image.width == 32

