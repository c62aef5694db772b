// The polygon record: constructors, copy, destruction and properties.
#include "sy_polygon.h"

#include <cmath>
#include <cstring>
#include <new>

#include "sy_export_p.h"
#include "sy_polygon_p.h"

namespace {

// The ring of the circle constructor: 37 steps, of which the last always
// lands back on the first vertex.
constexpr int kCircleSteps = 37;

// A record holding its own copy of count vertices, with the values every new
// polygon starts with. Null when memory runs out; nothing is left allocated.
sy_polygon *make_polygon(const sy_point *vertices, int32_t count) noexcept {
    auto *polygon = new (std::nothrow) sy_polygon;
    if (polygon == nullptr) {
        return nullptr;
    }
    auto *copy = new (std::nothrow) sy_point[static_cast<size_t>(count)];
    if (copy == nullptr) {
        delete polygon;
        return nullptr;
    }
    std::memcpy(copy, vertices, static_cast<size_t>(count) * sizeof(sy_point));
    polygon->id = 0;
    polygon->vertices = copy;
    polygon->count = count;
    polygon->speed_dx = 0;
    polygon->speed_dy = 0;
    polygon->visible = true;
    polygon->color[0] = 0.0f;
    polygon->color[1] = 0.0f;
    polygon->color[2] = 0.0f;
    polygon->noise = 0.0f;
    polygon->edge_smooth = 0.0f;
    return polygon;
}

// Constructors compute coordinates in 32 bits and keep the low 16 bits, so a
// corner past 32767 wraps to the negative end of the range.
int16_t wrap16(int32_t v) noexcept {
    return static_cast<int16_t>(v);
}

// NaN and everything up to (and including) -0.0 become 0; the comparison is
// written so that NaN fails it.
float clamp_unit(float v) noexcept {
    if (!(v > 0.0f)) {
        return 0.0f;
    }
    if (v < 1.0f) {
        return v;
    }
    return 1.0f;
}

} // namespace

SY_EXPORT sy_polygon *sy_polygon_create(const sy_point *vertices, int32_t count) noexcept {
    // A null array with a positive count is the caller's error; refusing it
    // is cheaper than reading through a null pointer.
    if (count <= 0 || vertices == nullptr) {
        return nullptr;
    }
    return make_polygon(vertices, count);
}

SY_EXPORT sy_polygon *sy_polygon_create_as_rect(int16_t x, int16_t y, int16_t width, int16_t height) noexcept {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const int16_t right = wrap16(int32_t{x} + width);
    const int16_t bottom = wrap16(int32_t{y} + height);
    const sy_point corners[4] = {{x, y}, {right, y}, {right, bottom}, {x, bottom}};
    return make_polygon(corners, 4);
}

SY_EXPORT sy_polygon *sy_polygon_create_as_circle(int16_t x, int16_t y, int16_t radius) noexcept {
    if (radius <= 0) {
        return nullptr;
    }
    const int32_t r = radius;
    const int32_t cx = wrap16(int32_t{x} + r);
    const int32_t cy = wrap16(int32_t{y} + r);

    sy_point ring[kCircleSteps];
    int32_t count = 0;
    for (int i = 0; i < kCircleSteps; ++i) {
        double c = 1.0;
        double s = 0.0;
        if (i > 0) {
            // 6.2832 rather than 2*pi, and the angle passes through single
            // precision: the ring's pixels depend on both.
            const double angle = static_cast<double>(static_cast<float>(static_cast<double>(i) * 6.2832 / 36.0));
            c = std::cos(angle);
            s = std::sin(angle);
        }
        // |r * c| <= 32767, so the rounded value fits int32 exactly.
        const auto ox = static_cast<int32_t>(std::round(static_cast<double>(r) * c));
        const auto oy = static_cast<int32_t>(std::round(static_cast<double>(r) * s));
        const sy_point point = {wrap16(cx + ox), wrap16(cy + oy)};
        if (count > 0) {
            const sy_point &first = ring[0];
            const sy_point &last = ring[count - 1];
            if ((point.x == first.x && point.y == first.y) || (point.x == last.x && point.y == last.y)) {
                continue;
            }
        }
        ring[count++] = point;
    }
    return make_polygon(ring, count);
}

