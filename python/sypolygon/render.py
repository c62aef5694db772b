"""sy-render's sequences in memory: render() yields each frame with its
ground truth, for feeding a tracker without files.

The frames come from sy-render's own core (the private library
libsypolygon_render.so), frame for frame and byte for byte what
`sy-render --seed SEED` writes for the same scenario, and the rows are
those of its gt/gt.txt (and det/det.txt). The run draws from a random()
state of its own, so whatever else the process draws from random() changes
no frame, and sypolygon.seed() does not affect it: its seed is render()'s.
That state is switched in for each frame under a lock that every render()
and every sypolygonsrc element of the process takes, so renders on several
threads, or several generators advanced in turn, each give their own
frames; but a frame must not be rendered while another thread draws from
random() by other means (this package's noise and drawing functions
included), which would draw from the render's state.
"""

import ctypes
import json
import os
from collections import namedtuple

from . import _args
from ._capi import ox_image, vision
from ._loader import load_render_library
from .constants import Format
from .errors import Error
from .image import Image

_FRAMES = (1, 100000)
_SIDE = (16, 8192)
# Nesting of dicts and lists that a scenario may have, the top-level dict
# counting as one: the renderer's own limit for every scenario (it needs five).
_DEPTH = 32


class _Truth(ctypes.Structure):
    _fields_ = [
        ("id", ctypes.c_int32),
        ("left", ctypes.c_int32),
        ("top", ctypes.c_int32),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("pixels", ctypes.c_int64),
        ("visible_pixels", ctypes.c_int64),
    ]


_shim = None


def _library():
    """The private library, typed; loaded on the first render()."""
    global _shim
    if _shim is not None:
        return _shim
    from ._capi import lib as sypolygon_lib

    lib, _ = load_render_library(sypolygon_lib)
    c = ctypes
    lib.syr_open.argtypes = [c.c_char_p, c.c_char_p, c.c_char_p, c.c_int32, c.c_int32, c.c_int32, c.c_int32, c.c_int32,
                             c.c_int32, c.c_uint32, c.c_int32, c.c_char_p, c.c_size_t, c.POINTER(c.c_int32)]
    lib.syr_open.restype = c.c_void_p
    lib.syr_describe.argtypes = [c.c_void_p, c.POINTER(c.c_int32)]
    lib.syr_describe.restype = None
    lib.syr_next.argtypes = [c.c_void_p, c.c_char_p, c.c_size_t]
    lib.syr_next.restype = c.c_int32
    lib.syr_take_frame.argtypes = [c.c_void_p]
    lib.syr_take_frame.restype = c.POINTER(ox_image)
    lib.syr_truth_rows.argtypes = [c.c_void_p, c.POINTER(c.c_int64)]
    lib.syr_truth_rows.restype = c.POINTER(_Truth)
    lib.syr_truth_lines.argtypes = [c.c_void_p]
    lib.syr_truth_lines.restype = c.c_char_p
    lib.syr_detection_lines.argtypes = [c.c_void_p]
    lib.syr_detection_lines.restype = c.c_char_p
    lib.syr_want.argtypes = [c.c_void_p, c.c_int32, c.c_int32]
    lib.syr_want.restype = None
    lib.syr_id_map.argtypes = [c.c_void_p]
    lib.syr_id_map.restype = c.POINTER(c.c_uint16)
    lib.syr_flow.argtypes = [c.c_void_p]
    lib.syr_flow.restype = c.POINTER(c.c_float)
    lib.syr_mots_lines.argtypes = [c.c_void_p]
    lib.syr_mots_lines.restype = c.c_char_p
    lib.syr_coco_annotations.argtypes = [c.c_void_p]
    lib.syr_coco_annotations.restype = c.c_char_p
    lib.syr_close.argtypes = [c.c_void_p]
    lib.syr_close.restype = None
    _shim = lib
    return lib


class TruthRow(namedtuple("TruthRow", "frame id bb_left bb_top bb_width bb_height visibility pixels visible_pixels")):
    """One row of gt.txt: the box is 1-based, as MOTChallenge has it, and
    covers the object's pixels inside the image; visibility is
    visible_pixels / pixels (gt.txt rounds it to six decimals)."""

    __slots__ = ()


