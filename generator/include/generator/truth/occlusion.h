// Who hides whom in a frame: for each object, the pixels of it that each
// object drawn after it covers, and those that lie outside the image,
// counted from the frame's label plane and each object's painted pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/truth/frame_truth.h"

namespace syr {

// The occluder of the pixels outside the image.
inline constexpr int32_t outside_occluder = 0;

// Of the object id, hidden_pixels pixels are covered by the object
// occluder (or lie outside the image, occluder 0).
struct Occlusion {
    int32_t id = 0;
    int32_t occluder = 0;
    int64_t hidden_pixels = 0;
};

// The frame's occlusions, in the order of truth, each object's by occluder
// from 0 up; only counts above 0. An object's visible pixels and its counts
// add up to its pixels (Truth::pixels): those that the image shows of it,
// those that each later object paints over, and the rest, outside the
// image. amodal holds object k's (identity k + 1) painted pixels inside the
// image, labels the frame's label plane, as frame_truth() fills them.
std::vector<Occlusion> frame_occlusion(const std::vector<Truth> &truth, const LabelPlane &labels,
                                       const std::vector<PixelBox> &amodal);

// "frame,id,occluder_id,hidden_pixels\n" for each of them, frame 1-based.
std::string occlusion_lines(int32_t frame, const std::vector<Occlusion> &occlusion);

} // namespace syr
