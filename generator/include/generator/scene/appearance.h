// An object's look over time: keyframes of its colour, noise and edge
// softness, each property interpolated on its own.
//
// The rule, exactly (frames 0-based here; the scenario file counts from 1,
// as gt.txt does): a property's track starts with the object's own value
// at frame 0 (a keyframe at frame 0 that names the property takes its
// place) and goes through the keyframes that name it, their frames rising.
// After its last point the track holds. Frame n between the points
// (f0, v0) and (f1, v1) has, in single precision,
//   t = float(n - f0) / float(f1 - f0),   v = v0 + (v1 - v0) * t,
// then kept between v0 and v1 (each colour channel on its own). Frame
// numbers are below 2^24, so t is the nearest float to the exact fraction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace syr {

struct Object;

struct AppearanceKey {
    int32_t frame = 0;
    bool has_color = false;
    bool has_noise = false;
    bool has_edge_smooth = false;
    float color[3] = {0.0f, 0.0f, 0.0f};
    float noise = 0.0f;
    float edge_smooth = 0.0f;
};

struct Appearance {
    float color[3] = {0.0f, 0.0f, 0.0f};
    float noise = 0.0f;
    float edge_smooth = 0.0f;
};

// The object's look in frame `frame` (0-based, as Sequence::frame()).
Appearance appearance_at(const Object &object, int32_t frame);

// Checks the object's keyframes; throws InputError naming at + "keyframes".
void check_keyframes(const Object &object, const std::string &at);

} // namespace syr
