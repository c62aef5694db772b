// The camera of a scenario: where it looks in the scene in each frame (a
// pan along waypoints plus a seeded shake) and the illumination gain on Y.
//
// The rules, exactly (frames 0-based here, as Sequence::frame() counts them;
// the scenario file counts from 1, as gt.txt does):
//
// - The offset (dx, dy) is where the image's top-left pixel lies in the
//   scene: image pixel (x, y) shows scene point (x + dx, y + dy), so an
//   object at scene (X, Y) is drawn at (X - dx, Y - dy).
// - Pan: the waypoints (dx, dy, frame), frames rising. Before the first one
//   the camera holds the first one's offset, after the last the last one's;
//   between (d0, f0) and (d1, f1) frame f has
//   d0 + floor((d1 - d0)(f - f0) / (f1 - f0)) in 64-bit integers, the rule
//   of an object's path (keyframes.h). Two waypoints at one offset make a
//   pause. No waypoints: offset (0, 0).
// - Shake: frame f adds sx in -ax..ax and sy in -ay..ay, outputs 2f and
//   2f + 1 of a splitmix64 generator started from the state
//   shake_seed * 2^32 ^ 0x452821e638d01377, each made a whole number by
//   SplitMix64::whole. Any frame is found without the ones before it.
// - Gain: keyframes (frame, gain), frames rising, held before the first and
//   after the last like the pan. Each gain becomes Q16, g = round(gain x
//   65536) (gain is a float, exact in a double times 2^16); frame f between
//   (f0, g0) and (f1, g1) has g0 + floor((g1 - g0)(f - f0) / (f1 - f0)), as
//   the pan. No keyframes: 65536, a gain of 1.
// - The gain is applied to the Y plane of the finished frame (objects
//   included) through the raster library's 256-entry look-up, entry v being
//   min(255, (v x g + 32768) >> 16): integers only, the same table on every
//   machine. Cb and Cr are left as they are.
#pragma once

#include <array>
#include <cstdint>

#include "generator/scene/camera_types.h"

namespace syr {

struct Scenario;

// Limits of what a scenario may ask of its camera.
inline constexpr float max_gain = 8.0f;
inline constexpr int32_t max_shake = 1000;

// The camera in frame `frame` (0-based). A scenario without a camera gives
// (0, 0) and a gain of 1.
CameraState camera_at(const Scenario &scenario, int32_t frame);

// The range of the offsets over the scenario's frames: the pan's range,
// widened by the shake's amplitude on each side. The background canvas
// spans the image plus this, so the cut of every frame lies inside it.
struct CameraSpan {
    int32_t min_dx = 0;
    int32_t max_dx = 0;
    int32_t min_dy = 0;
    int32_t max_dy = 0;
};
CameraSpan camera_span(const Scenario &scenario);

// A gain's Q16 value, round(gain x 65536).
int32_t gain_q16(float gain);
// The 256-entry look-up of a Q16 gain, as documented above.
std::array<uint8_t, 256> gain_table(int32_t gain);

// Checks the scenario's camera; throws InputError naming camera.<field>.
void validate_camera(const Scenario &scenario);

} // namespace syr
