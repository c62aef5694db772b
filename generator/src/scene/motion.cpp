#include "generator/scene/motion.h"

#include <algorithm>
#include <variant>

#include "generator/scene/keyframes.h"
#include "generator/scene/scenario.h"

namespace syr::motion {
namespace {

int32_t clamp_speed(int64_t v, int32_t most) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -most, most));
}

bool alive(const Timeline &t, int32_t frame) {
    return frame >= t.appear && frame < t.disappear;
}

bool on_image(const Track &t, Extent e, int32_t width, int32_t height) {
    return t.x + int64_t{e.width} >= 0 && t.x <= width - 1 && t.y + int64_t{e.height} >= 0 && t.y <= height - 1;
}

// Every `every` frames of the object's life, counted from its first frame.
bool due(const Timeline &t, int32_t every, int32_t frame) {
    return every > 0 && frame > t.appear && (frame - t.appear) % every == 0;
}

// One axis of a wrap: position p, speed v, box extent e, the image's side n.
// The corner goes round a ring of the places -(e + 1) .. n - 1 (n is the
// same place as -(e + 1)), however fast it moves.
void wrap_axis(int32_t &p, int32_t v, int32_t e, int32_t n, int64_t &wrapped) {
    const int64_t period = int64_t{n} + e + 1;
    int64_t q = p;
    if (v > 0 && q > n - 1) {
        q = -(int64_t{e} + 1) + (q - n) % period;
    } else if (v < 0 && q + e < 0) {
        q = n - (-(int64_t{e} + 1) - q) % period;
    }
    wrapped += q - p;
    p = static_cast<int32_t>(q);
}

// The place of a path in a frame (0-based), by the rule of keyframes.h.
void place(const PathMotion &m, int32_t frame, Track &t) {
    t.x = static_cast<int32_t>(along(m.waypoints, frame, [](const Waypoint &w) { return int64_t{w.x}; }));
    t.y = static_cast<int32_t>(along(m.waypoints, frame, [](const Waypoint &w) { return int64_t{w.y}; }));
}

// radius x sin(2 pi n / d) rounded toward minus infinity (0 <= n < d),
// by Bhaskara's rational approximation of the sine over each half turn.
int64_t radius_sine(int64_t radius, int64_t n, int64_t d) {
    const bool upper = 2 * n < d;
    const int64_t a = upper ? 2 * n : (2 * n) - d;
    const int64_t num = 16 * a * (d - a) * radius;
    const int64_t den = (5 * d * d) - (4 * a * (d - a));
    return between(0, upper ? num : -num, 1, den);
}

// The place on an orbit in a frame.
void place(const OrbitMotion &m, int32_t frame, Track &t) {
    const int64_t d = 4 * int64_t{m.period};
    const int64_t turn = 4 * ((int64_t{frame} + m.phase) % m.period);
    t.x = static_cast<int32_t>(m.center_x + radius_sine(m.radius, (turn + m.period) % d, d));
    t.y = static_cast<int32_t>(m.center_y - radius_sine(m.radius, turn, d));
}

// The step of an object at its speed: still before its first frame, past
// its last, or gone.
void step(const SpeedMotion &m, const Timeline &line, Track &t, int32_t frame) {
    if (t.gone || frame < line.appear || frame + 1 >= line.disappear) {
        return;
    }
    t.x += t.vx;
    t.y += t.vy;
    if (m.accel && due(line, m.accel->every, frame + 1)) {
        t.vx = clamp_speed(int64_t{t.vx} + m.accel->x, max_speed);
        t.vy = clamp_speed(int64_t{t.vy} + m.accel->y, max_speed);
    }
    if (m.walk && due(line, m.walk->every, frame + 1)) {
        const RandomWalk &w = *m.walk;
        const int32_t jx = t.walk.whole(-w.jitter, w.jitter);
        const int32_t jy = t.walk.whole(-w.jitter, w.jitter);
        t.vx = clamp_speed(int64_t{t.vx} + jx, w.max_speed);
        t.vy = clamp_speed(int64_t{t.vy} + jy, w.max_speed);
    }
}

} // namespace

Track start(const Object &o, size_t index) {
    Track t;
    t.x = o.x;
    t.y = o.y;
    uint32_t walk_seed = 0;
    std::visit(Cases{[&](const SpeedMotion &m) {
                         t.vx = m.speed_x;
                         t.vy = m.speed_y;
                         walk_seed = m.walk ? m.walk->seed : 0;
                     },
                     [&](const PathMotion &m) { place(m, 0, t); }, [&](const OrbitMotion &m) { place(m, 0, t); }},
               o.motion);
    // The object's own stream: its seed and its place in the scenario.
    t.walk = SplitMix64(((uint64_t{walk_seed} << 32) | static_cast<uint32_t>(index)) ^ 0x6a09e667f3bcc909ULL);
    return t;
}

bool steady(const Object &o) {
    return o.timeline.whole_life() &&
           std::visit(Cases{[](const SpeedMotion &m) { return m.border == Border::bounce && !m.accel && !m.walk; },
                            [](const PathMotion &) { return false; }, [](const OrbitMotion &) { return false; }},
                      o.motion);
}

bool shown(const Object &o, const Track &t, int32_t frame) {
    if (!alive(o.timeline, frame) || t.gone) {
        return false;
    }
    // A steady object is checked to stay within the 16-bit coordinates; the
    // others, at most 16384 pixels across, are placed only while their
    // corner is within reach of the image, and have no pixels on it when
    // it is not.
    constexpr int32_t reach = 16384;
    return steady(o) || (t.x >= -reach && t.x < reach && t.y >= -reach && t.y < reach);
}

void turn(const Object &o, Track &t, Extent e, int32_t width, int32_t height) {
    std::visit(Cases{[&](const SpeedMotion &m) {
                         if (m.border != Border::bounce) {
                             return;
                         }
                         if ((t.vx < 0 && t.x + t.vx < 0) || (t.vx > 0 && t.x + e.width + t.vx > width - 1)) {
                             t.vx = -t.vx;
                         }
                         if ((t.vy < 0 && t.y + t.vy < 0) || (t.vy > 0 && t.y + e.height + t.vy > height - 1)) {
                             t.vy = -t.vy;
                         }
                     },
                     [](const PathMotion &) {}, [](const OrbitMotion &) {}},
               o.motion);
}

void move(const Object &o, Track &t, int32_t frame) {
    std::visit(Cases{[&](const SpeedMotion &m) { step(m, o.timeline, t, frame); },
                     [&](const PathMotion &m) { place(m, frame + 1, t); },
                     [&](const OrbitMotion &m) { place(m, frame + 1, t); }},
               o.motion);
}

void meet_border(const Object &o, Track &t, int32_t frame, Extent e, int32_t width, int32_t height) {
    std::visit(Cases{[&](const SpeedMotion &m) {
                         if (t.gone || !alive(o.timeline, frame)) {
                             return;
                         }
                         if (m.border == Border::wrap) {
                             wrap_axis(t.x, t.vx, e.width, width, t.wrapped_x);
                             wrap_axis(t.y, t.vy, e.height, height, t.wrapped_y);
                         }
                         if (on_image(t, e, width, height)) {
                             t.entered = true;
                         } else if (m.border == Border::exit && t.entered) {
                             t.gone = true;
                         }
                     },
                     [](const PathMotion &) {}, [](const OrbitMotion &) {}},
               o.motion);
}

} // namespace syr::motion
