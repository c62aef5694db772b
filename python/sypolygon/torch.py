"""sy-render's datasets as PyTorch data, made on the fly: Dataset is an
IterableDataset whose item i is sequence i of `sy-render --dataset N`
(the same scene, seed and frames for the same scenario, --seed,
--difficulty and options), whole or as a clip of a few of its frames.

Each item is a dict:

- "frames": uint8 tensor (T, C, H, W), RGB as sy-render's PNG files hold
  the pixels (the library's own Y/Cb/Cr to RGB conversion), or the Y, Cb,
  Cr planes with color="yc"; a luma scene has one plane either way;
- "targets": one dict per frame, torchvision's detection convention:
  "boxes" (N, 4) float32 x1, y1, x2, y2 (pixel edges: a box of width w
  starting at column x has x2 = x + w), "labels" (N,) int64 shape classes
  (COCO's category_id), "track_ids" (N,) int64, "visibility" (N,) float32,
  "frame" (from 1); with masks=True "masks" (N, H, W) uint8, each object's
  visible pixels, and "id_map" (H, W) int32 (0 for background); with
  flow=True "flow" (2, H, W) float32 u, v to the sequence's next frame
  (None for its last frame). N objects, the rows of the frame's gt.txt in
  their order;
- "index" (i), "seed" (the sequence's seed), "frame_numbers" (T,) int64.

Clips: clip=L gives L frames of the sequence, every k-th from frame s, with
k drawn from interval=(lo, hi) and s from what is left for the clip, both
from the item's own splitmix64 stream (clip_frames), so an item's clip is
the same in every run, worker and process.

Workers (DataLoader num_workers) take every W-th item of those of their
rank, and ranks (rank, world_size; by default torch.distributed's, where it
is set up) every world_size-th item: each item is made once, and the items
are the same for every num_workers. With batch_size=None or 1 the
DataLoader gives them in item order; collate stacks a batch of clips.
"""

import ctypes
import threading

import torch
from torch.utils.data import IterableDataset, get_worker_info

from . import _args
from .clips import clip_frames
from .render import _frames, _open, sequence_seed

_COLORS = ("rgb", "yc")


# The targets that hold a frame's rows, one row of each per object.
_ROWS = ("boxes", "labels", "track_ids", "visibility")


class _WorkerTargets(list):
    """An item's targets as a DataLoader worker hands them over. PyTorch
    sends each tensor by a shared-memory descriptor passed over a socket
    connection of its own, a view as much as a whole tensor: four for every
    frame, 400 connections for an item of 100 frames, each waking the
    worker's descriptor thread and the main process. Pickled, the rows of
    all frames go instead as four arrays in the message itself, and the
    main process makes each frame's tensors again as views of them; the
    rest of each frame's targets (masks, id map, flow) goes as PyTorch
    sends it."""

    def __reduce__(self):
        import numpy as np

        if not self:
            return list, ()
        counts = [len(target["boxes"]) for target in self]
        rows = {key: torch.cat([target[key] for target in self]).numpy() for key in _ROWS}
        rest = [{key: value for key, value in target.items() if key not in _ROWS} for target in self]
        return _rebuilt_targets, (rows, np.asarray(counts, dtype=np.int64), rest)


def _rebuilt_targets(rows, counts, rest):
    """The targets list of a _WorkerTargets, in the receiving process."""
    tensors = {key: torch.from_numpy(rows[key]) for key in _ROWS}
    targets = []
    at = 0
    for count, others in zip(counts.tolist(), rest):
        target = {key: tensors[key][at:at + count] for key in _ROWS}
        target.update(others)
        targets.append(target)
        at += count
    return targets


