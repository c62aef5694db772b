#include "generator/scene/motion.h"

#include <algorithm>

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

} // namespace

int64_t between(int64_t v0, int64_t v1, int64_t done, int64_t span) {
    const int64_t num = (v1 - v0) * done;
    const int64_t q = num / span;
    return v0 + ((num % span != 0 && num < 0) ? q - 1 : q);
}

Track start(const Object &o, size_t index) {
    Track t;
    t.x = o.x;
    t.y = o.y;
    t.vx = o.speed_x;
    t.vy = o.speed_y;
    if (!o.timeline.path.empty()) {
        path_at(o, 0, t.x, t.y);
    }
    // The object's own stream: its seed and its place in the scenario.
    t.walk =
        SplitMix64(((uint64_t{o.timeline.walk_seed} << 32) | static_cast<uint32_t>(index)) ^ 0x6a09e667f3bcc909ULL);
    return t;
}

void path_at(const Object &o, int32_t frame, int32_t &x, int32_t &y) {
    const std::vector<Waypoint> &path = o.timeline.path;
    // The first waypoint after the frame (their frames increase).
    const auto next =
        std::upper_bound(path.begin(), path.end(), frame, [](int32_t f, const Waypoint &w) { return f < w.frame; });
    if (next == path.begin() || next == path.end()) {
        const Waypoint &held = next == path.begin() ? path.front() : path.back();
        x = held.x;
        y = held.y;
        return;
    }
    const Waypoint &a = *(next - 1);
    const Waypoint &b = *next;
    const int64_t span = int64_t{b.frame} - a.frame;
    const int64_t done = int64_t{frame} - a.frame;
    x = static_cast<int32_t>(between(a.x, b.x, done, span));
    y = static_cast<int32_t>(between(a.y, b.y, done, span));
}

bool shown(const Object &o, const Track &t, int32_t frame) {
    if (!alive(o.timeline, frame) || t.gone) {
        return false;
    }
    // An object of old is checked to stay within the 16-bit coordinates; the
    // others, at most 16384 pixels across, are placed only while their
    // corner is within reach of the image, and have no pixels on it when
    // it is not.
    constexpr int32_t reach = 16384;
    return o.timeline.plain() || (t.x >= -reach && t.x < reach && t.y >= -reach && t.y < reach);
}

void turn(const Object &o, Track &t, Extent e, int32_t width, int32_t height) {
    if (o.timeline.border != Border::bounce || !o.timeline.path.empty()) {
        return;
    }
    if ((t.vx < 0 && t.x + t.vx < 0) || (t.vx > 0 && t.x + e.width + t.vx > width - 1)) {
        t.vx = -t.vx;
    }
    if ((t.vy < 0 && t.y + t.vy < 0) || (t.vy > 0 && t.y + e.height + t.vy > height - 1)) {
        t.vy = -t.vy;
    }
}

void move(const Object &o, Track &t, int32_t frame) {
    const Timeline &line = o.timeline;
    if (!line.path.empty()) {
        path_at(o, frame + 1, t.x, t.y);
        return;
    }
    // Still before its first frame, past its last, or gone: it stays.
    if (t.gone || frame < line.appear || frame + 1 >= line.disappear) {
        return;
    }
    t.x += t.vx;
    t.y += t.vy;
    if (due(line, line.accel_every, frame + 1)) {
        t.vx = clamp_speed(int64_t{t.vx} + line.accel_x, max_speed);
        t.vy = clamp_speed(int64_t{t.vy} + line.accel_y, max_speed);
    }
    if (due(line, line.walk_every, frame + 1)) {
        const int32_t jx = t.walk.whole(-line.walk_jitter, line.walk_jitter);
        const int32_t jy = t.walk.whole(-line.walk_jitter, line.walk_jitter);
        t.vx = clamp_speed(int64_t{t.vx} + jx, line.walk_max);
        t.vy = clamp_speed(int64_t{t.vy} + jy, line.walk_max);
    }
}

void meet_border(const Object &o, Track &t, int32_t frame, Extent e, int32_t width, int32_t height) {
    const Timeline &line = o.timeline;
    if (!line.path.empty() || t.gone || !alive(line, frame)) {
        return;
    }
    if (line.border == Border::wrap) {
        wrap_axis(t.x, t.vx, e.width, width, t.wrapped_x);
        wrap_axis(t.y, t.vy, e.height, height, t.wrapped_y);
    }
    if (on_image(t, e, width, height)) {
        t.entered = true;
    } else if (line.border == Border::exit && t.entered) {
        t.gone = true;
    }
}

} // namespace syr::motion
