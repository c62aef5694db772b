"""sypolygon.torch against sy-render's dataset files: the items are its
sequences (pixels, rows, shape classes, flow), the same for every number of
workers and split across ranks without overlap; clips are drawn from each
item's own stream; the targets feed a torchvision detection model."""

import hashlib
import json
import os
import struct
import subprocess

import pytest

import sypolygon as sp
from sypolygon.render import _library, sequence_seed

try:
    _library()
except ImportError as error:  # a build without the tools (sy-render) has no render()
    pytest.skip(f"render() is not built here: {error}", allow_module_level=True)

# scripts/check-fresh-root sets this where python3-torch is installed, so
# that a missing one fails there instead of skipping.
if os.environ.get("SY_REQUIRE_TORCH") == "1":
    import torch
else:
    torch = pytest.importorskip("torch")

from sypolygon.torch import Dataset, clip_frames, collate  # noqa: E402

# A small dataset with lifetimes, borders and occlusion (--difficulty hard).
ARGS = {"size": (96, 64), "frames": 6, "seed": 5, "difficulty": "hard"}
CLI = ["--size", "96x64", "--frames", "6", "--seed", "5", "--difficulty", "hard"]


@pytest.fixture(scope="module")
def dataset_dir(tmp_path_factory):
    path = os.environ.get("SY_RENDER")
    if not path:
        pytest.skip("SY_RENDER is not set: run the suite through ctest")
    out = tmp_path_factory.mktemp("torch") / "data"
    subprocess.run([path, "--dataset", "3", *CLI, "--image-format", "ppm", "--coco", "--flow", "--quiet",
                    "--out-dir", str(out)], check=True)
    return out / "SYP-train"


def ppm_pixels(path):
    """(3, height, width) uint8 tensor of a binary PPM."""
    data = path.read_bytes()
    magic, width, height, top, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and top == b"255"
    rgb = torch.frombuffer(bytearray(pixels), dtype=torch.uint8)
    return rgb.reshape(int(height), int(width), 3).permute(2, 0, 1)


def flo_flow(path):
    """(2, height, width) float32 tensor of a Middlebury .flo file."""
    data = path.read_bytes()
    magic, width, height = struct.unpack("<fii", data[:12])
    assert magic == 202021.25
    uv = torch.frombuffer(bytearray(data[12:]), dtype=torch.float32)
    return uv.reshape(height, width, 2).permute(2, 0, 1)


def test_items_are_sy_renders_sequences(dataset_dir):
    # Items from sequence 1 on: item 0 is SYP-0002.
    data = Dataset(2, start=1, flow=True, masks=True, **ARGS)
    classes = {}
    for name in ("SYP-0002", "SYP-0003"):
        coco = json.loads((dataset_dir / name / "annotations" / "instances.json").read_text())
        classes.update({(name, a["image_id"], a["track_id"]): a["category_id"] for a in coco["annotations"]})
    listed = subprocess.run([os.environ["SY_RENDER"], "--dataset", "3", *CLI, "--list", "--quiet"], check=True,
                            capture_output=True, text=True).stdout.split()
    rows_seen = 0
    for index in range(2):
        item = data.item(index)
        name = f"SYP-000{index + 2}"
        sequence = dataset_dir / name
        assert item["seed"] == int(listed[listed.index(name) + 1])
        assert item["frames"].shape == (6, 3, 64, 96) and item["frames"].dtype == torch.uint8
        assert item["frame_numbers"].tolist() == list(range(1, 7))
        lines = [line.split(",") for line in (sequence / "gt" / "gt.txt").read_text().splitlines()]
        for pixels, target in zip(item["frames"], item["targets"]):
            frame = target["frame"]
            assert torch.equal(pixels, ppm_pixels(sequence / "img1" / f"{frame:06d}.ppm")), (name, frame)
            mine = [line for line in lines if int(line[0]) == frame]
            n = len(mine)
            assert target["boxes"].shape == (n, 4) and target["boxes"].dtype == torch.float32
            assert target["track_ids"].tolist() == [int(line[1]) for line in mine]
            x, y, w, h = ([int(line[k]) for line in mine] for k in range(2, 6))
            expected = [[a - 1, b - 1, a - 1 + c, b - 1 + d] for a, b, c, d in zip(x, y, w, h)]
            assert target["boxes"].tolist() == expected
            assert target["visibility"].tolist() == pytest.approx([float(line[8]) for line in mine], abs=5e-7)
            for track, label, mask in zip(target["track_ids"].tolist(), target["labels"].tolist(), target["masks"]):
                seen = (name, frame, track) in classes
                # COCO lists the objects with a pixel in view, each with its class.
                assert seen == bool(mask.any())
                if seen:
                    assert label == classes[(name, frame, track)]
            rows_seen += n
            flo = sequence / "flow" / f"{frame:06d}.flo"
            if frame < 6:
                assert torch.equal(target["flow"], flo_flow(flo))
            else:
                assert target["flow"] is None and not flo.exists()
    assert rows_seen > 10


