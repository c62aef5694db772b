"""A dataset of sy-render's written as WebDataset-style tar shards, for
training from files: write_shards() renders the sequences of
`sy-render --dataset N` (as sypolygon.torch does) and packs their frames,
or clips of them, into tar files of about shard_bytes each.

The format (version 1):

- OUT/<name>-NNNNNN.tar, NNNNNN from 000000: plain POSIX (ustar) tar files,
  each member a regular file of mode 0644, owner 0:0, no owner names and
  time 0, so that the same arguments give the same bytes;
- a sample is the members whose names share a key, the name up to its first
  dot. A frame's key is <sequence>-<frame>, for example SYP-0001-000017,
  with its PNG file (KEY.png, the bytes of sy-render's img1/000017.png) and
  its truth (KEY.json). A clip's key is <sequence>, with a PNG file for each
  of its frames in order (KEY.0.png, KEY.1.png, ...) and KEY.json;
- KEY.json: {"sequence", "index" (from 0), "seed" (the sequence's own),
  "width", "height"} and, for a frame, "frame" (from 1) and "objects"; for
  a clip, "frames", one {"frame", "objects"} each. "objects" are the
  frame's gt.txt rows in order: {"id", "label" (shape class, COCO's
  category_id), "box" [x1, y1, x2, y2] (pixel edges, 0-based),
  "visibility", "pixels", "visible_pixels"};
- samples follow one another in the order of the sequences and frames,
  and a shard is closed once the next sample would take it over
  shard_bytes (a shard holds at least one sample), so the shards depend
  only on the arguments, not on the jobs that render them;
- OUT/shards.json records the arguments; a shard is written under a hidden
  name and renamed into place once whole.

A run into a directory that holds shards of the same arguments (a run
that was stopped) keeps the shards there and writes the rest, which are
then the same as an uninterrupted run's; one of other arguments is
refused.
"""

import ctypes
import io
import json
import multiprocessing
import os
import re
import tarfile

from . import _args
from .clips import clip_frames
from .render import _frames, _open, _library, sequence_seed

VERSION = 1
_MANIFEST = "shards.json"
_BLOCK = 512


