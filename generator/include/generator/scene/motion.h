// Where an object is in each frame, in scene coordinates (the image's own
// pixels; a camera moves the picture afterwards, not the objects), by the
// kind of its motion (motion_kinds.h): at its speed, with its acceleration,
// its random walk and its turns, wraps and exit at the border; along its
// path; round its orbit. Each function below has a case for each kind. The
// sequence and the motion line of the overlay both move objects through
// these functions only, so that what the overlay shows is what happens.
#pragma once

#include <cstddef>
#include <cstdint>

#include "generator/scene/motion_track.h"

namespace syr {
struct Object;
} // namespace syr

namespace syr::motion {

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
