import math

import pytest

import sypolygon as sp
from sypolygon import _capi


@pytest.mark.parametrize(
    "rgb, yc",
    [
        ((0, 0, 0), (0, 128, 128)),
        ((255, 255, 255), (255, 128, 128)),
        ((0, 4, 0), (2, 128, 127)),  # truncation, not flooring
        ((0, 0, 255), (29, 255, 108)),  # Cb computed as 256, stored as 255
        ((0, 255, 0), (149, 44, 22)),
    ],
)
def test_pixel_rgb2yc(rgb, yc):
    assert sp.color_pixel_rgb2yc(*rgb) == yc


@pytest.mark.parametrize(
    "yc, rgb",
    [((128, 128, 128), (128, 128, 128)), ((0, 0, 0), (0, 136, 0)), ((255, 255, 255), (255, 120, 255)),
     ((29, 255, 0), (0, 77, 255)), ((1000, -50, 128), (255, 255, 255))],
)
def test_pixel_yc2rgb(yc, rgb):
    assert sp.color_pixel_yc2rgb(*yc) == rgb


def test_field_palette():
    assert [sp.color_pixel_field2rgb(k) for k in (0, 1, 12, 13, 254, 255)] == [
        (0, 0, 0), (255, 0, 0), (0, 199, 140), (255, 0, 0), (0, 0, 255), (0, 0, 0)]
    assert len(sp.FIELD_PALETTE) == 256
    assert sp.FIELD_PALETTE[0] == (0, 0, 0) and sp.FIELD_PALETTE[255] == (0, 255, 0)
    assert all(sp.FIELD_PALETTE[k] == sp.FIELD_PALETTE[k + 12] for k in range(1, 244))


def test_pixel_arguments_are_checked():
    with pytest.raises(ValueError):
        sp.color_pixel_rgb2yc(256, 0, 0)
    with pytest.raises(ValueError):
        sp.color_pixel_field2rgb(-1)
    with pytest.raises(TypeError):
        sp.color_pixel_yc2rgb(1.0, 2, 3)


def test_seed_makes_the_stream_reproducible():
    sp.seed(1234)
    first = [sp.noise_get_randn(1.0) for _ in range(5)]
    sp.seed(1234)
    assert [sp.noise_get_randn(1.0) for _ in range(5)] == first
    sp.seed(1235)
    assert [sp.noise_get_randn(1.0) for _ in range(5)] != first
    assert all(math.isfinite(v) for v in first)


def test_the_library_draws_from_the_seeded_libc_stream():
    # Each sample takes exactly two numbers of random(): after one sample the
    # stream stands at its third number.
    sp.seed(99)
    expected = [_capi.libc.random() for _ in range(3)]
    sp.seed(99)
    sp.noise_get_randn(0.5)
    assert _capi.libc.random() == expected[2]
    # A zero deviation draws nothing and returns the value.
    sp.seed(99)
    assert sp.noise_get_rand(0.25, 0, 1, 0) == 0.25
    assert _capi.libc.random() == expected[0]
    # With lo above hi the value ends at lo whatever is drawn.
    assert sp.noise_get_rand(0.5, 1, 0, 0.8) == 1


def test_seed_range():
    sp.seed(0)
    sp.seed(4294967295)
    with pytest.raises(ValueError):
        sp.seed(-1)
    with pytest.raises(ValueError):
        sp.seed(1 << 32)
    with pytest.raises(TypeError):
        sp.seed("7")
