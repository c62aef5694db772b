"""evaluate(): tracker scores with TrackEval's numbers, from sy-eval's
evaluator (libsypolygon_eval.so), without leaving Python."""

import ctypes
import json
import os

from ._capi import lib as _sypolygon_lib
from ._loader import load_eval_library
from .errors import Error

_eval = None


def _library():
    global _eval
    if _eval is None:
        handle, _ = load_eval_library(_sypolygon_lib)
        handle.sye_evaluate.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p), ctypes.c_char_p,
                                        ctypes.c_size_t]
        handle.sye_evaluate.restype = ctypes.c_int32
        handle.sye_free.argtypes = [ctypes.c_void_p]
        handle.sye_free.restype = None
        _eval = handle
    return _eval


def evaluate(gt, trackers, *, mots=False, benchmark=None, split="train", tracker_names=None, output_dir=None,
             jobs=1, write_files=False, events=False):
    """Scores trackers as sy-eval does and returns every field as a dict:
    {"benchmark", "split", "class", "alphas", "trackers": {name: {"output_dir",
    "sequences": {seq: {"HOTA": {...}, "CLEAR": {...}, "Identity": {...},
    "Count": {...}}}, "COMBINED": {...}}}}.

    gt is a dataset's folder (seqmaps/ and <BENCHMARK>-<split>/) or one
    sequence's (seqinfo.ini); trackers the trackers' folder
    (<BENCHMARK>-<split>/<tracker>/data/<seq>.txt) or, with one sequence, a
    tracker file. mots reads masks (gt/gt_mots.txt). write_files also writes
    pedestrian_summary.txt and pedestrian_detailed.csv as sy-eval does.
    events adds to each tracker "events", {seq: its events.csv text}, and
    "attribution", the errors by cause, as `sy-eval --events` writes them.
    Bad input raises ValueError naming the file and line; a missing file too."""
    options = {"gt": os.fspath(gt), "trackers": os.fspath(trackers), "mots": bool(mots), "split": str(split),
               "jobs": int(jobs), "write_files": bool(write_files), "events": bool(events)}
    if benchmark is not None:
        options["benchmark"] = str(benchmark)
    if tracker_names is not None:
        options["trackers_to_eval"] = [str(n) for n in tracker_names]
    if output_dir is not None:
        options["output_dir"] = os.fspath(output_dir)
    lib = _library()
    result = ctypes.c_void_p()
    error = ctypes.create_string_buffer(4096)
    status = lib.sye_evaluate(json.dumps(options).encode(), ctypes.byref(result), error, len(error))
    message = error.value.decode("utf-8", "replace")
    if status == 2:
        raise ValueError(message)
    if status != 0:
        raise Error(message)
    try:
        return json.loads(ctypes.string_at(result.value).decode("utf-8"))
    finally:
        lib.sye_free(result)
