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
_SEQUENCES = (0, 99999)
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
        ("label", ctypes.c_int32),
    ]


class _Options(ctypes.Structure):
    """syr_options of sy_render_shim.h, field for field."""

    _fields_ = [
        ("scenario_json", ctypes.c_char_p),
        ("scenario_file", ctypes.c_char_p),
        ("name", ctypes.c_char_p),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("frames", ctypes.c_int32),
        ("objects", ctypes.c_int32),
        ("format", ctypes.c_int32),
        ("fps", ctypes.c_int32),
        ("seed", ctypes.c_uint32),
        ("outputs", ctypes.c_char_p),
        ("frame_step", ctypes.c_int32),
        ("difficulty", ctypes.c_char_p),
        ("sequence", ctypes.c_int32),
    ]


# The private library's functions: name, result, arguments (c_void_p for a
# run), as sy_render_shim.h declares them.
_PROTOTYPES = {
    "syr_open": (ctypes.c_void_p, [ctypes.POINTER(_Options), ctypes.c_char_p, ctypes.c_size_t,
                                   ctypes.POINTER(ctypes.c_int32)]),
    "syr_describe": (None, [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32)]),
    "syr_next": (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]),
    "syr_take_frame": (ctypes.POINTER(ox_image), [ctypes.c_void_p]),
    "syr_truth_rows": (ctypes.POINTER(_Truth), [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int64)]),
    "syr_text": (ctypes.c_char_p, [ctypes.c_void_p, ctypes.c_char_p]),
    "syr_id_map": (ctypes.POINTER(ctypes.c_uint16), [ctypes.c_void_p]),
    "syr_flow": (ctypes.POINTER(ctypes.c_float), [ctypes.c_void_p]),
    "syr_close": (None, [ctypes.c_void_p]),
    "syr_sequence_seed": (ctypes.c_uint32, [ctypes.c_uint32, ctypes.c_int32]),
    "syr_png": (ctypes.POINTER(ctypes.c_uint8), [ctypes.POINTER(ox_image), ctypes.POINTER(ctypes.c_size_t)]),
    "syr_free": (None, [ctypes.c_void_p]),
}

_shim = None


def _library():
    """The private library, typed; loaded on the first render()."""
    global _shim
    if _shim is not None:
        return _shim
    from ._capi import lib as sypolygon_lib

    lib, _ = load_render_library(sypolygon_lib)
    for name, (restype, argtypes) in _PROTOTYPES.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
    _shim = lib
    return lib


class TruthRow(namedtuple("TruthRow",
                          "frame id bb_left bb_top bb_width bb_height visibility pixels visible_pixels label")):
    """One row of gt.txt: the box is 1-based, as MOTChallenge has it, and
    covers the object's pixels inside the image; visibility is
    visible_pixels / pixels (gt.txt rounds it to six decimals). label is
    the object's shape class, COCO's category_id."""

    __slots__ = ()