class Frame(namedtuple("Frame", "number image truth gt_lines det_lines id_map flow mots_lines coco",
                       defaults=(None, None, "", ()))):
    """One frame of a render(): its number (from 1), the frame as an Image
    (Y/Cb/Cr or luma, as the scenario says), its ground truth (TruthRow,
    in drawing order), and the frame's lines of gt.txt and det.txt, each
    one string of whole lines as the file holds them (the latter "" unless
    render(detections=True)).

    With render(masks=True): id_map, a (height, width) uint16 NumPy array of
    the id of the object seen at each pixel (0 for background), as
    ids/NNNNNN.png holds it; mots_lines, the frame's lines of gt_mots.txt
    (one string, as gt_lines);
    and coco, its COCO annotations (dicts, as annotations/instances.json
    holds them). With render(flow=True): flow, a (height, width, 2) float32
    array of u, v, as flow/NNNNNN.flo holds it (None for the last frame)."""

    __slots__ = ()

    def to_numpy(self):
        """The frame's planes as a NumPy array (planes, height, width)."""
        return self.image.to_numpy()


def _format_code(value):
    if value is None:
        return -1
    if isinstance(value, str):
        names = {"yc": 0, "luma": 1}
        if value not in names:
            raise ValueError(f"format must be 'yc' or 'luma', not {value!r}")
        return names[value]
    code = _args.integer(value, "format", _args.INT32)
    if code == Format.YC:
        return 0
    if code == Format.LUMA:
        return 1
    raise ValueError(f"format must be Format.YC or Format.LUMA (or 'yc', 'luma'), not {value!r}")


def _too_deep(value):
    """Whether value nests dicts and lists deeper than _DEPTH; walked without
    recursion, so that a deep (or circular) dict cannot exhaust the stack."""
    pending = [(value, 1)]
    while pending:
        item, depth = pending.pop()
        if isinstance(item, dict):
            children = item.values()
        elif isinstance(item, (list, tuple)):
            children = item
        else:
            continue
        if depth > _DEPTH:
            return True
        pending.extend((child, depth + 1) for child in children)
    return False


def _scenario_source(scenario):
    """(JSON text or None, file name or None, name for messages). A file is
    read by the renderer, within its limits."""
    if scenario is None:
        return None, None, None
    if isinstance(scenario, dict):
        if _too_deep(scenario):
            raise ValueError(f"scenario: nested deeper than the {_DEPTH} levels of dicts and lists a scenario may have")
        try:
            return json.dumps(scenario).encode(), None, b"<dict>"
        except (TypeError, ValueError) as error:
            raise TypeError(f"scenario must be JSON-serialisable: {error}") from None
    if isinstance(scenario, (str, bytes, os.PathLike)):
        raw = _args.path(scenario, "scenario")
        return None, raw, raw
    raise TypeError(f"scenario must be a dict, a path or None, not {type(scenario).__name__}")


class _Run:
    """An open run of the private library, closed when dropped."""

    def __init__(self, lib, handle):
        self.lib = lib
        self.handle = handle

    def close(self):
        if self.handle:
            self.lib.syr_close(self.handle)
            self.handle = None

    def __del__(self):
        self.close()


