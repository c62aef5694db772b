"""Polygons: sy_polygon_* as a class that frees its C record itself."""

import collections
import ctypes

from . import _args
from ._capi import lib, sy_point
from ._owned import Wrapper, use
from .errors import Error

#: A bounding box: width and height are maximum minus minimum, so the box
#: covers the columns x..x+width and the rows y..y+height, both ends included.
Box = collections.namedtuple("Box", "x y width height")



def points_array(points, name="vertices"):
    """A ctypes array of sy_point from a sequence of (x, y) pairs (a NumPy
    array of shape (n, 2) included), each coordinate a signed 16-bit value."""
    if isinstance(points, (str, bytes)):
        raise TypeError(f"{name} must be a sequence of (x, y) pairs, not {type(points).__name__}")
    try:
        pairs = list(points)
    except TypeError:
        raise TypeError(f"{name} must be a sequence of (x, y) pairs, not {type(points).__name__}") from None
    array = (sy_point * len(pairs))()
    for i, item in enumerate(pairs):
        array[i].x, array[i].y = _args.pair(item, f"{name}[{i}]", _args.INT16)
    return array


class Polygon(Wrapper):
    """A closed ring of integer vertices with an identity, a colour (Y, Cb,
    Cr in 0..1), a noise level, an edge softness, a speed and a visibility
    flag.

    Polygon(vertices) copies a sequence of (x, y) pairs; create_as_rect(),
    create_as_circle() and from_scene_points() build the others. Close it
    with close() or a `with` block; one never closed is freed when it is
    collected.
    """

    __slots__ = ()
    _what = "polygon"

    def __init__(self, vertices):
        super().__init__()
        array = points_array(vertices)
        if len(array) == 0:
            raise ValueError("a polygon needs at least one vertex")
        pointer = lib.sy_polygon_create(array, len(array))
        if not pointer:
            raise Error("the library could not make the polygon")
        self._own(pointer, lib.sy_polygon_delete)

    @classmethod
    def _take(cls, pointer):
        if not pointer:
            raise Error("the library could not make the polygon")
        return cls._adopt(pointer, lib.sy_polygon_delete)

    @classmethod
    def _take_or_none(cls, pointer):
        return cls._adopt(pointer, lib.sy_polygon_delete) if pointer else None

    @classmethod
    def create_as_rect(cls, x, y, width, height):
        """Corners (x, y), (x+width, y), (x+width, y+height), (x, y+height)."""
        x = _args.integer(x, "x", _args.INT16)
        y = _args.integer(y, "y", _args.INT16)
        width = _args.integer(width, "width", _args.INT16)
        height = _args.integer(height, "height", _args.INT16)
        if width <= 0 or height <= 0:
            raise ValueError(f"a rectangle needs a positive width and height, got {width}x{height}")
        return cls._take(lib.sy_polygon_create_as_rect(x, y, width, height))

    @classmethod
    def create_as_circle(cls, x, y, radius):
        """A ring of at most 36 vertices around the circle whose bounding
        square has its top-left corner at (x, y)."""
        x = _args.integer(x, "x", _args.INT16)
        y = _args.integer(y, "y", _args.INT16)
        radius = _args.integer(radius, "radius", _args.INT16)
        if radius <= 0:
            raise ValueError(f"a circle needs a positive radius, got {radius}")
        return cls._take(lib.sy_polygon_create_as_circle(x, y, radius))

    @classmethod
    def from_scene_points(cls, points, fraction_bits, width, height):
        """The pixel polygon of scene points (fraction_bits fraction bits,
        -1..+1 across the image, y up) in a width x height image."""
        array = points_array(points, "points")
        if len(array) == 0:
            raise ValueError("from_scene_points needs at least one point")
        fraction_bits = _args.integer(fraction_bits, "fraction_bits", _args.INT32)
        width = _args.integer(width, "width", _args.INT32)
        height = _args.integer(height, "height", _args.INT32)
        return cls._take(lib.sy_polygon_from_scene_points(array, len(array), fraction_bits, width, height))

    def copy(self):
        """An independent copy of every property and of the vertices."""
        return Polygon._take(lib.sy_polygon_copy(self._use()))

    # ---- Properties -------------------------------------------------------

    @property
    def id(self):
        return lib.sy_polygon_get_id(self._use())

    @id.setter
    def id(self, value):
        lib.sy_polygon_set_id(self._use(), _args.integer(value, "id", _args.INT32))

    @property
    def speed(self):
        """(dx, dy): pixels per step that move() applies."""
        dx, dy = ctypes.c_int16(), ctypes.c_int16()
        lib.sy_polygon_get_speed(self._use(), ctypes.byref(dx), ctypes.byref(dy))
        return dx.value, dy.value

    @speed.setter
    def speed(self, value):
        dx, dy = _args.pair(value, "speed", _args.INT16)
        lib.sy_polygon_set_speed(self._use(), dx, dy)

    @property
    def visible(self):
        return bool(lib.sy_polygon_get_visible(self._use()))

    @visible.setter
    def visible(self, value):
        lib.sy_polygon_set_visible(self._use(), _args.flag(value, "visible"))

    @property
    def color(self):
        """(Y, Cb, Cr) as stored: single-precision values in 0..1."""
        owned = self._use()
        components = lib.sy_polygon_get_color(owned)
        return components[0], components[1], components[2]

    @color.setter
    def color(self, value):
        try:
            y, cb, cr = value
        except (TypeError, ValueError):
            raise TypeError(f"color must be three numbers (Y, Cb, Cr), not {type(value).__name__}") from None
        self.set_color(y, cb, cr)

    def set_color(self, y, cb, cr):
        """Each component clamped to [0, 1]; NaN and -0.0 become 0."""
        lib.sy_polygon_set_color(self._use(), _args.real(y, "y"), _args.real(cb, "cb"), _args.real(cr, "cr"))

    def set_color_all(self, value):
        """The same value, clamped, for Y, Cb and Cr."""
        lib.sy_polygon_set_color_all(self._use(), _args.real(value, "value"))

    def set_color_using_id(self):
        """The colour that the identity stands for (as the scene overlay uses)."""
        lib.sy_polygon_set_color_using_id(self._use())

    @property
    def noise(self):
        """Standard deviation of the noise on painted values, stored as given."""
        return lib.sy_polygon_get_noise(self._use())

    @noise.setter
    def noise(self, value):
        lib.sy_polygon_set_noise(self._use(), _args.real(value, "noise"))

    @property
    def edge_smooth(self):
        """Edge softness of filled drawing, stored as given; 0 is hard."""
        return lib.sy_polygon_get_edge_smooth(self._use())

    @edge_smooth.setter
    def edge_smooth(self, value):
        lib.sy_polygon_set_edge_smooth(self._use(), _args.real(value, "edge_smooth"))

    # ---- Geometry and motion ----------------------------------------------

    @property
    def topleft(self):
        """(smallest x, smallest y); setting it moves the polygon rigidly
        (a distance of 65535 on an axis is refused and changes nothing)."""
        x, y = ctypes.c_int16(), ctypes.c_int16()
        lib.sy_polygon_get_topleft(self._use(), ctypes.byref(x), ctypes.byref(y))
        return x.value, y.value

    @topleft.setter
    def topleft(self, value):
        x, y = _args.pair(value, "topleft", _args.INT16)
        lib.sy_polygon_set_topleft(self._use(), x, y)

    @property
    def box(self):
        box = lib.sy_polygon_get_box(self._use())
        return Box(box.x, box.y, box.width, box.height)

    @property
    def area(self):
        """Area in square pixels, never negative."""
        return lib.sy_polygon_get_area(self._use())

    def overlap_area(self, other):
        """Area of the part of this polygon inside other."""
        return lib.sy_polygon_get_overlap_area(self._use(), use(other, Polygon, "other"))

    def overlap(self, other):
        """overlap_area(other) / area (not symmetric)."""
        return lib.sy_polygon_get_overlap(self._use(), use(other, Polygon, "other"))

    def clip(self, other):
        """The part of this polygon inside other as a new Polygon, or None
        when that part is not one piece of non-zero area."""
        return Polygon._take_or_none(lib.sy_polygon_clip(self._use(), use(other, Polygon, "other")))

    def move(self, steps=1):
        """Moves by speed x steps, all or nothing: a step count below 1, a
        distance beyond 65534 or a vertex leaving the 16-bit range leaves the
        polygon where it is."""
        lib.sy_polygon_move(self._use(), _args.integer(steps, "steps", _args.INT32))

    def scale(self, factor, keep_topleft=False):
        """Scales by factor, which must lie in (0, 20]; with keep_topleft the
        top-left corner stays where it was."""
        owned = self._use()
        factor = _args.real(factor, "factor")
        keep_topleft = _args.flag(keep_topleft, "keep_topleft")
        if not lib.sy_polygon_scale(owned, keep_topleft, factor):
            raise ValueError(f"a scale factor must lie in (0, 20], got {factor!r}")

    # ---- Drawing ----------------------------------------------------------

    def draw(self, image):
        """Paints the polygon filled into image, with noise and soft edges.
        False when nothing could be drawn (an invisible polygon, an empty
        image), True otherwise, whether or not a pixel was painted."""
        from .image import Image

        return lib.sy_polygon_draw(self._use(), use(image, Image, "image")) != 0

    def draw_contour(self, image):
        """Paints the 8-connected outline with noise; results as draw()."""
        from .image import Image

        return lib.sy_polygon_draw_contour(self._use(), use(image, Image, "image")) != 0

    def __repr__(self):
        if self.closed:
            return "<Polygon closed>"
        return f"<Polygon id={self.id} box={tuple(self.box)}>"