def _member_bytes(size):
    """What a member of size bytes takes in a tar file."""
    return _BLOCK + -(-size // _BLOCK) * _BLOCK


def _png(image):
    """The PNG file of an image, as sy-render writes it."""
    lib = _library()
    size = ctypes.c_size_t()
    pointer = lib.syr_png(image._use(), ctypes.byref(size))
    if not pointer:
        raise MemoryError("the PNG file of a frame could not be made")
    try:
        return ctypes.string_at(pointer, size.value)
    finally:
        lib.syr_free(pointer)


def _objects(frame):
    return [{"id": r.id, "label": r.label,
             "box": [r.bb_left - 1, r.bb_top - 1, r.bb_left - 1 + r.bb_width, r.bb_top - 1 + r.bb_height],
             "visibility": r.visibility, "pixels": r.pixels, "visible_pixels": r.visible_pixels} for r in frame.truth]


def _json(value):
    return (json.dumps(value, separators=(",", ":")) + "\n").encode()


def _sequence_samples(job):
    """The samples of one sequence: a list of (key, [(member name, bytes)])."""
    settings, sequence = job
    run, info, shape, named = _open(objects=None, detections=False, outputs=(), masks=False, flow=False,
                                    sequence=sequence, **settings["render"])
    seed = sequence_seed(settings["render"]["seed"], sequence)
    name = settings["names"][sequence - settings["start"]]
    head = {"sequence": name, "index": sequence - settings["start"], "seed": seed, "width": info[0],
            "height": info[1]}
    clip = settings["clip"]
    wanted = None if clip is None else clip_frames(seed, info[2], clip, tuple(settings["interval"]))
    samples, members, frames = [], [], []
    run = _frames(run, shape, named)
    try:
        for frame in run:
            if wanted is None:
                key = f"{name}-{frame.number:06d}"
                truth = dict(head, frame=frame.number, objects=_objects(frame))
                samples.append((key, [(key + ".png", _png(frame.image)), (key + ".json", _json(truth))]))
                continue
            if frame.number not in wanted:
                continue
            members.append((f"{name}.{len(members)}.png", _png(frame.image)))
            frames.append({"frame": frame.number, "objects": _objects(frame)})
            if len(frames) == len(wanted):
                break
    finally:
        run.close()
    if wanted is not None:
        samples.append((name, members + [(name + ".json", _json(dict(head, frames=frames)))]))
    return samples


def _in_order(pool, jobs_list, window):
    """The pool's samples of each sequence in order, with at most window
    sequences rendered ahead of the one written, so that a writer slower
    than the renderers holds a bounded number of sequences in memory (the
    pool's imap would render every sequence ahead)."""
    pending = []
    for job in jobs_list:
        pending.append(pool.apply_async(_sequence_samples, (job,)))
        if len(pending) >= window:
            yield pending.pop(0).get()
    for result in pending:
        yield result.get()


def _write_tar(path, members):
    """members into a tar file at path, whole or not at all."""
    hidden = os.path.join(os.path.dirname(path), "." + os.path.basename(path) + ".partial")
    with open(hidden, "wb") as out:
        with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
            for member, data in members:
                info = tarfile.TarInfo(member)
                info.size = len(data)
                info.mode = 0o644
                info.mtime = 0
                tar.addfile(info, io.BytesIO(data))
        out.flush()
        os.fsync(out.fileno())
    os.replace(hidden, path)


def _last_key(path):
    with tarfile.open(path) as tar:
        return tar.getnames()[-1].split(".", 1)[0]


def write_shards(out_dir, count, scenario=None, *, shard_bytes=256 << 20, seed=1, difficulty=None, size=None,
                 frames=None, format=None, fps=None, frame_step=None, start=0, clip=None, interval=(1, 1),
                 name="SYP", jobs=1):
    """Writes count sequences of the dataset (from sequence start on) into
    tar shards of about shard_bytes each in out_dir, with jobs processes
    rendering sequences at once; returns the shards' paths. The arguments
    are sypolygon.torch.Dataset's (clip=L, interval: a clip of each
    sequence as one sample), name the dataset's (its sequences'
    <name>-0001, ...), jobs changes no byte."""
    count = _args.integer(count, "count", (1, 100000))
    start = _args.integer(start, "start", (0, 100000 - count))
    shard_bytes = _args.integer(shard_bytes, "shard_bytes", (1, 1 << 62))
    jobs = _args.integer(jobs, "jobs", (1, 1024))
    clip = None if clip is None else _args.integer(clip, "clip", (1, 100000))
    interval = _args.pair(interval, "interval", (1, 100000))
    if not isinstance(name, str) or not re.fullmatch(r"[A-Za-z0-9_-]+", name):
        raise ValueError(f"name must be letters, digits, '_' and '-', not {name!r}")
    if scenario is not None and not isinstance(scenario, dict):
        scenario = os.fsdecode(scenario)
    render = {"scenario": scenario, "seed": _args.integer(seed, "seed", _args.UINT32), "difficulty": difficulty,
              "size": None if size is None else list(_args.pair(size, "size", (16, 8192))), "frames": frames,
              "format": format, "fps": fps, "frame_step": frame_step}
    # Bad arguments fail here, before a file is written.
    run, info, _, _ = _open(objects=None, detections=False, outputs=(), masks=False, flow=False, sequence=start,
                            **render)
    run.close()
    if clip is not None:
        clip_frames(0, info[2], clip, interval)
    total = start + count
    digits = max(4, len(str(total)))
    names = [f"{name}-{k + 1:0{digits}d}" for k in range(start, total)]
    arguments = {"version": VERSION, "count": count, "start": start, "shard_bytes": shard_bytes, "clip": clip,
                 "interval": list(interval), "name": name, **render}
    os.makedirs(out_dir, exist_ok=True)
    manifest = os.path.join(out_dir, _MANIFEST)
    if os.path.exists(manifest):
        with open(manifest) as f:
            if json.load(f) != json.loads(json.dumps(arguments)):
                raise ValueError(f"{out_dir} holds shards of other arguments; use another directory")
    else:
        hidden = os.path.join(out_dir, "." + _MANIFEST + ".partial")
        with open(hidden, "w") as f:
            f.write(json.dumps(arguments, indent=1, sort_keys=True) + "\n")
        os.replace(hidden, manifest)
    for entry in os.listdir(out_dir):
        if entry.startswith(".") and entry.endswith(".partial"):
            os.remove(os.path.join(out_dir, entry))

    def shard_path(k):
        return os.path.join(out_dir, f"{name}-{k:06d}.tar")

    done = 0
    while os.path.exists(shard_path(done)):
        done += 1
    resume_after = _last_key(shard_path(done - 1)) if done else None
    paths = [shard_path(k) for k in range(done)]
    first = start
    if resume_after is not None:
        # The sequence of the last sample written: a frame's key ends in
        # its frame number, a clip's is the sequence's name.
        last = resume_after if clip is not None else resume_after.rsplit("-", 1)[0]
        first = start + names.index(last)
    settings = {"render": render, "names": names, "start": start, "clip": clip, "interval": list(interval)}
    jobs_list = [(settings, sequence) for sequence in range(first, total)]
    pending, used, k = [], 0, done
    skipping = resume_after is not None
    pool = multiprocessing.get_context("fork").Pool(jobs) if jobs > 1 else None
    try:
        results = _in_order(pool, jobs_list, 2 * jobs) if pool else map(_sequence_samples, jobs_list)
        for samples in results:
            for key, members in samples:
                if skipping:
                    skipping = key != resume_after
                    continue
                cost = sum(_member_bytes(len(data)) for _, data in members)
                if pending and used + cost > shard_bytes:
                    _write_tar(shard_path(k), pending)
                    paths.append(shard_path(k))
                    pending, used, k = [], 0, k + 1
                pending.extend(members)
                used += cost
        if pending:
            _write_tar(shard_path(k), pending)
            paths.append(shard_path(k))
    finally:
        if pool:
            pool.terminate()
            pool.join()
    return paths