SY_EXPORT sy_polygon *sy_polygon_copy(const sy_polygon *polygon) noexcept {
    if (polygon == nullptr) {
        return nullptr;
    }
    sy_polygon *copy = make_polygon(polygon->vertices, polygon->count);
    if (copy == nullptr) {
        return nullptr;
    }
    copy->id = polygon->id;
    copy->speed_dx = polygon->speed_dx;
    copy->speed_dy = polygon->speed_dy;
    copy->visible = polygon->visible;
    copy->color[0] = polygon->color[0];
    copy->color[1] = polygon->color[1];
    copy->color[2] = polygon->color[2];
    copy->noise = polygon->noise;
    copy->edge_smooth = polygon->edge_smooth;
    return copy;
}

SY_EXPORT void sy_polygon_delete(sy_polygon *polygon) noexcept {
    if (polygon == nullptr) {
        return;
    }
    delete[] polygon->vertices;
    delete polygon;
}

SY_EXPORT int32_t sy_polygon_get_id(const sy_polygon *polygon) noexcept {
    return polygon != nullptr ? polygon->id : 0;
}

SY_EXPORT void sy_polygon_set_id(sy_polygon *polygon, int32_t id) noexcept {
    if (polygon != nullptr) {
        polygon->id = id;
    }
}

SY_EXPORT void sy_polygon_get_speed(const sy_polygon *polygon, int16_t *dx, int16_t *dy) noexcept {
    // Null out-parameters are skipped rather than written through.
    const int16_t sx = polygon != nullptr ? polygon->speed_dx : int16_t{0};
    const int16_t sy = polygon != nullptr ? polygon->speed_dy : int16_t{0};
    if (dx != nullptr) {
        *dx = sx;
    }
    if (dy != nullptr) {
        *dy = sy;
    }
}

SY_EXPORT void sy_polygon_set_speed(sy_polygon *polygon, int16_t dx, int16_t dy) noexcept {
    if (polygon != nullptr) {
        polygon->speed_dx = dx;
        polygon->speed_dy = dy;
    }
}

SY_EXPORT bool sy_polygon_get_visible(const sy_polygon *polygon) noexcept {
    return polygon != nullptr && polygon->visible;
}

SY_EXPORT void sy_polygon_set_visible(sy_polygon *polygon, bool visible) noexcept {
    if (polygon != nullptr) {
        polygon->visible = visible;
    }
}

SY_EXPORT const float *sy_polygon_get_color(const sy_polygon *polygon) noexcept {
    return polygon != nullptr ? polygon->color : nullptr;
}

SY_EXPORT void sy_polygon_set_color(sy_polygon *polygon, float y, float cb, float cr) noexcept {
    if (polygon != nullptr) {
        polygon->color[0] = clamp_unit(y);
        polygon->color[1] = clamp_unit(cb);
        polygon->color[2] = clamp_unit(cr);
    }
}

SY_EXPORT void sy_polygon_set_color_all(sy_polygon *polygon, float value) noexcept {
    sy_polygon_set_color(polygon, value, value, value);
}

SY_EXPORT float sy_polygon_get_noise(const sy_polygon *polygon) noexcept {
    return polygon != nullptr ? polygon->noise : 0.0f;
}

SY_EXPORT void sy_polygon_set_noise(sy_polygon *polygon, float noise) noexcept {
    if (polygon != nullptr) {
        polygon->noise = noise;
    }
}

SY_EXPORT float sy_polygon_get_edge_smooth(const sy_polygon *polygon) noexcept {
    return polygon != nullptr ? polygon->edge_smooth : 0.0f;
}

SY_EXPORT void sy_polygon_set_edge_smooth(sy_polygon *polygon, float edge_smooth) noexcept {
    if (polygon != nullptr) {
        polygon->edge_smooth = edge_smooth;
    }
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_polygon_create);
SY_EXPORT_ALIAS(sy_polygon_create_as_rect);
SY_EXPORT_ALIAS(sy_polygon_delete);
SY_EXPORT_ALIAS(sy_polygon_get_id);
SY_EXPORT_ALIAS(sy_polygon_set_color);
SY_EXPORT_ALIAS(sy_polygon_set_id);
