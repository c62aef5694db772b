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
#include "scene/scene_build.hpp"
#include "sypolygon.hpp"

namespace syr {

// Steps of motion that the overlay's motion line shows.
inline constexpr int32_t motion_steps = 10;

struct Truth {
    int32_t id = 0;
    // The tight box of the object's pixels inside the image, 0-based: it
    // covers the columns left .. left + width - 1 and the rows top ..
    // top + height - 1. Amodal: pixels painted over by later objects count.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Pixels that the fill paints for the object alone on an unbounded
    // image, and of those the ones inside the image that no object drawn
    // after it paints over.
    int64_t pixels = 0;
    int64_t visible_pixels = 0;
    // Of the pixels, those inside the image, seen or not: what the image
    // border leaves of the object (label formats' truncation).
    int64_t inside_pixels = 0;
    // Where the object's top-left corner goes over the next motion_steps
    // frames, turns at the borders included (pixels).
    int32_t motion_x = 0;
    int32_t motion_y = 0;

    // visible_pixels / pixels: both occlusion and the image border lower it.
    double visibility() const {
        return pixels > 0 ? static_cast<double>(visible_pixels) / static_cast<double>(pixels) : 0.0;
    }
};

// Per pixel of a frame, row by row, the id of the object that is seen
// there, 0 where only the background shows: the visible pixel sets that the
// counting finds, from which the masks, id maps and flow are made.
struct LabelPlane {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> ids;

    uint16_t at(int32_t x, int32_t y) const {
        return ids[(static_cast<size_t>(y) * static_cast<size_t>(width)) + static_cast<size_t>(x)];
    }
};

// Every pixel inside the image that the fill paints for one object, hidden
// or not, over the part of its polygon's box inside the image: columns
// left .. left + width - 1, rows top .. top + height - 1.
struct PixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> set; // row by row, 1 where painted

    bool at(int32_t x, int32_t y) const {
        return set[(static_cast<size_t>(y - top) * static_cast<size_t>(width)) + static_cast<size_t>(x - left)] != 0;
    }
};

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