class Frame(namedtuple("Frame", "number image truth gt_lines det_lines id_map flow mots_lines coco outputs",
                       defaults=(None, None, "", (), None))):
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
    array of u, v, as flow/NNNNNN.flo holds it (None for the last frame).

    outputs: a dict of the frame's product of each output that
    render(outputs=) named: the text of the frame's part of its file
    ({"kitti": "0 1 Car ...", "camera_motion": "1 ..."}), and for "id_maps"
    and "flow" the arrays of id_map and flow; empty where none was named."""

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
           masks=False, flow=False, outputs=(), frame_step=None, difficulty=None, sequence=None):
    """Renders a sequence as sy-render does and yields a Frame for each frame.

    scenario: a scenario as a dict (the JSON of sy-render's --scenario), a
    path to such a file, or None for sy-render's built-in scene (or, with
    objects=N, its random scene of N objects, as --objects N). frames, size
    (width, height), format ('yc', 'luma' or a Format) and fps override the
    scenario, as sy-render's options do. seed is --seed: the frames equal
    `sy-render --seed SEED` with the same scenario and options. masks=True
    gives each Frame its id map, MOTS lines and COCO annotations (sy-render's
    --id-maps, --masks, --coco), flow=True its optical flow (--flow); they
    need NumPy. outputs names further outputs by their kinds in sy-render's
    summary ("camera_motion", "kitti", "camera" for a scenario with a
    camera, ...): each Frame's outputs dict gives its text of each.
    frame_step=K is --frame-step K: frames counts the world's frames, and
    every K-th of them is given, numbered from 1.

    sequence=i renders sequence i (from 0) of `sy-render --dataset N --seed
    SEED` with the same scenario, size, frames, format and fps (and
    difficulty, its --difficulty): the scene drawn from the dataset's
    ranges and rendered with the sequence's own seed (sequence_seed()).
    difficulty alone draws the scene that `sy-render --difficulty LEVEL
    --seed SEED` does.

    Bad arguments raise TypeError or ValueError at once, before the first
    frame (a scenario file that cannot be opened raises OSError, and one that
    is not a regular file or a pipe, or is larger than 64 MiB, ValueError);
    a failure of the library raises sypolygon.Error.

        for frame in sp.render({"size": [320, 240], "objects": [...]}, 50, seed=3):
            pixels = frame.to_numpy()            # (3, 240, 320) uint8 Y, Cb, Cr
            boxes = [(r.id, r.bb_left, r.bb_top, r.bb_width, r.bb_height) for r in frame.truth]
    """
    run, info, shape, named = _open(scenario, frames, size=size, format=format, fps=fps, seed=seed, objects=objects,
                                    detections=detections, masks=masks, flow=flow, outputs=outputs,
                                    frame_step=frame_step, difficulty=difficulty, sequence=sequence)
    return _frames(run, shape, named)


def _open(scenario, frames, *, size, format, fps, seed, objects, detections, masks, flow, outputs, frame_step,
          difficulty, sequence):
    """(open _Run, (width, height, frames, fps, luma), the id map's and the
    flow's (height, width) or None, the outputs named) of render()'s
    arguments."""
    text, file, name = _scenario_source(scenario)
    frames = -1 if frames is None else _args.integer(frames, "frames", _FRAMES)
    width = height = -1
    if size is not None:
        width, height = _args.pair(size, "size", _SIDE)
    code = _format_code(format)
    fps = -1 if fps is None else _args.integer(fps, "fps", (1, 1000))
    frame_step = 1 if frame_step is None else _args.integer(frame_step, "frame_step", (1, 1000))
    seed = _args.integer(seed, "seed", _args.UINT32)
    count = 0
    if objects is not None:
        if scenario is not None:
            raise ValueError("objects and scenario cannot be given together")
        count = _args.integer(objects, "objects", (1, 1000))
    detections = _args.flag(detections, "detections")
    masks = _args.flag(masks, "masks")
    flow = _args.flag(flow, "flow")
    named = _output_kinds(outputs)
    if difficulty is not None and not isinstance(difficulty, str):
        raise TypeError(f"difficulty must be a str, not {type(difficulty).__name__}")
    sequence = -1 if sequence is None else _args.integer(sequence, "sequence", _SEQUENCES)
    kinds = (["detections"] if detections else []) + (["masks", "coco", "id_maps"] if masks else []) + \
        (["flow"] if flow else []) + named
    arrays = masks or flow or any(kind in _ARRAYS for kind in named)
    if arrays:
        import numpy  # noqa: F401  (raises ImportError before the first frame)

    lib = _library()
    error = ctypes.create_string_buffer(512)
    bad = ctypes.c_int32()
    options = _Options(text, file, name, width, height, frames, count, code, fps, seed,
                       ",".join(dict.fromkeys(kinds)).encode(), frame_step,
                       None if difficulty is None else difficulty.encode(), sequence)
    handle = lib.syr_open(ctypes.byref(options), error, len(error), ctypes.byref(bad))
    if not handle:
        message = error.value.decode(errors="replace")
        if bad.value > 0:
            # The file could not be opened or read: the OSError that open() gives.
            raise OSError(bad.value, os.strerror(bad.value), os.fsdecode(file))
        raise (ValueError if bad.value else Error)(message)
    info = (ctypes.c_int32 * 5)()
    lib.syr_describe(handle, info)
    return _Run(lib, handle), tuple(info), (info[1], info[0]) if arrays else None, named


def sequence_seed(seed, sequence):
    """The seed that sequence (from 0) of a dataset of --seed seed is
    rendered with, as `sy-render --dataset N --list` prints it."""
    seed = _args.integer(seed, "seed", _args.UINT32)
    sequence = _args.integer(sequence, "sequence", _SEQUENCES)
    return int(_library().syr_sequence_seed(seed, sequence))


def _output_kinds(outputs):
    """render()'s outputs as a list of kinds."""
    if isinstance(outputs, (str, bytes)):
        raise TypeError("outputs must be a list of output kinds, not a single string")
    try:
        kinds = list(outputs)
    except TypeError:
        raise TypeError(f"outputs must be a list of output kinds, not {type(outputs).__name__}") from None
    for kind in kinds:
        if not isinstance(kind, str):
            raise TypeError(f"outputs: each kind must be a str, not {type(kind).__name__}")
        if not kind or "," in kind or not kind.isascii():
            raise ValueError(f"outputs: {kind!r} is no output kind")
    return kinds


def _truth_pixels(lib, handle, shape):
    """(id_map, flow, mots_lines, coco) of the frame just rendered."""
    import numpy as np

    height, width = shape
    ids = lib.syr_id_map(handle)
    id_map = np.ctypeslib.as_array(ids, shape=(height, width)).copy() if ids else None
    uv = lib.syr_flow(handle)
    flow = np.ctypeslib.as_array(uv, shape=(height, width, 2)).copy() if uv else None
    mots = _text(lib, handle, b"masks")
    coco = tuple(json.loads("[" + _text(lib, handle, b"coco") + "]"))
    return id_map, flow, mots, coco


def _text(lib, handle, kind):
    """The frame's text of an output, "" where the run makes none."""
    text = lib.syr_text(handle, kind)
    return text.decode() if text is not None else ""


# The outputs whose products are arrays, by their place in _truth_pixels().
_ARRAYS = {"id_maps": 0, "flow": 1}


def _frames(run, shape=None, named=()):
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
                         t.visible_pixels / t.pixels if t.pixels > 0 else 0.0, t.pixels, t.visible_pixels, t.label)
                for t in (rows[k] for k in range(count.value))
            )
            gt = _text(lib, run.handle, b"gt")
            det = _text(lib, run.handle, b"detections")
            extra = _truth_pixels(lib, run.handle, shape) if shape else ()
            products = {kind: extra[_ARRAYS[kind]] if kind in _ARRAYS else _text(lib, run.handle, kind.encode())
                        for kind in named}
            yield Frame(number, image, truth, gt, det, *extra, outputs=products)
    finally:
        run.close()
