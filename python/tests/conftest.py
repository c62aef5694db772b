import os
import struct

import pytest


def f32(value):
    """value rounded to single precision, as the library stores it."""
    return struct.unpack("f", struct.pack("f", value))[0]


@pytest.fixture
def c_frame():
    """The C program that makes the reference frames (built with the suite)."""
    path = os.environ.get("SY_C_FRAME")
    if not path:
        pytest.skip("SY_C_FRAME is not set: run the suite through ctest")
    return path
