// What a frame shows: each object's box and how much of it is visible,
// counted from the pixels that the library's fill paints, and where it goes
// next; as MOTChallenge lines and as a scene of the scene library for the
// overlay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/frames/scene_coordinates.h"
#include "generator/frames/sequence.h"
#include "generator/truth/frame_truth.h"
#include "scene/scene_build.hpp"
#include "sypolygon.hpp"

namespace syr {

// Steps of motion that the overlay's motion line shows.
inline constexpr int32_t motion_steps = 10;

// What the counting hands out beside the rows, where it is asked for.
struct TruthPixels {
    LabelPlane *labels = nullptr;
    // Per object k in drawing order (identity k + 1), its painted pixels.
    std::vector<PixelBox> *amodal = nullptr;
};

// The ground truth of the sequence's current frame, in drawing order: one
// entry for every object with at least one pixel inside the image (one that
// is wholly covered keeps its entry, with visibility 0). Counts every pixel
// of each object's box once, with the library's own fill at noise 0, which
// draws nothing from random(): it may run on any thread beside the thread
// that renders. Throws std::runtime_error when memory runs out.
std::vector<Truth> frame_truth(const FrameObjects &objects);
// The same, also filling what `pixels` asks for.
std::vector<Truth> frame_truth(const FrameObjects &objects, const TruthPixels &pixels);
// The same for the sequence's current frame.
std::vector<Truth> frame_truth(const Sequence &sequence);

// "frame,id,bb_left,bb_top,bb_width,bb_height,1,1,visibility\n" with 1-based
// frame and pixels; visibility with six decimals. The first 1 is the
// "consider" flag and the second the class: a row not considered reads 0,8
// (class 8, distractor), so that evaluators ignore it and the tracker boxes
// matched to it.
std::string mot_line(int32_t frame, const Truth &truth, bool considered = true);

// The frame's ground truth as a scene for the overlay: each object's box as
// its outline (over the box's first and last columns and rows) and, as the
// motion vector, its motion over the next motion_steps frames, so that the
// motion line is long enough to see. Null when the scene library fails.
sy::scene truth_scene(const std::vector<Truth> &truth, int32_t width, int32_t height);

} // namespace syr
