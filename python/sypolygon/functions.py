"""The library's free functions: the random() stream, noise, pixel colours,
the field palette, output directories and file names, the logger's level."""

import ctypes
import os

from . import _args
from ._capi import libc, lib, logger_backtrace, logger_level, lut_flag_b, lut_flag_g, lut_flag_r
from .errors import Error


def seed(value):
    """Seeds the C library's random() stream, the only randomness the library
    draws from (srandom): the same seed gives the same pixels."""
    libc.srandom(_args.integer(value, "seed", _args.UINT32))


# ---- Noise -----------------------------------------------------------------


def noise_get_randn(stddev):
    """One Gaussian sample with mean 0 (takes two numbers of random())."""
    return lib.sy_noise_get_randn(_args.real(stddev, "stddev"))


def noise_get_rand(value, lo, hi, stddev):
    """value plus one sample, clamped to hi first, then to lo; a stddev of 0
    returns value and draws nothing."""
    return lib.sy_noise_get_rand(
        _args.real(value, "value"), _args.real(lo, "lo"), _args.real(hi, "hi"), _args.real(stddev, "stddev")
    )


# ---- Pixel colours ---------------------------------------------------------


def _three_bytes(function, *args):
    out = [ctypes.c_uint8() for _ in range(3)]
    function(*[ctypes.byref(o) for o in out], *args)
    return tuple(o.value for o in out)


def color_pixel_rgb2yc(r, g, b):
    """(Y, Cb, Cr) of an 8-bit RGB pixel."""
    return _three_bytes(
        lib.sy_color_pixel_rgb2yc,
        _args.integer(r, "r", _args.UINT8),
        _args.integer(g, "g", _args.UINT8),
        _args.integer(b, "b", _args.UINT8),
    )


def color_pixel_yc2rgb(y, cb, cr):
    """(R, G, B) of a Y/Cb/Cr pixel; inputs outside 0..255 are used as they
    are and the outputs limited to 0..255."""
    return _three_bytes(
        lib.sy_color_pixel_yc2rgb,
        _args.integer(y, "y", _args.INT32),
        _args.integer(cb, "cb", _args.INT32),
        _args.integer(cr, "cr", _args.INT32),
    )


def color_pixel_field2rgb(label):
    """(R, G, B) of a label, reduced mod 255 (so 255 is black here)."""
    label = _args.integer(label, "label", _args.UINT8)
    out = [ctypes.c_uint8() for _ in range(3)]
    lib.sy_color_pixel_field2rgb(label, *[ctypes.byref(o) for o in out])
    return tuple(o.value for o in out)


#: The field palette, lut_flag_r/g/b: entry k is the (R, G, B) of label k.
FIELD_PALETTE = tuple(zip(bytes(lut_flag_r), bytes(lut_flag_g), bytes(lut_flag_b)))


# ---- Directories and names -------------------------------------------------


def _take_string(address):
    """The text of a heap block that the library handed over; frees it."""
    try:
        return os.fsdecode(ctypes.string_at(address))
    finally:
        libc.free(address)


def saver_create_temp_dir(prefix):
    """Makes the directory <prefix><local time> (mode 0755) and returns its
    name. The prefix may have at most 50 bytes; its directories must exist."""
    raw = _args.text(prefix, "prefix")
    if len(raw) > 50:
        raise ValueError(f"the prefix may have at most 50 bytes, not {len(raw)}")
    ctypes.set_errno(0)
    address = lib.sy_saver_create_temp_dir(raw)
    if not address:
        number = ctypes.get_errno()
        if number:
            raise OSError(number, f"cannot make the directory: {os.strerror(number)}", os.fsdecode(raw))
        raise Error(f"cannot make a directory with the prefix {os.fsdecode(raw)!r}")
    return _take_string(address)


def saver_strip_extension(name):
    """name cut at its first '.' (frame.0001.png gives frame)."""
    address = lib.sy_saver_strip_extension(_args.text(name, "name"))
    if not address:
        raise Error("the library could not copy the name")
    return _take_string(address)


# ---- Logger ----------------------------------------------------------------


def get_logger_level():
    """The saver reports its failures (on stderr) while this is -2 or more."""
    return logger_level.value


def set_logger_level(level):
    """Set it below -2 to silence the saver's reports."""
    logger_level.value = _args.integer(level, "level", _args.INT32)


def get_logger_backtrace():
    return logger_backtrace.value


def set_logger_backtrace(depth):
    """Above 0, a backtrace of that depth follows every report."""
    logger_backtrace.value = _args.integer(depth, "depth", _args.INT32)
