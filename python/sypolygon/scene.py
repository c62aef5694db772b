"""Scenes of the scene library, built through scene/scene_build.h and read
through platform/scene.h: what the scene overlay (Image.scene_to_disk) draws."""

import collections
import ctypes

from . import _args
from ._capi import c_void_p, scene_lib, sy_point
from ._owned import Wrapper
from .constants import SCENE_OBJ_PROP_MOTION, SCENE_OBJ_PROP_OUTLINE, SCENE_PROP_FRACTION_BITS
from .errors import Error
from .polygon import points_array

#: One object of a scene as read back: its identity, its outline as a tuple
#: of (x, y) in scene coordinates, and its motion vector (x, y).
SceneObject = collections.namedtuple("SceneObject", "id outline motion")



class Scene(Wrapper):
    """Objects with an identity, an outline and a motion vector, in
    fixed-point scene coordinates: 1 << fraction_bits stands for 1.0, the
    image spans -1.0..+1.0 on both axes, y grows upwards."""

    __slots__ = ()
    _what = "scene"

    def __init__(self, fraction_bits):
        super().__init__()
        fraction_bits = _args.integer(fraction_bits, "fraction_bits", _args.INT32)
        if not 0 <= fraction_bits <= 31:
            raise ValueError(f"fraction_bits must lie in 0..31 (0..14 to reach +-1.0), got {fraction_bits}")
        pointer = scene_lib.scene_create(fraction_bits)
        if not pointer:
            raise Error("the scene library could not make a scene")
        self._own(pointer, scene_lib.scene_delete)

    def add_object(self, id, outline, motion=(0, 0)):
        """Appends an object; the outline, (x, y) pairs in scene coordinates,
        is copied and may be empty. Objects are visited in the order added."""
        owned = self._use()
        id = _args.integer(id, "id", _args.INT32)
        points = points_array(outline, "outline")
        mx, my = _args.pair(motion, "motion", _args.INT32)
        if scene_lib.scene_add_object(owned, id, points if len(points) else None, len(points), mx, my) != 0:
            raise Error("the scene library could not add the object")

    @property
    def fraction_bits(self):
        value = c_void_p()
        scene_lib.scene_get_prop(self._use(), SCENE_PROP_FRACTION_BITS, ctypes.byref(value))
        if not value:
            raise Error("the scene gave no fraction-bit count")
        return ctypes.c_int32.from_address(value.value).value

    def objects(self):
        """The objects in the scene library's order, as SceneObject tuples
        (copies: they stay valid after the scene is closed)."""
        owned = self._use()
        found = []
        current = scene_lib.scene_next_object(owned, None)
        while current:
            value = c_void_p()
            count = scene_lib.scene_get_obj_prop(current, SCENE_OBJ_PROP_OUTLINE, ctypes.byref(value))
            outline = ()
            if count > 0 and value:
                points = (sy_point * count).from_address(value.value)
                outline = tuple((p.x, p.y) for p in points)
            value = c_void_p()
            scene_lib.scene_get_obj_prop(current, SCENE_OBJ_PROP_MOTION, ctypes.byref(value))
            motion = tuple((ctypes.c_int32 * 2).from_address(value.value)) if value else (0, 0)
            found.append(SceneObject(scene_lib.scene_get_object_id(current), outline, motion))
            current = scene_lib.scene_next_object(owned, current)
        return found

    def __len__(self):
        return len(self.objects())

    def __repr__(self):
        if self.closed:
            return "<Scene closed>"
        return f"<Scene fraction_bits={self.fraction_bits} objects={len(self)}>"
