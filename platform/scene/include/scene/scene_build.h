/* Building in-memory scenes for libscene: what a user needs to make the
 * scenes that the read calls of platform/scene.h walk. */
#ifndef SY_PLATFORM_SCENE_BUILD_H
#define SY_PLATFORM_SCENE_BUILD_H

#include <stdint.h>

#include "platform/platform_api.h"
#include "platform/platform_types.h"
#include "platform/scene.h"

#pragma GCC visibility push(default)
PLATFORM_BEGIN_DECLS

/* A new empty scene whose coordinates carry fraction_bits fraction bits
 * (0 to 31; only 0 to 14 leave room for +-1.0 in a 16-bit coordinate).
 * Null for a count outside 0 to 31 or when memory runs out. */
scene *scene_create(int32_t fraction_bits) PLATFORM_NOEXCEPT;

/* Appends an object; objects are visited in the order they were added.
 * The outline (count points, scene coordinates) is copied; a count of 0 makes
 * an object without outline, and outline may then be null. Identities need
 * not be unique. Returns 0, or -1 for a null scene, a negative count, a null
 * outline with a positive count, or a lack of memory; the scene is then
 * unchanged. */
int32_t scene_add_object(scene *s, int32_t id, const sy_point *outline, int32_t count, int32_t motion_x,
                         int32_t motion_y) PLATFORM_NOEXCEPT;

/* Releases the scene and every object in it; null is accepted. Pointers handed
 * out by the read calls die with it. */
void scene_delete(scene *s) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS
#pragma GCC visibility pop

#endif /* SY_PLATFORM_SCENE_BUILD_H */
