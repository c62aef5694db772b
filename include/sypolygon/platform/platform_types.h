/**
 * @file platform_types.h
 * @brief The types the sibling libraries and libsypolygon share: the point
 * that every geometry call takes, and the handles of images and scenes.
 *
 * They are declared once, here at the bottom layer, so that no sibling
 * declaration reaches up into the product's headers and no typedef is
 * repeated where a translation unit includes both.
 */
#ifndef SY_PLATFORM_TYPES_H
#define SY_PLATFORM_TYPES_H

#include <stdint.h>

/**
 * One vertex: column then row, row 0 at the top. Arrays of points are
 * contiguous, in exactly the layout the geometry library takes, so the
 * library hands its vertex arrays over as they are. The same record also
 * carries an offset (dx, dy) and a single query point.
 */
typedef struct sy_point {
    int16_t x; /**< column */
    int16_t y; /**< row */
} sy_point;

/** An image of the sibling image library; its functions own and release it. */
typedef struct ox_image ox_image;

/** A scene of the sibling scene library, read by sy_saver_scene_to_disk(). */
/* The C handle is the scene library's own; the C++ layer's owning sy::scene
 * shares its name on purpose. */
typedef struct scene scene; // NOLINT(bugprone-forward-declaration-namespace)

#endif /* SY_PLATFORM_TYPES_H */
