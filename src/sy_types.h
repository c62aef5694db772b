/* Types shared by every family of libsypolygon. */
#ifndef SY_TYPES_H
#define SY_TYPES_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
#define SY_NOEXCEPT noexcept
extern "C" {
#else
#define SY_NOEXCEPT
#endif

/* One vertex: column then row, row 0 at the top. Arrays of points are
 * contiguous, in exactly the layout the geometry library takes, so the
 * library hands its vertex arrays over as they are. The same record also
 * carries an offset (dx, dy) and a single query point. */
typedef struct sy_point {
    int16_t x;
    int16_t y;
} sy_point;

/* A bounding box. width and height are maximum minus minimum, so the box
 * covers columns x..x+width and rows y..y+height, both ends included. */
typedef struct sy_box {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
} sy_box;

/* The polygon record; opaque to callers. */
typedef struct sy_polygon sy_polygon;

/* Handles of the sibling image and scene libraries. Their headers declare
 * the same names; the guards keep a C99 translation unit that includes both
 * free of a repeated typedef. */
#ifndef OX_IMAGE_TYPEDEF
#define OX_IMAGE_TYPEDEF
typedef struct ox_image ox_image;
#endif
#ifndef SCENE_TYPEDEF
#define SCENE_TYPEDEF
typedef struct scene scene;
#endif

#ifdef __cplusplus
}
#endif

#endif /* SY_TYPES_H */