def _targets(frames, masks, flow):
    """Each frame's targets. The rows of all frames are four tensors, of
    which each frame's are views."""
    rows = [r for frame in frames for r in frame.truth]
    boxes = torch.tensor([[r.bb_left - 1, r.bb_top - 1, r.bb_left - 1 + r.bb_width, r.bb_top - 1 + r.bb_height]
                          for r in rows], dtype=torch.float32).reshape(len(rows), 4)
    labels = torch.tensor([r.label for r in rows], dtype=torch.int64)
    ids = torch.tensor([r.id for r in rows], dtype=torch.int64)
    visibility = torch.tensor([r.visibility for r in rows], dtype=torch.float32)
    targets = []
    at = 0
    for frame in frames:
        end = at + len(frame.truth)
        target = {"boxes": boxes[at:end], "labels": labels[at:end], "track_ids": ids[at:end],
                  "visibility": visibility[at:end], "frame": frame.number}
        at = end
        if masks:
            id_map = torch.from_numpy(frame.id_map.astype("int32"))
            target["id_map"] = id_map
            track = target["track_ids"].to(torch.int32).reshape(-1, 1, 1)
            target["masks"] = (id_map.unsqueeze(0) == track).to(torch.uint8)
        if flow:
            target["flow"] = None if frame.flow is None else torch.from_numpy(frame.flow).permute(2, 0, 1).contiguous()
        targets.append(target)
    return targets if get_worker_info() is None else _WorkerTargets(targets)


def _copy_pixels(frame, color, out):
    """The frame's planes into out (planes, height, width): its Y, Cb, Cr,
    or RGB by the library's conversion, as the PNG writer converts them."""
    image = frame.image
    if color == "rgb" and image.plane_count == 3:
        image = image.yc2rgb()
    out[...] = image.to_numpy(readonly=True)


class Dataset(IterableDataset):
    """count sequences of a dataset, from sequence start (from 0) on.

    scenario, size, frames, format, fps, frame_step, seed and difficulty
    are those of `sy-render --dataset N` (--scenario, --size, --frames,
    --format, --fps, --frame-step, --seed, --difficulty): item i is the
    dataset's sequence start + i.
    clip=L with interval=(lo, hi) makes each item a clip of L frames (see
    clip_frames); clip=None the whole sequence. color "rgb" or "yc"; masks
    and flow add those targets. rank and world_size split the items for
    distributed training (default: torch.distributed's, 0 and 1 where it is
    not set up)."""

    def __init__(self, count, scenario=None, *, seed=1, difficulty=None, size=None, frames=None, format=None,
                 fps=None, frame_step=None, start=0, clip=None, interval=(1, 1), color="rgb", masks=False,
                 flow=False, rank=None, world_size=None):
        super().__init__()
        # A worker's shared memory for its items' frames (_SharedFrames).
        self._shared = None
        self.count = _args.integer(count, "count", (1, 100000))
        self.start = _args.integer(start, "start", (0, 100000 - self.count))
        self.seed = _args.integer(seed, "seed", _args.UINT32)
        self.clip = None if clip is None else _args.integer(clip, "clip", (1, 100000))
        self.interval = _args.pair(interval, "interval", (1, 100000))
        if self.interval[0] > self.interval[1]:
            raise ValueError(f"interval: min {self.interval[0]} is above max {self.interval[1]}")
        if color not in _COLORS:
            raise ValueError(f"color must be 'rgb' or 'yc', not {color!r}")
        self.color = color
        self.masks = _args.flag(masks, "masks")
        self.flow = _args.flag(flow, "flow")
        if (rank is None) != (world_size is None):
            raise ValueError("rank and world_size are given together")
        if rank is None:
            distributed = torch.distributed.is_available() and torch.distributed.is_initialized()
            rank, world_size = (torch.distributed.get_rank(), torch.distributed.get_world_size()) if distributed \
                else (0, 1)
        self.world_size = _args.integer(world_size, "world_size", (1, 1 << 20))
        self.rank = _args.integer(rank, "rank", (0, self.world_size - 1))
        self._render = dict(scenario=scenario, frames=frames, size=size, format=format, fps=fps, seed=self.seed,
                            difficulty=difficulty, frame_step=frame_step, masks=self.masks, flow=self.flow)
        # Bad arguments fail here, not in a worker: the first sequence
        # opens, and its frames take the clip.
        run, info, _, _ = self._open(self.start)
        run.close()
        if self.clip is not None:
            clip_frames(0, info[2], self.clip, self.interval)

    def _open(self, sequence):
        return _open(objects=None, detections=False, outputs=(), sequence=sequence, **self._render)


    def items(self):
        """The item indices of this rank, each worker's among them."""
        mine = range(self.rank, self.count, self.world_size)
        worker = get_worker_info()
        return mine if worker is None else mine[worker.id::worker.num_workers]

    def __len__(self):
        return len(range(self.rank, self.count, self.world_size))

    def __iter__(self):
        for index in self.items():
            yield self.item(index)

    def item(self, index):
        """Item index (from 0), made at once."""
        index = _args.integer(index, "index", (0, self.count - 1))
        sequence = self.start + index
        seed = sequence_seed(self.seed, sequence)
        run, info, shape, named = self._open(sequence)
        # A scenario's "dataset" section may give each sequence a frame step
        # of its own, and so frames of its own.
        wanted = None if self.clip is None else clip_frames(seed, info[2], self.clip, self.interval)
        numbers = list(range(1, info[2] + 1)) if wanted is None else wanted
        chosen = set(numbers)
        width, height, luma = info[0], info[1], info[4]
        planes = 1 if luma else 3
        # The tensor itself goes in the item: a tensor made again from its
        # numpy view would own no shared memory, and the hand-over to the
        # main process would copy it into a segment of its own.
        frames = _frame_tensor(self, (len(numbers), planes, height, width))
        pixels = frames.numpy()
        kept = []
        run = _frames(run, shape, named)
        try:
            for frame in run:
                if wanted is not None and frame.number not in chosen:
                    continue
                _copy_pixels(frame, self.color, pixels[len(kept)])
                # The picture is copied; the rest of the frame is small.
                kept.append(frame._replace(image=None))
                if len(kept) == len(numbers):
                    break
        finally:
            run.close()
        targets = _targets(kept, self.masks, self.flow)
        return {"frames": frames, "targets": targets, "index": index, "seed": seed,
                "frame_numbers": torch.tensor(numbers, dtype=torch.int64)}


