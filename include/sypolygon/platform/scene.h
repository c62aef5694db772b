/* The scene library (libscene): objects with an identity, an outline and a
 * motion vector, in fixed-point scene coordinates. */
#ifndef SY_PLATFORM_SCENE_H
#define SY_PLATFORM_SCENE_H

#include <stdint.h>

#include "platform_api.h"
#include "platform_types.h"

#pragma GCC visibility push(default)
PLATFORM_BEGIN_DECLS

typedef struct scene_object scene_object;

enum {
    SCENE_PROP_FRACTION_BITS = 13, /* int32_t: fraction bits s of the coordinates */
    SCENE_OBJ_PROP_OUTLINE = 6,    /* packed sy_point run; the call returns the count */
    SCENE_OBJ_PROP_MOTION = 7      /* two int32_t: x, then y */
};

int32_t scene_get_prop(const scene *scene, int32_t property, const void **value) PLATFORM_NOEXCEPT;
/* The next object after previous (null to start), null after the last. */
const scene_object *scene_next_object(const scene *scene, const scene_object *previous) PLATFORM_NOEXCEPT;
int32_t scene_get_obj_prop(const scene_object *object, int32_t property, const void **value) PLATFORM_NOEXCEPT;
int32_t scene_get_object_id(const scene_object *object) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS
#pragma GCC visibility pop

#endif /* SY_PLATFORM_SCENE_H */
