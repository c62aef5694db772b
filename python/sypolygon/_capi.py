"""The C API as ctypes prototypes: every function and table of the public
headers (sy_*.h, platform/*.h and scene/scene_build.h), typed.

This is the raw layer: pointers are plain ctypes pointers and nothing is
checked. The classes of the package wrap it; use it directly only for what
they leave out.
"""

import ctypes
from ctypes import POINTER, c_bool, c_char, c_char_p, c_float, c_int, c_int16, c_int32, c_int64, c_uint8, c_void_p

from . import _loader


class sy_point(ctypes.Structure):
    """One vertex, column then row; also an offset or a query point."""

    _fields_ = [("x", c_int16), ("y", c_int16)]


class sy_box(ctypes.Structure):
    """A bounding box; width and height are maximum minus minimum."""

    _fields_ = [("x", c_int32), ("y", c_int32), ("width", c_int32), ("height", c_int32)]


# Opaque handles: pointers to incomplete structures, so that one kind of
# handle is not taken for another.
class sy_polygon(ctypes.Structure):
    pass


class ox_image(ctypes.Structure):
    pass


class scene(ctypes.Structure):
    pass


class scene_object(ctypes.Structure):
    pass


polygon_p = POINTER(sy_polygon)
image_p = POINTER(ox_image)
scene_p = POINTER(scene)
object_p = POINTER(scene_object)
point_p = POINTER(sy_point)
u8_p = POINTER(c_uint8)

# Strings that the library hands over are heap blocks to free: they come back
# as plain addresses (c_void_p), not as c_char_p, which would copy the text
# and lose the block.
_SYPOLYGON = {
    # Polygons: lifecycle
    "sy_polygon_create": (polygon_p, [point_p, c_int32]),
    "sy_polygon_create_as_rect": (polygon_p, [c_int16, c_int16, c_int16, c_int16]),
    "sy_polygon_create_as_circle": (polygon_p, [c_int16, c_int16, c_int16]),
    "sy_polygon_copy": (polygon_p, [polygon_p]),
    "sy_polygon_delete": (None, [polygon_p]),
    # Polygons: properties
    "sy_polygon_get_id": (c_int32, [polygon_p]),
    "sy_polygon_set_id": (None, [polygon_p, c_int32]),
    "sy_polygon_get_speed": (None, [polygon_p, POINTER(c_int16), POINTER(c_int16)]),
    "sy_polygon_set_speed": (None, [polygon_p, c_int16, c_int16]),
    "sy_polygon_get_visible": (c_bool, [polygon_p]),
    "sy_polygon_set_visible": (None, [polygon_p, c_bool]),
    "sy_polygon_get_color": (POINTER(c_float), [polygon_p]),
    "sy_polygon_set_color": (None, [polygon_p, c_float, c_float, c_float]),
    "sy_polygon_set_color_all": (None, [polygon_p, c_float]),
    "sy_polygon_get_noise": (c_float, [polygon_p]),
    "sy_polygon_set_noise": (None, [polygon_p, c_float]),
    "sy_polygon_get_edge_smooth": (c_float, [polygon_p]),
    "sy_polygon_set_edge_smooth": (None, [polygon_p, c_float]),
    # Polygons: geometry and motion
    "sy_polygon_get_topleft": (None, [polygon_p, POINTER(c_int16), POINTER(c_int16)]),
    "sy_polygon_set_topleft": (None, [polygon_p, c_int16, c_int16]),
    "sy_polygon_get_box": (sy_box, [polygon_p]),
    "sy_polygon_get_area": (c_int32, [polygon_p]),
    "sy_polygon_get_overlap_area": (c_int32, [polygon_p, polygon_p]),
    "sy_polygon_get_overlap": (c_float, [polygon_p, polygon_p]),
    "sy_polygon_clip": (polygon_p, [polygon_p, polygon_p]),
    "sy_polygon_move": (None, [polygon_p, c_int32]),
    "sy_polygon_scale": (c_bool, [polygon_p, c_bool, c_float]),
    # Polygons: drawing, identity colours, scene outlines
    "sy_polygon_draw": (c_int, [polygon_p, image_p]),
    "sy_polygon_draw_contour": (c_int, [polygon_p, image_p]),
    "sy_polygon_set_color_using_id": (None, [polygon_p]),
    "sy_polygon_from_scene_points": (polygon_p, [point_p, c_int32, c_int32, c_int32, c_int32]),
    # Colour
    "sy_color_pixel_rgb2yc": (None, [u8_p, u8_p, u8_p, c_uint8, c_uint8, c_uint8]),
    "sy_color_pixel_yc2rgb": (None, [u8_p, u8_p, u8_p, c_int32, c_int32, c_int32]),
    "sy_color_pixel_field2rgb": (None, [c_uint8, u8_p, u8_p, u8_p]),
    "sy_color_rgb2yc": (image_p, [image_p]),
    "sy_color_yc2rgb": (image_p, [image_p]),
    "sy_color_field2rgb": (image_p, [image_p]),
    # Noise
    "sy_noise_get_randn": (c_float, [c_float]),
    "sy_noise_get_rand": (c_float, [c_float, c_float, c_float, c_float]),
    # Saving
    "sy_saver_to_disk": (c_int32, [image_p, c_char_p]),
    "sy_saver_create_temp_dir": (c_void_p, [c_char_p]),
    "sy_saver_strip_extension": (c_void_p, [c_char_p]),
    "sy_saver_scene_to_disk": (c_int32, [scene_p, image_p, c_char_p]),
}

