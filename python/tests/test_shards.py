"""sypolygon.shards read back with Python's tarfile: the samples are
sy-render's dataset files (its PNG bytes, its gt.txt rows), packed in order
into shards of about the size asked, the same bytes for any jobs, and a
stopped run resumes to the same shards."""

import json
import os
import shutil
import subprocess
import tarfile

import pytest

from sypolygon.render import _library

try:
    _library()
except ImportError as error:  # a build without the tools (sy-render) has no render()
    pytest.skip(f"render() is not built here: {error}", allow_module_level=True)

from sypolygon.clips import clip_frames  # noqa: E402
from sypolygon.shards import write_shards  # noqa: E402

ARGS = {"size": (96, 64), "frames": 6, "seed": 5, "difficulty": "hard"}
CLI = ["--size", "96x64", "--frames", "6", "--seed", "5", "--difficulty", "hard"]
SHARD = 60000


def read(paths):
    """[(shard, member name, TarInfo, bytes)] of every shard in order."""
    out = []
    for path in paths:
        with tarfile.open(path) as tar:
            for info in tar.getmembers():
                out.append((path, info.name, info, tar.extractfile(info).read()))
    return out


def tree_bytes(paths):
    return [open(p, "rb").read() for p in paths]


@pytest.fixture(scope="module")
def dataset_dir(tmp_path_factory):
    path = os.environ.get("SY_RENDER")
    if not path:
        pytest.skip("SY_RENDER is not set: run the suite through ctest")
    out = tmp_path_factory.mktemp("shards") / "data"
    subprocess.run([path, "--dataset", "3", *CLI, "--quiet", "--out-dir", str(out)], check=True)
    return out / "SYP-train"


def test_frame_samples_are_sy_renders_files(dataset_dir, tmp_path):
    paths = write_shards(tmp_path / "out", 3, shard_bytes=SHARD, **ARGS)
    members = read(paths)
    keys = []
    for _, name, info, data in members:
        assert (info.mode, info.mtime, info.uid, info.gid, info.uname, info.gname) == (0o644, 0, 0, 0, "", "")
        key, ext = name.split(".", 1)
        if not keys or keys[-1][0] != key:
            keys.append((key, {}))
        keys[-1][1][ext] = data
    # Every frame of every sequence once, in order, its PNG and its JSON.
    assert [k for k, _ in keys] == [f"SYP-000{s}-{f:06d}" for s in (1, 2, 3) for f in range(1, 7)]
    rows = 0
    for key, sample in keys:
        assert set(sample) == {"png", "json"}
        sequence, frame = key.rsplit("-", 1)
        assert sample["png"] == (dataset_dir / sequence / "img1" / f"{frame}.png").read_bytes(), key
        truth = json.loads(sample["json"])
        assert (truth["sequence"], truth["frame"], truth["width"], truth["height"]) == (sequence, int(frame), 96, 64)
        lines = [line.split(",") for line in (dataset_dir / sequence / "gt" / "gt.txt").read_text().splitlines()
                 if int(line.split(",")[0]) == int(frame)]
        assert [[o["id"], *o["box"]] for o in truth["objects"]] == \
            [[int(v[1]), int(v[2]) - 1, int(v[3]) - 1, int(v[2]) - 1 + int(v[4]), int(v[3]) - 1 + int(v[5])]
             for v in lines]
        assert [round(o["visibility"], 6) for o in truth["objects"]] == pytest.approx([float(v[8]) for v in lines])
        rows += len(lines)
    assert rows > 10
    # About SHARD bytes each: a shard closes when its next sample would not fit.
    assert len(paths) > 2
    sizes = {}
    for path, _, info, _ in members:
        sizes.setdefault(path, []).append(512 + -(-info.size // 512) * 512)
    for this, after in zip(paths, paths[1:]):
        assert sum(sizes[this]) <= SHARD < sum(sizes[this]) + sum(sizes[after][:2])


def test_jobs_change_no_byte_and_a_stopped_run_resumes(tmp_path):
    whole = write_shards(tmp_path / "one", 3, shard_bytes=SHARD, **ARGS)
    expected = tree_bytes(whole)
    assert tree_bytes(write_shards(tmp_path / "three", 3, shard_bytes=SHARD, jobs=3, **ARGS)) == expected
    # Stopped after two shards, with a shard half written.
    stopped = tmp_path / "stopped"
    shutil.copytree(tmp_path / "one", stopped)
    for path in whole[2:]:
        os.remove(stopped / os.path.basename(path))
    (stopped / f".{os.path.basename(whole[2])}.partial").write_bytes(b"half")
    resumed = write_shards(stopped, 3, shard_bytes=SHARD, jobs=2, **ARGS)
    assert [os.path.basename(p) for p in resumed] == [os.path.basename(p) for p in whole]
    assert tree_bytes(resumed) == expected
    assert sorted(os.listdir(stopped)) == sorted(os.listdir(tmp_path / "one"))
    with pytest.raises(ValueError, match="other arguments"):
        write_shards(stopped, 3, shard_bytes=SHARD, **dict(ARGS, seed=6))


def test_clip_samples(tmp_path):
    paths = write_shards(tmp_path / "clips", 2, clip=3, interval=(1, 2), shard_bytes=1, **ARGS)
    # One sample a shard, at so small a size.
    assert len(paths) == 2
    for index, path in enumerate(paths):
        names = [name for _, name, _, _ in read([path])]
        key = f"SYP-000{index + 1}"
        assert names == [f"{key}.0.png", f"{key}.1.png", f"{key}.2.png", f"{key}.json"]
        truth = json.loads(read([path])[-1][3])
        assert [f["frame"] for f in truth["frames"]] == clip_frames(truth["seed"], 6, 3, (1, 2))


@pytest.mark.parametrize(
    "kwargs, match",
    [
        ({"shard_bytes": 0}, "shard_bytes"),
        ({"name": "a/b"}, "name"),
        ({"clip": 7}, "clip: 7 frames do not fit"),
        ({"difficulty": "extreme"}, "difficulty"),
    ],
)
def test_bad_arguments_write_nothing(tmp_path, kwargs, match):
    with pytest.raises(ValueError, match=match):
        write_shards(tmp_path / "out", 2, **dict(ARGS, **kwargs))
    assert not (tmp_path / "out").exists()
