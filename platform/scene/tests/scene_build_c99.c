/* scene_build.h and scene.h from plain C99: build a scene, walk it, read it
 * back. Returns 0 when everything reads back as it was built. */
#include <stddef.h>

#include "scene/scene_build.h"

int scene_c99_round_trip(void);

int scene_c99_round_trip(void) {
    const sy_point outline[3] = {{0, 0}, {128, 0}, {0, -128}};
    const void *value = NULL;
    const scene_object *o;
    const int32_t *motion;
    const sy_point *points;
    int failures = 0;
    scene *s = scene_create(7);
    if (s == NULL)
        return 1;
    failures += scene_add_object(s, 42, outline, 3, -5, 9) != 0;
    failures += scene_get_prop(s, SCENE_PROP_FRACTION_BITS, &value) != 0 || *(const int32_t *)value != 7;
    o = scene_next_object(s, NULL);
    failures += o == NULL || scene_get_object_id(o) != 42;
    failures += scene_get_obj_prop(o, SCENE_OBJ_PROP_OUTLINE, &value) != 3;
    points = (const sy_point *)value;
    failures += points == NULL || points[1].x != 128 || points[2].y != -128;
    failures += scene_get_obj_prop(o, SCENE_OBJ_PROP_MOTION, &value) != 0;
    motion = (const int32_t *)value;
    failures += motion == NULL || motion[0] != -5 || motion[1] != 9;
    failures += scene_next_object(s, o) != NULL;
    scene_delete(s);
    return failures;
}
