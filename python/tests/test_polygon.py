import gc
import math

import pytest

import sypolygon as sp
from conftest import f32


def test_circle_box_and_area():
    # The radius-1 circle is the eight boundary pixels of a 3x3 square.
    with sp.Polygon.create_as_circle(0, 0, 1) as circle:
        assert circle.box == sp.Box(0, 0, 2, 2)
        assert circle.area == 4
        assert circle.topleft == (0, 0)
    with sp.Polygon.create_as_circle(100, 50, 10) as circle:
        assert circle.box == (100, 50, 20, 20)
        # A 36-gon inscribed in the circle: a little less than pi r^2.
        assert 300 < circle.area < math.pi * 100


def test_rect_and_vertices_geometry():
    rect = sp.Polygon.create_as_rect(10, 20, 5, 3)
    assert rect.box == (10, 20, 5, 3) and rect.area == 15
    # Concave: a 4x4 square with a 2x2 notch cut into its top edge.
    notch = sp.Polygon([(0, 0), (1, 0), (1, 2), (3, 2), (3, 0), (4, 0), (4, 4), (0, 4)])
    assert notch.area == 12 and notch.box == (0, 0, 4, 4)
    one = sp.Polygon([(5, -7)])
    assert one.box == (5, -7, 0, 0) and one.area == 0


def test_new_polygon_defaults_and_properties():
    p = sp.Polygon.create_as_rect(0, 0, 4, 4)
    assert (p.id, p.speed, p.visible, p.color, p.noise, p.edge_smooth) == (0, (0, 0), True, (0, 0, 0), 0, 0)
    p.id, p.speed, p.visible = -12, (3, -2), False
    p.noise, p.edge_smooth = -3, 0.3
    assert (p.id, p.speed, p.visible, p.noise, p.edge_smooth) == (-12, (3, -2), False, -3, f32(0.3))
    # Colours are clamped into [0, 1]; NaN becomes 0.
    p.set_color(-0.5, 0.5, 2.0)
    assert p.color == (0, 0.5, 1)
    p.color = (float("nan"), 0.25, float("inf"))
    assert p.color == (0, 0.25, 1)
    p.set_color_all(1.5)
    assert p.color == (1, 1, 1)


@pytest.mark.parametrize(
    "identity, colour",
    [
        (0, (0.0, f32(0.78), f32(0.55))),
        (1, (f32(77 / 255), f32(86 / 255), 1.0)),
        (2, (f32(29 / 255), 1.0, 0.0)),
        (-254, (f32(29 / 255), 1.0, 0.0)),
        (14, (f32(29 / 255), 1.0, f32(108 / 255))),
        (-1, (0.0, f32(128 / 255), f32(128 / 255))),
    ],
)
def test_identity_colours(identity, colour):
    p = sp.Polygon.create_as_rect(0, 0, 1, 1)
    p.id = identity
    p.set_color_using_id()
    assert p.color == colour


def test_copy_is_independent():
    source = sp.Polygon.create_as_circle(10, 10, 5)
    source.id, source.speed, source.noise = 9, (1, 2), 0.25
    copy = source.copy()
    source.move(3)
    source.close()
    assert (copy.id, copy.speed, copy.noise, copy.box) == (9, (1, 2), 0.25, (10, 10, 10, 10))


def test_motion_placing_and_scaling():
    p = sp.Polygon.create_as_rect(10, 10, 4, 2)
    p.speed = (3, -1)
    p.move(2)
    assert p.topleft == (16, 8)
    p.move(0)  # zero steps never move
    assert p.topleft == (16, 8)
    p.speed = (30000, 0)
    p.move(2)  # a vertex would leave the 16-bit range: all or nothing
    assert p.topleft == (16, 8)
    p.topleft = (-5, 100)
    assert p.box == (-5, 100, 4, 2)
    p.scale(2, keep_topleft=True)
    assert p.box == (-5, 100, 8, 4)
    for refused in (0, -1, 20.5, float("nan")):
        with pytest.raises(ValueError, match="scale factor"):
            p.scale(refused)
    assert p.box == (-5, 100, 8, 4)


def test_overlap_and_clip():
    a = sp.Polygon.create_as_rect(0, 0, 10, 10)
    b = sp.Polygon.create_as_rect(5, 0, 10, 10)
    assert a.overlap_area(b) == 50
    assert a.overlap(b) == 0.5
    piece = a.clip(b)
    assert piece.box == (5, 0, 5, 10) and piece.area == 50
    far = sp.Polygon.create_as_rect(100, 100, 5, 5)
    assert a.clip(far) is None and a.overlap_area(far) == 0


def test_bad_arguments_raise():
    with pytest.raises(ValueError, match="radius"):
        sp.Polygon.create_as_circle(0, 0, 0)
    with pytest.raises(ValueError, match="width and height"):
        sp.Polygon.create_as_rect(0, 0, 5, -1)
    with pytest.raises(ValueError, match="at least one vertex"):
        sp.Polygon([])
    with pytest.raises(ValueError, match="-32768..32767"):
        sp.Polygon.create_as_rect(40000, 0, 1, 1)  # ctypes alone would wrap it
    with pytest.raises(TypeError):
        sp.Polygon.create_as_rect("1", 0, 1, 1)
    with pytest.raises(TypeError):
        sp.Polygon.create_as_rect(1.5, 0, 1, 1)
    with pytest.raises(TypeError):
        sp.Polygon([(0, 0), (1,)])
    with pytest.raises(TypeError):
        sp.Polygon("abc")
    p = sp.Polygon.create_as_rect(0, 0, 2, 2)
    with pytest.raises(TypeError):
        p.noise = "0.5"
    with pytest.raises(TypeError):
        p.color = 0.5
    with pytest.raises(TypeError):
        p.overlap(None)
    with pytest.raises(TypeError):
        p.draw(p)
    with pytest.raises(ValueError):
        p.move(1 << 31)


def test_closed_polygon_refuses_use():
    p = sp.Polygon.create_as_rect(0, 0, 2, 2)
    other = sp.Polygon.create_as_rect(0, 0, 2, 2)
    with p:
        assert not p.closed
    assert p.closed
    p.close()  # twice is fine
    for use in (lambda: p.area, lambda: p.copy(), lambda: p.move(1), lambda: other.clip(p)):
        with pytest.raises(ValueError, match="closed"):
            use()
    with pytest.raises(ValueError, match="closed"):
        with p:
            pass
    assert repr(p) == "<Polygon closed>"


def test_polygons_free_themselves():
    p = sp.Polygon.create_as_circle(0, 0, 5)
    finalizer = p._owned.finalizer
    del p
    gc.collect()
    assert not finalizer.alive
    q = sp.Polygon.create_as_circle(0, 0, 5)
    finalizer = q._owned.finalizer
    q.close()
    assert not finalizer.alive  # at once, not at the next collection
