/**
 * @file sy_types.h
 * @brief Types shared by every family of libsypolygon.
 */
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

/**
 * A bounding box. width and height are maximum minus minimum, so the box
 * covers columns x..x+width and rows y..y+height, both ends included.
 */
typedef struct sy_box {
    int32_t x;      /**< smallest column */
    int32_t y;      /**< smallest row */
    int32_t width;  /**< largest minus smallest column */
    int32_t height; /**< largest minus smallest row */
} sy_box;

/** The polygon record; opaque to callers (see sy_polygon.h). */
typedef struct sy_polygon sy_polygon;

/* Handles of the sibling image and scene libraries. Their headers declare
 * the same names; the guards keep a C99 translation unit that includes both
 * free of a repeated typedef. */
#ifndef OX_IMAGE_TYPEDEF
#define OX_IMAGE_TYPEDEF
/** An image of the sibling image library; its functions own and release it. */
typedef struct ox_image ox_image;
#endif
#ifndef SCENE_TYPEDEF
#define SCENE_TYPEDEF
/** A scene of the sibling scene library, read by sy_saver_scene_to_disk(). */
typedef struct scene scene;
#endif

#ifdef __cplusplus
}
#endif

#endif /* SY_TYPES_H */
