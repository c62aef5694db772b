"""gt/camera_motion.txt as a user's scorer reads it: a panned, shaken run of
sy-render scored against itself, against the identity, and against a
motion off by a known amount."""

import json
import os
import subprocess

import pytest

from sypolygon import camera_motion

SCENE = {
    "size": [80, 60],
    "frames": 6,
    "format": "luma",
    "objects": [{"shape": "rect", "position": [10, 10], "size": [20, 10], "color": [0.8, 0.5, 0.5]}],
    "camera": {"path": [[0, 0, 1], [8, -4, 4], [8, -4, 6]], "shake": [2, 1], "shake_seed": 3},
}


@pytest.fixture
def run(tmp_path):
    path = os.environ.get("SY_RENDER")
    if not path:
        pytest.skip("SY_RENDER is not set: run the suite through ctest")
    (tmp_path / "scene.json").write_text(json.dumps(SCENE))
    out = tmp_path / "seq"
    subprocess.run([path, "--scenario", str(tmp_path / "scene.json"), "--out-dir", str(out), "--quiet",
                    "--no-overlay", "--no-y4m", "--image-format", "ppm", "--camera-motion"], check=True)
    return out


def _offsets(run):
    """The camera's offsets per frame, from gt/camera.txt."""
    rows = [line.split(",") for line in (run / "gt" / "camera.txt").read_text().splitlines()]
    return {int(r[0]): (int(r[1]), int(r[2])) for r in rows}


def test_the_truth_is_the_camera_and_scores_itself_zero(run, tmp_path, capsys):
    truth = camera_motion.read_motion(run / "gt" / "camera_motion.txt")
    offsets = _offsets(run)
    assert sorted(truth) == [1, 2, 3, 4, 5]
    for t, h in truth.items():
        dx = offsets[t][0] - offsets[t + 1][0]
        dy = offsets[t][1] - offsets[t + 1][1]
        assert h == (1, 0, dx, 0, 1, dy, 0, 0, 1)
    assert camera_motion.main([str(run), str(run / "gt" / "camera_motion.txt")]) == 0
    assert "mean corner error 0.0000 px" in capsys.readouterr().out
    # The identity costs each pair's move; an affine off by (3, 4) costs 5.
    idle = camera_motion.corner_errors(truth, {}, 80, 60)
    assert idle == {t: ((h[2] ** 2 + h[5] ** 2) ** 0.5) for t, h in truth.items()}
    off = tmp_path / "off.txt"
    off.write_text("".join(f"{t},1,0,{h[2] + 3},0,1,{h[5] - 4}\n" for t, h in truth.items()))
    assert camera_motion.corner_errors(truth, camera_motion.read_motion(off), 80, 60) == {t: 5.0 for t in truth}


def test_a_rotation_costs_its_corners(tmp_path):
    # A quarter turn about the image's top-left corner: corner (w-1, 0) goes
    # to (0, w-1), (0, h-1) to (-(h-1), 0), (w-1, h-1) to (-(h-1), w-1).
    turn = {1: (0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0)}
    w, h = 5, 3
    expected = (0 + (2 * 4 ** 2) ** 0.5 + (2 * 2 ** 2) ** 0.5 + ((4 + 2) ** 2 + (4 - 2) ** 2) ** 0.5) / 4
    assert camera_motion.corner_errors({1: camera_motion.IDENTITY}, turn, w, h)[1] == pytest.approx(expected)


def test_bad_rows_are_refused(tmp_path, capsys):
    bad = tmp_path / "bad.txt"
    bad.write_text("1,1,0,0\n")
    with pytest.raises(ValueError, match="bad.txt:1: a row has 4 fields"):
        camera_motion.read_motion(bad)
    assert camera_motion.main([str(tmp_path), str(bad)]) == 2
    assert "no seqinfo.ini" in capsys.readouterr().err
