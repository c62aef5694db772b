/**
 * @file sy_types.h
 * @brief Types shared by every family of libsypolygon.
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
