// The state of an object's motion from frame to frame, which the frames
// hold and motion.h moves.
#pragma once

#include <cstdint>

#include "generator/scene/splitmix64.h"

namespace syr::motion {

// The state of one object's motion.
struct Track {
    // Top-left corner of the object's box in scene coordinates, and its
    // speed in pixels a frame.
    int32_t x = 0;
    int32_t y = 0;
    int32_t vx = 0;
    int32_t vy = 0;
    // The sum of the jumps that wraps made, so that a motion line shows the
    // way the object goes rather than the jump.
    int64_t wrapped_x = 0;
    int64_t wrapped_y = 0;
    // The random walk's own stream: two draws at each of its frames.
    SplitMix64 walk{0};
    // Whether the object has had its box on the image yet, and whether it
    // has left through a border for good.
    bool entered = false;
    bool gone = false;
};

// Extent of the drawn box in a frame: largest minus smallest coordinate.
struct Extent {
    int32_t width = 0;
    int32_t height = 0;
};

} // namespace syr::motion