def test_masks_are_the_visible_pixels_of_each_row():
    item = Dataset(1, masks=True, **ARGS).item(0)
    frames = list(sp.render(sequence=0, **ARGS))
    for target, frame in zip(item["targets"], frames):
        ids = target["id_map"]
        assert ids.shape == (64, 96) and ids.dtype == torch.int32
        assert target["masks"].shape == (len(frame.truth), 64, 96) and target["masks"].dtype == torch.uint8
        # Each mask holds the pixels that the ground truth counts as seen.
        assert [int(m.sum()) for m in target["masks"]] == [r.visible_pixels for r in frame.truth]
        assert not (target["masks"].sum(0) > 1).any()
        # Every object seen is a row: the id map holds no other id.
        assert set(ids.unique().tolist()) <= {0, *target["track_ids"].tolist()}


def digest(item):
    h = hashlib.sha256(item["frames"].numpy().tobytes())
    for target in item["targets"]:
        h.update(repr({k: v.tolist() if hasattr(v, "tolist") else v for k, v in target.items()}).encode())
    return item["index"], item["seed"], h.hexdigest()


def test_items_are_the_same_for_any_workers_and_ranks_split_them():
    # Masks and flow too: a worker hands the rows over apart from them.
    kwargs = dict(clip=3, interval=(1, 2), masks=True, flow=True, **ARGS)
    data = Dataset(7, **kwargs)
    alone = [digest(data.item(k)) for k in range(7)]
    for workers in (0, 1, 4):
        loader = torch.utils.data.DataLoader(data, batch_size=None, num_workers=workers)
        assert [digest(item) for item in loader] == alone, workers
    # Each rank its share, every item once over the ranks.
    shares = [[digest(item) for item in Dataset(7, rank=r, world_size=3, **kwargs)] for r in range(3)]
    assert [len(s) for s in shares] == [3, 2, 2]
    assert sorted(sum(shares, [])) == sorted(alone)


def test_splitmix64_and_clip_draws_are_fixed():
    from sypolygon.clips import _SplitMix64

    # Vigna's reference outputs for the state 1234567, and the renderer's
    # sequence seeds, the low 32 bits of its splitmix64 of seed * 2^32 + i.
    draws = _SplitMix64(1234567)
    assert [draws.next() for _ in range(3)] == [6457827717110365317, 3203168211198807973, 9817491932198370423]
    for seed, index in [(5, 0), (4294967295, 99999), (0, 7)]:
        assert _SplitMix64((seed << 32) + index).next() & 0xFFFFFFFF == sequence_seed(seed, index)
    # The documented rule, by hand, for the seed 7, 100 frames, 4 frames
    # with a step in 2..5.
    draws = _SplitMix64((7 << 32) ^ 0x082EFA98EC4E6C89)
    step = 2 + (((draws.next() >> 32) * 4) >> 32)
    first = ((draws.next() >> 32) * (100 - 3 * step)) >> 32
    assert clip_frames(7, 100, 4, (2, 5)) == [first + 1 + j * step for j in range(4)]
    # A step beyond what fits is narrowed to it; a clip fits the sequence.
    for seed in range(200):
        frames = clip_frames(seed, 10, 4, (1, 9))
        assert frames[0] >= 1 and frames[-1] <= 10 and len({b - a for a, b in zip(frames, frames[1:])}) == 1
    assert clip_frames(3, 5, 5, (1, 3)) == [1, 2, 3, 4, 5]


