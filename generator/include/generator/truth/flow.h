// Optical flow of a frame: for every pixel, where the scene point painted
// there is in the next frame, from the objects' states in both frames and
// the camera's offsets (formats/flo_file.h writes it as a .flo file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/truth/frame_truth.h"

namespace syr {

class FrameObjects;
struct Scenario;

// The camera's offset in a frame (0-based) of the scenario; zero without a
// camera.
CameraOffset camera_offset(const Scenario &scenario, int32_t frame);

// The steps of the frame's objects, in scene pixels, in drawing order (object k has the
// identity k + 1), as the sequence will move and scale them to the next
// frame; throws std::runtime_error when a polygon cannot be copied.
std::vector<ObjectStep> object_steps(const FrameObjects &objects);

// The flow of frame t, u then v for each pixel, row by row. At pixel p
// where object k shows (labels), with r = scale1 / scale0:
//   flow = (x1, y1) + (p + now - (x0, y0)) * r - next - p,
// its motion, its growth about its top-left corner and the camera's; where
// only the background shows, now - next. Computed in double precision and
// rounded once to float, so it is the same on every machine.
void frame_flow(const LabelPlane &labels, const std::vector<ObjectStep> &steps, CameraOffset now, CameraOffset next,
                std::vector<float> &uv);

} // namespace syr
