#include "generator/frames/scene_coordinates.h"

#include <algorithm>
#include <span>
#include <stdexcept>

namespace syr {
namespace {

// Halves away from zero; den > 0.
int32_t div_round(int64_t num, int64_t den) {
    const int64_t q = (num >= 0 ? num + den / 2 : num - den / 2) / den;
    return static_cast<int32_t>(q);
}

int16_t clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// floor and ceiling of num / den for den > 0.
int64_t floor_div(int64_t num, int64_t den) {
    return num >= 0 ? num / den : -((-num + den - 1) / den);
}
int64_t ceil_div(int64_t num, int64_t den) {
    return -floor_div(-num, den);
}

// Scene units across the whole image: -1..+1 is two.
constexpr int64_t scene_span = int64_t{2} << scene_fraction_bits;

} // namespace

sy_point to_scene(int32_t x, int32_t y, int32_t width, int32_t height) {
    // x = (2 px - W) / W and y = (H - 2 py) / H, with s fraction bits. The
    // conversion back truncates, so x is rounded up and y down: the point
    // comes back at or just past the pixel, never before it.
    const int64_t one = int64_t{1} << scene_fraction_bits;
    const int64_t sx = ceil_div((2 * static_cast<int64_t>(x) - width) * one, width);
    const int64_t sy = floor_div((static_cast<int64_t>(height) - 2 * static_cast<int64_t>(y)) * one, height);
    return {clamp16(sx), clamp16(sy)};
}

sy_point from_scene(sy_point scene, int32_t width, int32_t height) {
    // A one-point polygon: its box's corner is the converted point.
    const sy::polygon point = sy::polygon::from_scene_points(std::span(&scene, 1), scene_fraction_bits, width, height);
    if (!point) {
        throw std::runtime_error("out of memory");
    }
    const sy_box box = point.get_box();
    return {static_cast<int16_t>(box.x), static_cast<int16_t>(box.y)};
}

void motion_to_scene(int32_t dx, int32_t dy, int32_t width, int32_t height, int32_t &mx, int32_t &my) {
    mx = div_round(dx * scene_span, width);
    my = -div_round(dy * scene_span, height);
}

void motion_from_scene(int32_t mx, int32_t my, int32_t width, int32_t height, int32_t &dx, int32_t &dy) {
    dx = div_round(static_cast<int64_t>(mx) * width, scene_span);
    dy = -div_round(static_cast<int64_t>(my) * height, scene_span);
}

} // namespace syr
