// Plain scenario objects for the core's tests: white luma, no noise, no
// softness, no motion, so that an object's painted pixels are exactly the
// ones that read 255.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "generator/scene/scenario.h"

namespace sytest {

inline syr::Object object(syr::Shape shape, int32_t x, int32_t y) {
    syr::Object o;
    o.shape = shape;
    o.x = x;
    o.y = y;
    o.color[0] = 1.0f;
    return o;
}
inline syr::Object rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    syr::Object o = object(syr::Shape::rect, x, y);
    o.width = w;
    o.height = h;
    return o;
}
inline syr::Object circle(int32_t x, int32_t y, int32_t r) {
    syr::Object o = object(syr::Shape::circle, x, y);
    o.radius = r;
    return o;
}
inline syr::Object ring(int32_t x, int32_t y, std::vector<sy_point> vertices) {
    syr::Object o = object(syr::Shape::polygon, x, y);
    o.vertices = std::move(vertices);
    return o;
}

// A motion at a constant speed, turning at the borders.
inline syr::SpeedMotion speed(int32_t sx, int32_t sy) {
    syr::SpeedMotion m;
    m.speed_x = sx;
    m.speed_y = sy;
    return m;
}

// Luma frames of these objects on a black background without noise or
// texture.
inline syr::Scenario plain_scene(int32_t width, int32_t height, int32_t frames, std::vector<syr::Object> objects) {
    syr::Scenario s;
    s.width = width;
    s.height = height;
    s.frames = frames;
    s.format = syr::Format::luma;
    s.background.color[0] = 0.0f;
    s.background.noise = 0.0f;
    s.background.tile = 0;
    s.objects = std::move(objects);
    return s;
}

// Crosses itself in the middle: its signed area cancels, its pixels do not.
inline const std::vector<sy_point> bow_tie = {{0, 0}, {30, 20}, {30, 0}, {0, 20}};

} // namespace sytest
