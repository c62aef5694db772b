// What a scenario says of its camera, and where the camera is in one frame:
// the data alone, which the scenario and the frames hold. Its rules and
// their functions are in camera.h.
#pragma once

#include <cstdint>
#include <vector>

namespace syr {

struct CameraWaypoint {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t frame = 0;
};

struct GainKey {
    int32_t frame = 0;
    float gain = 1.0f;
};

// The pan's waypoints, the shake and the gain's keyframes, by the rules of
// camera.h.
struct Camera {
    std::vector<CameraWaypoint> path;
    // Largest shake on each axis, pixels; 0 for none.
    int32_t shake_x = 0;
    int32_t shake_y = 0;
    uint32_t shake_seed = 1;
    std::vector<GainKey> gain;
};

// Q16 of a gain of 1.
inline constexpr int32_t unit_gain = 65536;

// The camera in one frame: its offset and its gain.
struct CameraState {
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t gain = unit_gain; // Q16: 65536 is 1
};

} // namespace syr
