"""Named values of the C API."""

import enum


class Format(enum.IntEnum):
    """Image format codes of the image library."""

    LUMA = 7  #: one luma plane, plane 0
    FIELD = 8  #: 8-bit labels in plane 1
    YC = 9  #: Y, Cb, Cr in planes 0, 1, 2
    RGB = 10  #: R, G, B in planes 0, 1, 2


IMAGE_FORMAT_LUMA = Format.LUMA
IMAGE_FORMAT_FIELD = Format.FIELD
IMAGE_FORMAT_YC = Format.YC
IMAGE_FORMAT_RGB = Format.RGB

#: The flags argument of ox_image_create: every image is made with 5, as the
#: library makes its own.
IMAGE_CREATE_FLAGS = 5
#: The flags argument of ox_image_copy for an independent copy.
IMAGE_COPY_FLAGS = 256
#: Words of the creation block that ox_image_create takes.
OX_CREATE_BLOCK_WORDS = 30
#: ox_logic_single's operation that clears a plane.
OX_LOGIC_CLEAR = 16

#: Scene property: the fraction bits of the scene's coordinates.
SCENE_PROP_FRACTION_BITS = 13
#: Object property: the outline, a run of points.
SCENE_OBJ_PROP_OUTLINE = 6
#: Object property: the motion vector, two int32 values.
SCENE_OBJ_PROP_MOTION = 7

# The planes each format has: luma has plane 0, field planes 0 and 1 (the
# labels in 1), the three-plane formats 0, 1 and 2.
PLANES = {Format.LUMA: 1, Format.FIELD: 2, Format.YC: 3, Format.RGB: 3}


def creation_block(lod):
    """The creation block of ox_image_create for a level of detail: word 0
    the level, words 3 to 5 the value 5, words 6 to 8 the value -1, the rest 0."""
    block = [0] * OX_CREATE_BLOCK_WORDS
    block[0] = lod
    block[3:6] = [5, 5, 5]
    block[6:9] = [-1, -1, -1]
    return block
