// Scene outlines as pixel polygons: scene coordinates are fixed-point
// numbers with s fraction bits spanning -1..+1 across the image, y up; pixel
// coordinates run 0..W-1 and 0..H-1, row 0 at the top.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/fixmath.h"
#include "sy_export_p.h"
#include "sy_polygon.h"

namespace {

// One pixel coordinate from the scaled scene coordinate: one fused
// multiply-add (half + half * u, or half - half * v), then kept on the image.
// The clamps are written so that a NaN fails the first test and lands on 0.
// For an empty or negative size the upper limit is negative and wins; it is
// at least -2^31 and at most 2^31 as a float, so the conversion to 64 bits is
// always in range, and the 16-bit store wraps as every constructor does.
int16_t to_pixel(float scaled, float half, float limit, bool flip) noexcept {
    float p = flip ? std::fmaf(-half, scaled, half) : std::fmaf(half, scaled, half);
    if (!(p > 0.0f)) {
        p = 0.0f;
    }
    if (!(p < limit)) {
        p = limit;
    }
    return static_cast<int16_t>(static_cast<int64_t>(p));
}

} // namespace

SY_EXPORT sy_polygon *sy_polygon_from_scene_points(const sy_point *points, int32_t count, int32_t fraction_bits,
                                                   int32_t width, int32_t height) noexcept {
    if (count <= 0 || points == nullptr) {
        return nullptr;
    }
    // The table has 32 entries; a count outside 0..31 (even a negative one)
    // is taken modulo 32 as a non-negative index.
    const float k = fx_xtof_tab[static_cast<uint32_t>(fraction_bits) & 31u];
    const float half_width = static_cast<float>(width * 0.5);
    const float half_height = static_cast<float>(height * 0.5);
    // In 64 bits: W - 1 overflows 32 bits for the smallest width.
    const float max_x = static_cast<float>(int64_t{width} - 1);
    const float max_y = static_cast<float>(int64_t{height} - 1);

    sy_point *pixels = static_cast<sy_point *>(std::malloc(static_cast<std::size_t>(count) * sizeof(sy_point)));
    if (pixels == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        const float u = static_cast<float>(points[i].x) * k;
        const float v = static_cast<float>(points[i].y) * k;
        pixels[i].x = to_pixel(u, half_width, max_x, false);
        pixels[i].y = to_pixel(v, half_height, max_y, true);
    }
    sy_polygon *polygon = sy_polygon_create(pixels, count);
    std::free(pixels);
    return polygon;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_polygon_from_scene_points);
