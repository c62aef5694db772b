// Internal: the routines the two renderers are built from. Hidden from the
// shared object (SY_HIDDEN); declared here so the internal test build can
// reach them through the static archive.
#pragma once

#include <cstdint>

#include "platform/vision.h"
#include "sy_export_p.h"
#include "sy_polygon_p.h"
#include "sy_types.h"

namespace sy::render {

// The guards both renderers open with, in this order: a null polygon or
// image, or an invisible polygon, draws nothing and gives 0 before the image
// is asked anything; an image without pixels gives 0 once its width and
// height are known; a polygon without vertices gives 1. True when the draw
// goes on, with the image's size; otherwise result holds what to return.
inline bool may_draw(const sy_polygon *polygon, ox_image *image, int32_t &width, int32_t &height,
                     int &result) noexcept {
    if (polygon == nullptr || image == nullptr || !polygon->visible) {
        result = 0;
        return false;
    }
    width = ox_image_get_width(image);
    height = ox_image_get_height(image);
    if (width <= 0 || height <= 0) {
        result = 0;
        return false;
    }
    if (polygon->count <= 0 || polygon->vertices == nullptr) {
        result = 1;
        return false;
    }
    return true;
}

// The value v pulled toward the background b by the cube of the pixel's
// normalised distance from the box's centre, scaled by the edge softness, and
// kept between v and b. The box is the polygon's whole box, not its part
// inside the image.
SY_HIDDEN float edge_blend(const sy_box &box, int32_t column, int32_t row, float value, float background,
                           float edge_smooth) noexcept;

// One edge (x0, y0) -> (x1, y1) of an outline on one plane: the 8-connected
// chain from the rasteriser, walked from the start pixel, painting only the
// pixels inside the image, each with its own noise sample.
SY_HIDDEN void draw_contour_segment(ox_image *image, int32_t plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                    float component, float noise) noexcept;

// A full-scale float as the image library's Q16 value: v * 65536 rounded half
// away from zero in single precision, then truncated toward zero. Converting
// a NaN or an out-of-range float to an integer is undefined, so those are
// mapped explicitly: NaN to 0, anything beyond int32 to its nearest end. The
// renderers only ever pass values in [0, 1], where this is the plain rounding.
inline int32_t q16_from_unit(float v) noexcept {
    const float scaled = v * 65536.0f;
    const float rounded = v > 0.0f ? scaled + 0.5f : scaled - 0.5f;
    if (rounded < 2147483648.0f && rounded >= -2147483648.0f) [[likely]] {
        return static_cast<int32_t>(rounded);
    }
    if (rounded > 0.0f) {
        return INT32_MAX;
    }
    if (rounded < 0.0f) {
        return INT32_MIN;
    }
    return 0; // NaN
}

} // namespace sy::render
