/**
 * @file sy_types.h
 * @brief Types shared by every family of libsypolygon.
 *
 * Calls inside the library bind to the library's own functions. Where one
 * libsypolygon function uses another (for instance the renderers
 * sy_noise_get_rand(), sy_saver_to_disk() the colour conversions,
 * sy_saver_scene_to_disk() the polygon functions, sy_polygon_draw_contour()
 * and sy_saver_to_disk()), that call goes straight to the library's
 * definition. A program that defines an sy_ function itself, or interposes
 * one with LD_PRELOAD, replaces it for its own calls only; the library's
 * internal calls are not redirected and do not pass through the replacement.
 * Calls to the sibling libraries (ox_, gm_, lumo_, scene_, logger_ names)
 * and to the C library (random() among them) are bound by the dynamic linker
 * as usual.
 */
#ifndef SY_TYPES_H
#define SY_TYPES_H

#include <stdbool.h>
#include <stdint.h>

#include "platform/platform_types.h"

#ifdef __cplusplus
#define SY_NOEXCEPT noexcept
extern "C" {
#else
#define SY_NOEXCEPT
#endif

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

#ifdef __cplusplus
}
#endif

#endif /* SY_TYPES_H */
