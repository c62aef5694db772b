// The camera's pan, shake and gain in a frame, by the rules of camera.h.
#include "generator/scene/camera.h"

#include <algorithm>
#include <cmath>

#include "generator/scene/keyframes.h"
#include "generator/scene/scenario.h"
#include "generator/scene/splitmix64.h"
#include "scene/fields.h"

namespace syr {
namespace {

using fields::check_range;
using fields::fail;

// The pan alone, at frame n.
void pan_at(const Camera &c, int32_t n, int32_t &dx, int32_t &dy) {
    if (c.path.empty()) {
        dx = 0;
        dy = 0;
        return;
    }
    dx = static_cast<int32_t>(along(c.path, n, [](const CameraWaypoint &w) { return int64_t{w.dx}; }));
    dy = static_cast<int32_t>(along(c.path, n, [](const CameraWaypoint &w) { return int64_t{w.dy}; }));
}

template <typename Keys> void check_frames(const Keys &keys, const std::string &field) {
    for (size_t k = 0; k < keys.size(); ++k) {
        if (keys[k].frame < 0 || keys[k].frame >= max_frames) {
            fail(field, "frames must lie in 1.." + std::to_string(max_frames));
        }
        if (k > 0 && keys[k].frame <= keys[k - 1].frame) {
            fail(field, "frames must increase from one entry to the next (a pause is two places at one spot)");
        }
    }
}

} // namespace

CameraState camera_at(const Scenario &s, int32_t frame) {
    CameraState out;
    if (!s.camera) {
        return out;
    }
    const Camera &c = *s.camera;
    pan_at(c, frame, out.dx, out.dy);
    // Outputs 2f and 2f + 1 of the shake's own stream.
    constexpr uint64_t golden = 0x9e3779b97f4a7c15ULL;
    SplitMix64 shake(((uint64_t{c.shake_seed} << 32) ^ 0x452821e638d01377ULL) +
                     2 * static_cast<uint64_t>(frame) * golden);
    out.dx += shake.whole(-c.shake_x, c.shake_x);
    out.dy += shake.whole(-c.shake_y, c.shake_y);
    if (!c.gain.empty()) {
        out.gain =
            static_cast<int32_t>(along(c.gain, frame, [](const GainKey &k) { return int64_t{gain_q16(k.gain)}; }));
    }
    return out;
}

CameraSpan camera_span(const Scenario &s) {
    CameraSpan span;
    if (!s.camera) {
        return span;
    }
    const Camera &c = *s.camera;
    // The pan is linear between waypoints: its extremes over the frames lie
    // at the first and last frame or at a waypoint between them.
    std::vector<int32_t> frames = {0, s.frames - 1};
    for (const CameraWaypoint &w : c.path) {
        if (w.frame > 0 && w.frame < s.frames - 1) {
            frames.push_back(w.frame);
        }
    }
    bool first = true;
    for (const int32_t n : frames) {
        int32_t dx = 0;
        int32_t dy = 0;
        pan_at(c, n, dx, dy);
        span.min_dx = first ? dx : std::min(span.min_dx, dx);
        span.max_dx = first ? dx : std::max(span.max_dx, dx);
        span.min_dy = first ? dy : std::min(span.min_dy, dy);
        span.max_dy = first ? dy : std::max(span.max_dy, dy);
        first = false;
    }
    span.min_dx -= c.shake_x;
    span.max_dx += c.shake_x;
    span.min_dy -= c.shake_y;
    span.max_dy += c.shake_y;
    return span;
}

int32_t gain_q16(float gain) {
    return static_cast<int32_t>(std::lround(static_cast<double>(gain) * 65536.0));
}

std::array<uint8_t, 256> gain_table(int32_t gain) {
    std::array<uint8_t, 256> table{};
    for (int64_t v = 0; v < 256; ++v) {
        table[static_cast<size_t>(v)] = static_cast<uint8_t>(std::min<int64_t>(255, (v * gain + 32768) >> 16));
    }
    return table;
}

void validate_camera(const Scenario &s) {
    if (!s.camera) {
        return;
    }
    const Camera &c = *s.camera;
    fields::check_count("camera.path", c.path.size(), 0, fields::max_list_entries, "waypoints");
    fields::check_count("camera.gain", c.gain.size(), 0, fields::max_list_entries, "keyframes");
    check_frames(c.path, "camera.path");
    for (const CameraWaypoint &w : c.path) {
        check_range("camera.path", w.dx, -max_side, max_side);
        check_range("camera.path", w.dy, -max_side, max_side);
    }
    check_range("camera.shake", c.shake_x, 0, max_shake);
    check_range("camera.shake", c.shake_y, 0, max_shake);
    check_frames(c.gain, "camera.gain");
    for (const GainKey &k : c.gain) {
        if (!(k.gain >= 0.0f && k.gain <= max_gain)) {
            fail("camera.gain", "each gain must lie in 0..8");
        }
    }
    // The background is painted once on a canvas that holds every frame's
    // cut; it is kept to what one image may be.
    const CameraSpan span = camera_span(s);
    const int64_t width = int64_t{s.width} + span.max_dx - span.min_dx;
    const int64_t height = int64_t{s.height} + span.max_dy - span.min_dy;
    if (width > max_side || height > max_side) {
        fail("camera", "the image and the camera's travel (pan and shake) span " + std::to_string(width) + "x" +
                           std::to_string(height) + " pixels, at most " + std::to_string(max_side) +
                           " are allowed on each axis");
    }
}

} // namespace syr
