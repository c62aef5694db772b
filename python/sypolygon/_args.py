"""Checking Python arguments before they reach C.

ctypes converts silently where C would: an int too large for int16_t wraps,
a str handed to a c_char_p-taking call is refused with ctypes.ArgumentError,
and a path with a NUL byte is cut short at it. Each of these would be a
quiet wrong result (or a file written somewhere else), so every argument is
checked here first and refused with TypeError or ValueError.
"""

import numbers
import operator
import os

INT16 = (-(1 << 15), (1 << 15) - 1)
INT32 = (-(1 << 31), (1 << 31) - 1)
INT64 = (-(1 << 63), (1 << 63) - 1)
UINT8 = (0, 255)
UINT32 = (0, (1 << 32) - 1)


def integer(value, name, bounds):
    if isinstance(value, bool):
        # True is an int to Python; as a coordinate or a count it is a mistake.
        raise TypeError(f"{name} must be an integer, not bool")
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None
    lo, hi = bounds
    if not lo <= number <= hi:
        raise ValueError(f"{name} must lie in {lo}..{hi}, got {number}")
    return number


def real(value, name):
    """A float for a single-precision parameter (ctypes rounds it to nearest)."""
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    raise TypeError(f"{name} must be a real number, not {type(value).__name__}")


def flag(value, name):
    if isinstance(value, bool):
        return value
    if isinstance(value, numbers.Integral) and value in (0, 1):
        return bool(value)
    raise TypeError(f"{name} must be a bool, not {type(value).__name__}")


def pair(value, name, bounds):
    """Two integers, e.g. a point or a speed."""
    try:
        first, second = value
    except (TypeError, ValueError):
        raise TypeError(f"{name} must be a pair of integers, not {type(value).__name__}") from None
    return integer(first, f"{name}[0]", bounds), integer(second, f"{name}[1]", bounds)


def path(value, name="path"):
    """A file name as the bytes that the C library's fopen or mkdir sees."""
    try:
        raw = os.fsencode(value)
    except TypeError:
        raise TypeError(f"{name} must be a str, bytes or os.PathLike, not {type(value).__name__}") from None
    if b"\0" in raw:
        # C would stop at the NUL and use a different name than the one given.
        raise ValueError(f"{name} contains a NUL byte: {value!r}")
    return raw


def text(value, name):
    """A string handed to C, which may be empty; NUL bytes refused as in path()."""
    return path(value, name)