def render(scenario=None, frames=None, *, size=None, format=None, fps=None, seed=1, objects=None, detections=False,
           masks=False, flow=False):
    """Renders a sequence as sy-render does and yields a Frame for each frame.

    scenario: a scenario as a dict (the JSON of sy-render's --scenario), a
    path to such a file, or None for sy-render's built-in scene (or, with
    objects=N, its random scene of N objects, as --objects N). frames, size
    (width, height), format ('yc', 'luma' or a Format) and fps override the
    scenario, as sy-render's options do. seed is --seed: the frames equal
    `sy-render --seed SEED` with the same scenario and options. masks=True
    gives each Frame its id map, MOTS lines and COCO annotations (sy-render's
    --id-maps, --masks, --coco), flow=True its optical flow (--flow); they
    need NumPy.

    Bad arguments raise TypeError or ValueError at once, before the first
    frame (a scenario file that cannot be opened raises OSError, and one that
    is not a regular file or a pipe, or is larger than 64 MiB, ValueError);
    a failure of the library raises sypolygon.Error.

        for frame in sp.render({"size": [320, 240], "objects": [...]}, 50, seed=3):
            pixels = frame.to_numpy()            # (3, 240, 320) uint8 Y, Cb, Cr
            boxes = [(r.id, r.bb_left, r.bb_top, r.bb_width, r.bb_height) for r in frame.truth]
    """
    text, file, name = _scenario_source(scenario)
    frames = -1 if frames is None else _args.integer(frames, "frames", _FRAMES)
    width = height = -1
    if size is not None:
        width, height = _args.pair(size, "size", _SIDE)
    code = _format_code(format)
    fps = -1 if fps is None else _args.integer(fps, "fps", (1, 1000))
    seed = _args.integer(seed, "seed", _args.UINT32)
    count = 0
    if objects is not None:
        if scenario is not None:
            raise ValueError("objects and scenario cannot be given together")
        count = _args.integer(objects, "objects", (1, 1000))
    detections = _args.flag(detections, "detections")
    masks = _args.flag(masks, "masks")
    flow = _args.flag(flow, "flow")
    if masks or flow:
        import numpy  # noqa: F401  (raises ImportError before the first frame)

    lib = _library()
    error = ctypes.create_string_buffer(512)
    bad = ctypes.c_int32()
    handle = lib.syr_open(text, file, name, width, height, frames, count, code, fps, seed, int(detections), error,
                          len(error), ctypes.byref(bad))
    if not handle:
        message = error.value.decode(errors="replace")
        if bad.value > 0:
            # The file could not be opened or read: the OSError that open() gives.
            raise OSError(bad.value, os.strerror(bad.value), os.fsdecode(file))
        raise (ValueError if bad.value else Error)(message)
    lib.syr_want(handle, int(masks), int(flow))
    info = (ctypes.c_int32 * 5)()
    lib.syr_describe(handle, info)
    return _frames(_Run(lib, handle), (info[1], info[0]) if masks or flow else None)


def _truth_pixels(lib, handle, shape):
    """(id_map, flow, mots_lines, coco) of the frame just rendered."""
    import numpy as np

    height, width = shape
    ids = lib.syr_id_map(handle)
    id_map = np.ctypeslib.as_array(ids, shape=(height, width)).copy() if ids else None
    uv = lib.syr_flow(handle)
    flow = np.ctypeslib.as_array(uv, shape=(height, width, 2)).copy() if uv else None
    mots = lib.syr_mots_lines(handle).decode()
    coco = tuple(json.loads(lib.syr_coco_annotations(handle).decode()))
    return id_map, flow, mots, coco


def _frames(run, shape=None):
    lib = run.lib
    error = ctypes.create_string_buffer(512)
    try:
        number = 0
        while True:
            status = lib.syr_next(run.handle, error, len(error))
            if status == 0:
                return
            if status < 0:
                raise Error(error.value.decode(errors="replace"))
            number += 1
            pointer = lib.syr_take_frame(run.handle)
            if not pointer:
                raise Error("the renderer gave no frame")
            image = Image._adopt(pointer, vision.ox_image_delete)
            count = ctypes.c_int64()
            rows = lib.syr_truth_rows(run.handle, ctypes.byref(count))
            truth = tuple(
                TruthRow(number, t.id, t.left + 1, t.top + 1, t.width, t.height,
                         t.visible_pixels / t.pixels if t.pixels > 0 else 0.0, t.pixels, t.visible_pixels)
                for t in (rows[k] for k in range(count.value))
            )
            gt = lib.syr_truth_lines(run.handle).decode()
            det = lib.syr_detection_lines(run.handle).decode()
            extra = _truth_pixels(lib, run.handle, shape) if shape else ()
            yield Frame(number, image, truth, gt, det, *extra)
    finally:
        run.close()
