// Where an object is in each frame, in scene coordinates (the image's own
// pixels; a camera moves the picture afterwards, not the objects): its
// speed with the turns at the border, or its path, its acceleration and its
// random walk, its wraps and its exit. The sequence and the motion line of
// the overlay both move objects through these functions only, so that what
// the overlay shows is what happens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/scene/scenario.h"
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

// The state in frame 0 of object `index` (from 0) of the scenario.
Track start(const Object &o, size_t index);
// Whether the object moves at its speed in every frame, turning back at the
// borders: the motion whose every place validate_scenario bounds from its
// start and speed beforehand. Every other motion places its object only
// while its corner is within reach of the image (shown).
bool steady(const Object &o);
// Whether the object is drawn in the frame: within its life, not gone, and
// (for an object that leaves the image) near enough for 16-bit coordinates.
bool shown(const Object &o, const Track &t, int32_t frame);
// A bouncing object's turn in a frame, before the frame is used: the speed
// is reversed on each axis where the next step would carry the box past the
// border.
void turn(const Object &o, Track &t, Extent e, int32_t width, int32_t height);
// The step from frame to frame + 1: the position moves by the speed (or
// along the path), then the acceleration and the random walk change the
// speed where frame + 1 is one of theirs.
void move(const Object &o, Track &t, int32_t frame);
// After the step into frame: a wrapping object wholly out of the image and
// moving away re-enters on the opposite side (the period of the wrap is the
// image's side plus the box's columns, so the motion stays continuous); an
// exiting object that has been on the image and is now wholly off it is
// gone for good.
void meet_border(const Object &o, Track &t, int32_t frame, Extent e, int32_t width, int32_t height);

} // namespace syr::motion