class _SharedFrames:
    """The frames tensors of a DataLoader worker's items, in shared memory
    from the start, so that handing an item to the main process copies
    nothing (a tensor in private memory is copied to shared memory there).
    Fresh shared memory is dear to touch, a page fault for every 4 KiB
    (about 0.7 ms for a 640x480 RGB frame, a sixth of rendering it), so the
    tensor of the next item of the same shape is made and touched on a
    thread of its own while this item renders: the renderer and the pages'
    faults release the interpreter's lock, and the render loop finds its
    memory ready."""

    def __init__(self):
        self._thread = None
        self._shape = None
        self._next = None

    @staticmethod
    def _make(shape):
        count = 1
        for side in shape:
            count *= side
        new_shared = getattr(torch.UntypedStorage, "_new_shared", None)
        if new_shared is None:  # a PyTorch without it: one copy more
            tensor = torch.empty(shape, dtype=torch.uint8).share_memory_()
        else:
            tensor = torch.empty(0, dtype=torch.uint8).set_(new_shared(count)).view(shape)
        if count:
            ctypes.memset(tensor.data_ptr(), 0, count)
        return tensor

    def _prepare(self, shape):
        self._next = self._make(shape)

    def take(self, shape):
        if self._thread is not None:
            self._thread.join()
            self._thread = None
        tensor = self._next if self._shape == shape else None
        self._next = None
        if tensor is None:
            tensor = self._make(shape)
        self._shape = shape
        self._thread = threading.Thread(target=self._prepare, args=(shape,), daemon=True)
        self._thread.start()
        return tensor


def _frame_tensor(dataset, shape):
    """An uninitialised uint8 tensor for an item's frames."""
    if get_worker_info() is None:
        return torch.empty(shape, dtype=torch.uint8)
    if dataset._shared is None:
        dataset._shared = _SharedFrames()
    return dataset._shared.take(shape)


def collate(batch):
    """A batch of items (of one Dataset, so of one size and clip length):
    "frames" (B, T, C, H, W), "targets" a list of each item's list,
    "index", "seed" (B,) int64 and "frame_numbers" (B, T)."""
    return {
        "frames": torch.stack([item["frames"] for item in batch]),
        "targets": [item["targets"] for item in batch],
        "index": torch.tensor([item["index"] for item in batch], dtype=torch.int64),
        "seed": torch.tensor([item["seed"] for item in batch], dtype=torch.int64),
        "frame_numbers": torch.stack([item["frame_numbers"] for item in batch]),
    }
