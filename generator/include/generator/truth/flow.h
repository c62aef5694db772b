// Optical flow of a frame: for every pixel, where the scene point painted
// there is in the next frame, from the objects' states in both frames and
// the camera's offsets (formats/flo_file.h writes it as a .flo file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/frames/sequence.h"
#include "generator/truth/ground_truth.h"

namespace syr {

// One object as drawn in frame t and in frame t + 1: the top-left corner of
// its drawing (scene pixels) and the scale it is drawn at about that corner.
struct ObjectStep {
    int32_t x0 = 0;
    int32_t y0 = 0;
    float scale0 = 1.0f;
    int32_t x1 = 0;
    int32_t y1 = 0;
    float scale1 = 1.0f;
};

// Where the image's top-left pixel lies in the scene in a frame: image
// pixel p shows scene point p + offset (camera.h). Zero without a camera.
struct CameraOffset {
    int32_t x = 0;
    int32_t y = 0;
};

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