def test_a_clip_is_its_sequences_frames():
    whole = Dataset(2, **ARGS)
    clips = Dataset(2, clip=3, interval=(1, 2), color="yc", **ARGS)
    for index in range(2):
        clip = clips.item(index)
        assert clip["frame_numbers"].tolist() == clip_frames(clip["seed"], 6, 3, (1, 2))
        full = whole.item(index)
        picked = clip["frame_numbers"] - 1
        assert [t["frame"] for t in clip["targets"]] == clip["frame_numbers"].tolist()
        assert [t["boxes"].tolist() for t in clip["targets"]] == [full["targets"][k]["boxes"].tolist() for k in picked]
        # Y/Cb/Cr: the frames before the conversion to RGB.
        assert not torch.equal(clip["frames"], full["frames"][picked])
    yc = clips.item(0)
    assert yc["frames"].shape == (3, 3, 64, 96)
    batch = collate([clips.item(0), clips.item(1)])
    assert batch["frames"].shape == (2, 3, 3, 64, 96)
    assert batch["index"].tolist() == [0, 1] and len(batch["targets"]) == 2


def test_luma_frames_have_one_plane():
    item = Dataset(1, size=(96, 64), frames=2, format="luma").item(0)
    assert item["frames"].shape == (2, 1, 64, 96)


@pytest.mark.parametrize(
    "kwargs, error, match",
    [
        ({"count": 0}, ValueError, "count"),
        ({"count": 2, "difficulty": "extreme"}, ValueError, "difficulty: 'extreme' is not a level"),
        ({"count": 2, "clip": 7, "frames": 6}, ValueError, "clip: 7 frames do not fit"),
        ({"count": 2, "clip": 3, "interval": (3, 4), "frames": 6}, ValueError, "interval: a step of 3"),
        ({"count": 2, "interval": (3, 2)}, ValueError, "interval: min 3 is above max 2"),
        ({"count": 2, "color": "bgr"}, ValueError, "color"),
        ({"count": 2, "rank": 2, "world_size": 2}, ValueError, "rank"),
        ({"count": 2, "rank": 0}, ValueError, "rank and world_size"),
        ({"count": 2, "start": 99999}, ValueError, "start"),
    ],
)
def test_bad_arguments_raise_at_once(kwargs, error, match):
    kwargs = {"size": (96, 64), "frames": 6, **kwargs}
    count = kwargs.pop("count")
    with pytest.raises(error, match=match):
        Dataset(count, **kwargs)


def test_targets_feed_a_torchvision_detection_model():
    detection = pytest.importorskip("torchvision.models.detection") if os.environ.get("SY_REQUIRE_TORCH") != "1" \
        else __import__("torchvision.models.detection", fromlist=["detection"])
    torch.manual_seed(0)
    model = detection.fasterrcnn_mobilenet_v3_large_fpn(weights=None, weights_backbone=None, num_classes=4,
                                                        min_size=64, max_size=96)
    loader = torch.utils.data.DataLoader(Dataset(2, clip=1, **ARGS), batch_size=2, collate_fn=collate)
    batch = next(iter(loader))
    images = [clip[0].float() / 255 for clip in batch["frames"]]
    targets = [{"boxes": t[0]["boxes"], "labels": t[0]["labels"]} for t in batch["targets"]]
    losses = model(images, targets)
    assert set(losses) >= {"loss_classifier", "loss_box_reg"}
    assert all(torch.isfinite(v) for v in losses.values())
