"""sypolygon: noisy soft-edged polygons for synthetic image sequences.

Python bindings of libsypolygon.so.0, standard library only (NumPy optional).
The library is found through $SYPOLYGON_LIBRARY (its path), then the path
recorded when the package was installed with CMake, then the system's
loader; it brings its sibling libraries along by itself.

    import sypolygon as sp
    sp.seed(42)
    with sp.Image(sp.Format.YC, 640, 480) as frame, sp.Polygon.create_as_circle(100, 80, 60) as disc:
        disc.color = (0.8, 0.3, 0.6)
        disc.draw(frame)
        frame.to_disk("frame.ppm")
"""

from . import _capi
from .constants import (
    IMAGE_COPY_FLAGS,
    IMAGE_CREATE_FLAGS,
    IMAGE_FORMAT_FIELD,
    IMAGE_FORMAT_LUMA,
    IMAGE_FORMAT_RGB,
    IMAGE_FORMAT_YC,
    OX_CREATE_BLOCK_WORDS,
    OX_LOGIC_CLEAR,
    SCENE_OBJ_PROP_MOTION,
    SCENE_OBJ_PROP_OUTLINE,
    SCENE_PROP_FRACTION_BITS,
    Format,
    creation_block,
)
from .errors import Error
from .evaluate import evaluate
from .functions import (
    FIELD_PALETTE,
    color_pixel_field2rgb,
    color_pixel_rgb2yc,
    color_pixel_yc2rgb,
    get_logger_backtrace,
    get_logger_level,
    noise_get_rand,
    noise_get_randn,
    saver_create_temp_dir,
    saver_strip_extension,
    seed,
    set_logger_backtrace,
    set_logger_level,
)
from .image import Image
from .polygon import Box, Polygon
from .render import Frame, TruthRow, render, sequence_seed
from .scene import Scene, SceneObject

__version__ = "0.1.0"

#: How libsypolygon.so.0 was found: the path or name it was loaded from.
library_path = _capi.library_path

__all__ = [
    "Box",
    "Error",
    "FIELD_PALETTE",
    "Format",
    "Frame",
    "IMAGE_COPY_FLAGS",
    "IMAGE_CREATE_FLAGS",
    "IMAGE_FORMAT_FIELD",
    "IMAGE_FORMAT_LUMA",
    "IMAGE_FORMAT_RGB",
    "IMAGE_FORMAT_YC",
    "Image",
    "OX_CREATE_BLOCK_WORDS",
    "OX_LOGIC_CLEAR",
    "Polygon",
    "SCENE_OBJ_PROP_MOTION",
    "SCENE_OBJ_PROP_OUTLINE",
    "SCENE_PROP_FRACTION_BITS",
    "Scene",
    "SceneObject",
    "TruthRow",
    "color_pixel_field2rgb",
    "color_pixel_rgb2yc",
    "color_pixel_yc2rgb",
    "creation_block",
    "evaluate",
    "get_logger_backtrace",
    "get_logger_level",
    "library_path",
    "noise_get_rand",
    "noise_get_randn",
    "render",
    "saver_create_temp_dir",
    "saver_strip_extension",
    "seed",
    "sequence_seed",
    "set_logger_backtrace",
    "set_logger_level",
]
