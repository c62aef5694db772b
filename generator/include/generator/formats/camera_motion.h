// gt/camera_motion.txt: how the background moves from each frame to the
// next, the transform that camera-motion compensation estimates from the
// pixels, here known exactly from the camera.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "generator/truth/flow.h"

namespace syr {

// Takes a background pixel's position (x, y) in frame t to its position in
// frame t + 1: the affine (x', y') = (a0 x + a1 y + a2, a3 x + a4 y + a5),
// and the same as a homography h (row by row, h8 = 1), which maps
// (x, y, 1) to (x' w, y' w, w).
struct BackgroundMotion {
    std::array<double, 6> affine{};
    std::array<double, 9> homography{};
};

// The motion between two frames whose camera offsets are now and next
// (image pixel p shows scene point p + offset): a translation by
// now - next.
BackgroundMotion background_motion(CameraOffset now, CameraOffset next);

// "t,a0,...,a5,h0,...,h8\n": frame t 1-based (the pair t, t + 1), each
// number in the shortest form that reads back as the same double ("1",
// "-3", "0.5").
std::string camera_motion_line(int32_t number, const BackgroundMotion &motion);

} // namespace syr
