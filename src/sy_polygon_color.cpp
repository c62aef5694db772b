// The colour a polygon's identity stands for, so that one object keeps one
// colour across frames and overlays.
#include <cstdint>

#include "sy_color.h"
#include "sy_export_p.h"
#include "sy_polygon.h"

SY_EXPORT void sy_polygon_set_color_using_id(sy_polygon *polygon) noexcept {
    if (polygon == nullptr) {
        return;
    }
    // The remainder keeps the identity's sign (-1 % 255 is -1); its low 8
    // bits as unsigned pick the label, so -1 gives 255 and -254 gives 2.
    // INT32_MIN % 255 is representable (-128), so no identity is undefined.
    const int32_t remainder = sy_polygon_get_id(polygon) % 255;
    const auto label = static_cast<uint8_t>(remainder);
    if (label == 0) {
        sy_polygon_set_color(polygon, 0.0f, 0.78f, 0.55f);
        return;
    }
    uint8_t r = 0, g = 0, b = 0;
    sy_color_pixel_field2rgb(label, &r, &g, &b);
    uint8_t y = 0, cb = 0, cr = 0;
    sy_color_pixel_rgb2yc(&y, &cb, &cr, r, g, b);
    const float luma = static_cast<float>(y) / 255.0f;
    if (label == 2) {
        // Label 2 alone is given the saturated blue difference outright.
        sy_polygon_set_color(polygon, luma, 1.0f, 0.0f);
        return;
    }
    sy_polygon_set_color(polygon, luma, static_cast<float>(cb) / 255.0f, static_cast<float>(cr) / 255.0f);
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_polygon_set_color_using_id);
