// The built-in and the random scenario, and the checks every scenario passes.
#include "generator/scene/scenario.h"

#include "generator/scene/camera.h"
#include "generator/scene/motion.h"
#include "generator/scene/shapes.h"
#include "scene/fields.h"
#include "scene/motion_fields.h"
#include "scene/shape_table.h"
#include "scene/timeline_fields.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <variant>

namespace syr {
namespace {

using fields::check_range;
using fields::check_unit;
using fields::fail;

// A value scaled by num / den, kept at least `least` in magnitude when it was
// not zero (a small picture keeps its objects and their motion).
int32_t stretch(int32_t value, int32_t num, int32_t den, int32_t least) {
    const int64_t scaled = static_cast<int64_t>(value) * num / den;
    if (value != 0 && std::llabs(scaled) < least) {
        return value < 0 ? -least : least;
    }
    return static_cast<int32_t>(scaled);
}

Object make(Shape shape, int32_t x, int32_t y, float cy, float cb, float cr, float noise, float edge, int32_t sx,
            int32_t sy) {
    Object o;
    o.shape = shape;
    o.x = x;
    o.y = y;
    o.color[0] = cy;
    o.color[1] = cb;
    o.color[2] = cr;
    o.noise = noise;
    o.edge_smooth = edge;
    SpeedMotion m;
    m.speed_x = sx;
    m.speed_y = sy;
    o.motion = m;
    return o;
}

// A uniform choice in 0..n-1 from the C library's random() stream; the modulo
// bias does not matter here, the reproducibility does.
int32_t pick(int32_t n) {
    return n <= 1 ? 0 : static_cast<int32_t>(random() % n);
}

// The coordinates that an object can reach on one axis in any frame, from
// its start p, its largest extent e, its speed s and the image's side n.
// The sequence reverses a speed only where the next step would pass a
// border: moving forward, the top-left corner ends at most at n - 1 - e, or
// below 2s after turning at the near border; moving back, at least at 0, or
// above n - 1 - e - 2s after turning at the far border. So the corner stays
// within [min(p, 0, n - e - 2s), max(p, n - 1, 2s - 1)], and the object
// within e beyond that.
void reach(int64_t p, int64_t e, int64_t s, int64_t n, int64_t &lo, int64_t &hi) {
    lo = std::min({p, int64_t{0}, n - e - 2 * s});
    hi = std::max({p, n - 1, 2 * s - 1}) + e;
}

// Refuses an object whose drawing would leave the 16-bit coordinates, or
// outgrow what the ground truth can count, in any frame.
void check_reach(const Scenario &s, const Object &o, const std::string &at, const CameraSpan &camera) {
    const int32_t most = o.scale_period > 0 ? std::min(s.frames - 1, o.scale_period / 2) : s.frames - 1;
    const float largest = std::max(1.0f, scale_at(o, most));
    // The library's fixed-point factor and its rounding of a scaled
    // coordinate (halves away from zero), about the shape's top-left corner.
    const auto q = static_cast<int64_t>(largest * 65536.0f + 0.5f); // NOLINT(bugprone-incorrect-roundings)
    int64_t ex = 0;
    int64_t ey = 0;
    shape_extent(o, ex, ey);
    ex = std::max(ex, (ex * q + 32768) >> 16);
    ey = std::max(ey, (ey * q + 32768) >> 16);
    const std::string field = at + (o.scale_rate != 0.0f ? "scale_rate" : "position");
    if (ex > max_extent || ey > max_extent) {
        fail(field, "the object would grow to more than " + std::to_string(max_extent) + " pixels across");
    }
    if (!motion::steady(o)) {
        // It is placed only while its corner lies within 16384 pixels of
        // the origin (motion::shown), wherever its motion takes it.
        if (ex > 16384 || ey > 16384) {
            fail(at + (o.scale_rate != 0.0f ? "scale_rate" : std::string(shape_record(o.shape).fields[0])),
                 "only an object that moves at its speed from the first frame to the last, turning at the "
                 "borders, may be more than 16384 pixels across");
        }
        return;
    }
    int64_t lo_x = 0, hi_x = 0, lo_y = 0, hi_y = 0;
    const auto &m = std::get<SpeedMotion>(o.motion);
    reach(o.x, ex, std::llabs(m.speed_x), s.width, lo_x, hi_x);
    reach(o.y, ey, std::llabs(m.speed_y), s.height, lo_y, hi_y);
    // Drawn in the image, the object is moved by the camera's offset.
    lo_x -= camera.max_dx;
    hi_x -= camera.min_dx;
    lo_y -= camera.max_dy;
    hi_y -= camera.min_dy;
    if (std::min(lo_x, lo_y) < INT16_MIN || std::max(hi_x, hi_y) > INT16_MAX) {
        fail(field, "the object would leave the 16-bit coordinates (-32768..32767) in some frame");
    }
}

} // namespace

Scenario builtin_scenario(int32_t width, int32_t height, int32_t frames) {
    Scenario s;
    s.width = width;
    s.height = height;
    s.frames = frames;
    // Laid out for 640x480; coordinates, sizes and speeds follow the size.
    const auto sx = [&](int32_t v) { return stretch(v, width, 640, 0); };
    const auto sy = [&](int32_t v) { return stretch(v, height, 480, 0); };
    const auto vx = [&](int32_t v) { return stretch(v, width, 640, 1); };
    const auto vy = [&](int32_t v) { return stretch(v, height, 480, 1); };
    // Round shapes keep their aspect: the smaller of the two stretches.
    const bool by_width = static_cast<int64_t>(width) * 480 <= static_cast<int64_t>(height) * 640;
    const auto sr = [&](int32_t v) { return by_width ? stretch(v, width, 640, 2) : stretch(v, height, 480, 2); };
    s.background.tile = std::max(sr(40), 4);

    auto rect = [&](int32_t x, int32_t y, int32_t w, int32_t h, Object o) {
        o.shape = Shape::rect;
        o.x = sx(x);
        o.y = sy(y);
        o.width = stretch(w, width, 640, 2);
        o.height = stretch(h, height, 480, 2);
        return o;
    };
    auto circle = [&](int32_t r, Object o) {
        o.shape = Shape::circle;
        o.radius = sr(r);
        return o;
    };
    // 1: a large rectangle drifting up and right.
    s.objects.push_back(
        rect(60, 300, 120, 70, make(Shape::rect, 0, 0, 0.80f, 0.30f, 0.62f, 0.04f, 0.3f, vx(3), vy(-1))));
    // 2: a soft-edged circle.
    s.objects.push_back(
        circle(40, make(Shape::circle, sx(420), sy(50), 0.62f, 0.72f, 0.30f, 0.05f, 0.8f, vx(-4), vy(2))));
    // 3: the concave star, from its vertex list.
    {
        Object o = make(Shape::polygon, sx(200), sy(330), 0.90f, 0.45f, 0.55f, 0.02f, 0.5f, vx(2), vy(-3));
        o.vertices = star_vertices(sr(100));
        s.objects.push_back(o);
    }
    // 4: a small, fast, hard-edged square.
    s.objects.push_back(rect(500, 80, 24, 24, make(Shape::rect, 0, 0, 0.20f, 0.62f, 0.40f, 0.03f, 0.0f, vx(7), vy(5))));
    // 5: a circle that grows to twice its size over 100 frames and shrinks
    // back over the next 100, again and again: valid for any length.
    {
        Object o = circle(25, make(Shape::circle, sx(480), sy(330), 0.70f, 0.40f, 0.72f, 0.02f, 0.6f, vx(-2), vy(-1)));
        o.scale_rate = 0.01f;
        o.scale_period = 200;
        s.objects.push_back(o);
    }
    // 6: a rectangle that passes behind object 8 (painted before it).
    s.objects.push_back(rect(40, 205, 56, 32, make(Shape::rect, 0, 0, 0.55f, 0.25f, 0.30f, 0.03f, 0.2f, vx(5), 0)));
    // 7: a tall, noisy rectangle.
    s.objects.push_back(
        rect(560, 200, 30, 90, make(Shape::rect, 0, 0, 0.45f, 0.20f, 0.82f, 0.06f, 0.4f, vx(-3), vy(1))));
    // 8: the large, slow circle in front.
    s.objects.push_back(circle(60, make(Shape::circle, sx(290), sy(160), 0.85f, 0.55f, 0.45f, 0.03f, 0.7f, vx(1), 0)));
    return s;
}

Scenario random_scenario(int32_t width, int32_t height, int32_t frames, int32_t count) {
    Scenario s;
    s.width = width;
    s.height = height;
    s.frames = frames;
    const int32_t side = std::min(width, height);
    s.background.tile = std::max(side / 12, 4);
    const int32_t least = std::max(side / 16, 4);
    const int32_t most = std::max(side / 5, least);
    // Growth that stays below 6 by the last frame, however many there are.
    const float growth = 5.0f / static_cast<float>(std::max(frames, 1000));
    for (int32_t k = 0; k < count; ++k) {
        Object o;
        const int32_t a = least + pick(most - least + 1);
        const auto [w, h] = give_shape(o, random_shapes_v1[static_cast<size_t>(k) % random_shapes_v1.size()], a,
                                       [&] { return least + pick(most - least + 1); });
        o.x = pick(std::max(width - w, 1));
        o.y = pick(std::max(height - h, 1));
        o.color[0] = static_cast<float>(64 + pick(192)) / 255.0f;
        o.color[1] = static_cast<float>(pick(256)) / 255.0f;
        o.color[2] = static_cast<float>(pick(256)) / 255.0f;
        o.noise = static_cast<float>(pick(9)) / 100.0f;
        o.edge_smooth = static_cast<float>(pick(11)) / 10.0f;
        SpeedMotion m;
        m.speed_x = pick(13) - 6;
        m.speed_y = pick(13) - 6;
        if (m.speed_x == 0 && m.speed_y == 0) {
            m.speed_x = 1;
        }
        o.motion = m;
        if (pick(5) == 0) {
            o.scale_rate = growth;
        }
        s.objects.push_back(std::move(o));
    }
    return s;
}

Scenario world_scenario(const Scenario &scenario) {
    Scenario world = scenario;
    world.frames = world_frame(scenario, scenario.frames);
    world.frame_step = 1;
    return world;
}

void validate_scenario(const Scenario &s) {
    check_range("size", s.width, min_side, max_side);
    check_range("size", s.height, min_side, max_side);
    check_range("frames", s.frames, 1, max_frames);
    if (s.frame_step != 1) {
        check_range("frame_step", s.frame_step, 1, max_frames);
        if (int64_t{s.frame_step} * (s.frames - 1) >= max_frames) {
            fail("frame_step",
                 "the frames shown span more than the " + std::to_string(max_frames) + " frames a world may have");
        }
        // Every world frame, shown or not, is checked.
        validate_scenario(world_scenario(s));
    }
    check_range("fps", s.fps, 1, max_fps);
    validate_detections(s.detections);
    validate_camera(s);
    if (s.objects.size() > static_cast<size_t>(max_objects)) {
        fail("objects", "at most " + std::to_string(max_objects) + " objects");
    }
    for (int c = 0; c < 3; ++c) {
        check_unit("background.color", s.background.color[c]);
    }
    check_unit("background.noise", s.background.noise);
    check_unit("background.contrast", s.background.contrast);
    if (s.background.tile != 0) {
        check_range("background.tile", s.background.tile, 2, max_side);
    }
    // Positions and extents stay well inside the 16-bit coordinates, so that
    // neither a constructor nor a placement wraps around.
    constexpr int32_t reach = 16383;
    const CameraSpan camera = camera_span(s);
    for (size_t k = 0; k < s.objects.size(); ++k) {
        const Object &o = s.objects[k];
        const std::string at = "objects[" + std::to_string(k) + "].";
        // A path's first waypoint is its position, checked as a waypoint.
        if (!std::holds_alternative<PathMotion>(o.motion)) {
            check_range(at + "position", o.x, -reach, reach);
            check_range(at + "position", o.y, -reach, reach);
        }
        check_shape(o, at, reach);
        for (int c = 0; c < 3; ++c) {
            check_unit(at + "color", o.color[c]);
        }
        check_unit(at + "noise", o.noise);
        check_unit(at + "edge_smooth", o.edge_smooth);
        check_range(at + "scale_period", o.scale_period, 0, 2 * int64_t{max_frames});
        check_keyframes(o, at);
        // The scale is monotonic in the frames of growth, which run from 0 to
        // their largest: the two ends bound every frame.
        const int32_t most = o.scale_period > 0 ? std::min(s.frames - 1, o.scale_period / 2) : s.frames - 1;
        const float extreme = scale_at(o, most);
        if (!std::isfinite(o.scale_rate) || !(extreme > 0.0f && extreme <= max_scale)) {
            fail(at + "scale_rate", "the scale 1 + scale_rate x growth must stay in (0, 20] in every frame");
        }
        timeline_fields::check(o.timeline, at);
        motion_record(o.motion).check(o, at);
        check_reach(s, o, at, camera);
    }
}

std::vector<sy_point> star_vertices(int32_t side) {
    // A five-pointed star in a 100x100 box.
    constexpr std::array<sy_point, 10> ring = {
        {{50, 0}, {62, 34}, {98, 35}, {69, 56}, {79, 90}, {50, 70}, {21, 90}, {31, 56}, {2, 35}, {38, 34}}};
    std::vector<sy_point> out;
    out.reserve(ring.size());
    for (const sy_point &p : ring) {
        out.push_back({static_cast<int16_t>(p.x * side / 100), static_cast<int16_t>(p.y * side / 100)});
    }
    return out;
}

} // namespace syr