_VISION = {
    "ox_image_create": (image_p, [c_int64, c_int32, c_int32, c_int32, c_int32, POINTER(c_int32)]),
    "ox_image_copy": (image_p, [image_p, c_int32, c_void_p]),
    "ox_image_delete": (None, [image_p]),
    "ox_image_get_width": (c_int32, [image_p]),
    "ox_image_get_height": (c_int32, [image_p]),
    "ox_image_get_format": (c_int32, [image_p]),
    "ox_image_get_time": (c_int64, [image_p]),
    "ox_image_get_lod": (c_int32, [image_p]),
    "ox_image_read_pixels_c": (u8_p, [image_p, c_int32, POINTER(c_int32)]),
    "ox_image_write_pixels_c": (u8_p, [image_p, c_int32, POINTER(c_int32)]),
    "ox_image_get_pixel_c": (c_int32, [image_p, c_int32, c_int32, c_int32]),
    "ox_image_set_pixel_c": (c_int32, [image_p, c_int32, c_int32, c_int32, c_int32]),
    "ox_logic_single": (c_int32, [image_p, c_int32, c_int32]),
    # The stream is a C library FILE *.
    "ox_file_write": (c_int32, [c_void_p, image_p]),
}

_GEOMETRY = {
    "gm_area_p": (c_int, [POINTER(c_int64), point_p, c_int64]),
    "gm_box": (c_int, [point_p, point_p, c_int64]),
    "gm_clip_pp": (
        c_int,
        [POINTER(POINTER(point_p)), POINTER(POINTER(c_int64)), POINTER(c_int64),
         point_p, c_int64, point_p, c_int64, c_int],
    ),
    "gm_inside_p": (c_int, [point_p, point_p, c_int64]),
    "gm_intersect_pp": (c_int, [point_p, c_int64, point_p, c_int64]),
    "gm_centroid_p": (c_int, [point_p, point_p, c_int64]),
    "gm_transform_offset": (c_int, [point_p, c_int64, point_p]),
    "gm_transform_scale": (c_int, [point_p, c_int64, POINTER(c_int64)]),
}

_LUMO = {
    "lumo_rasterize_8conn": (c_int32, [POINTER(c_char), c_int32, c_int32, c_int32, c_int32]),
    "lumo_pixop_copy_u8": (c_int32, [u8_p, c_int32, u8_p, c_int32, c_int32, c_int32]),
    "lumo_pixop_lut_u8": (c_int32, [u8_p, c_int32, c_int32, c_int32, u8_p]),
}

_SCENE = {
    "scene_get_prop": (c_int32, [scene_p, c_int32, POINTER(c_void_p)]),
    "scene_next_object": (object_p, [scene_p, object_p]),
    "scene_get_obj_prop": (c_int32, [object_p, c_int32, POINTER(c_void_p)]),
    "scene_get_object_id": (c_int32, [object_p]),
    # The building half, scene/scene_build.h.
    "scene_create": (scene_p, [c_int32]),
    "scene_add_object": (c_int32, [scene_p, c_int32, point_p, c_int32, c_int32, c_int32]),
    "scene_delete": (None, [scene_p]),
}

_LOGGER = {
    "logger_strip": (c_char_p, [c_char_p]),
    "logger_backtrace_stderr": (None, [c_int32]),
}

_LIBC = {
    "srandom": (None, [ctypes.c_uint]),
    "random": (ctypes.c_long, []),
    "free": (None, [c_void_p]),
}


def _declare(library, table):
    for name, (restype, argtypes) in table.items():
        try:
            function = getattr(library, name)
        except AttributeError as error:
            raise ImportError(f"{library._name} lacks {name}: {error}") from error
        function.restype = restype
        function.argtypes = argtypes


lib, library_path = _loader.load_library()
vision = _loader.load_sibling(_loader.SIBLINGS["vision"])
geometry = _loader.load_sibling(_loader.SIBLINGS["geometry"])
lumo = _loader.load_sibling(_loader.SIBLINGS["lumo"])
fixmath = _loader.load_sibling(_loader.SIBLINGS["fixmath"])
scene_lib = _loader.load_sibling(_loader.SIBLINGS["scene"])
logger = _loader.load_sibling(_loader.SIBLINGS["logger"])
libc = _loader.load_libc()

_declare(lib, _SYPOLYGON)
_declare(vision, _VISION)
_declare(geometry, _GEOMETRY)
_declare(lumo, _LUMO)
_declare(scene_lib, _SCENE)
_declare(logger, _LOGGER)
_declare(libc, _LIBC)

# Exported tables.
lut_flag_r = (c_uint8 * 256).in_dll(lib, "lut_flag_r")
lut_flag_g = (c_uint8 * 256).in_dll(lib, "lut_flag_g")
lut_flag_b = (c_uint8 * 256).in_dll(lib, "lut_flag_b")
fx_xtof_tab = (c_float * 32).in_dll(fixmath, "fx_xtof_tab")
# The logger's globals (logger_reporter, a variadic function pointer, is left
# out: ctypes cannot make a variadic callback).
logger_level = c_int32.in_dll(logger, "logger_level")
logger_backtrace = c_int32.in_dll(logger, "logger_backtrace")
