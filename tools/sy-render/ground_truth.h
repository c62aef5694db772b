// What a frame shows: each object's box, how much of it is visible, and
// where it goes next; as MOTChallenge lines and as a scene of the scene
// library for the overlay.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene_build.hpp"
#include "sequence.h"
#include "sypolygon.hpp"

namespace syr {

// Fraction bits of the overlay's scene coordinates. 12 leaves at least one
// scene unit per pixel up to 8192 pixels, and room for objects well beyond
// the image (±8 image sizes) in 16 bits.
inline constexpr int32_t scene_fraction_bits = 12;

struct Truth {
    int32_t id = 0;
    sy_box box{};
    int64_t area = 0;         // of the polygon as drawn
    int64_t visible_area = 0; // area not covered by polygons painted after it
    int16_t speed_x = 0;      // pixels, for the coming step
    int16_t speed_y = 0;
};

// The ground truth of the sequence's current frame, one entry per object in
// drawing order.
std::vector<Truth> frame_truth(const Sequence &sequence);

// Area of a covered by the union of the occluders (all painted after a),
// through the library's overlap and clipping. Overlapping occluders are not
// counted twice: the union is taken by inclusion and exclusion over the
// clipped pieces. Where an intersection falls apart into several pieces
// (only concave shapes do that), or a pile of occluders would take more
// than a few hundred library calls, the rest is estimated in proportion
// to the area, as if the occluders were independent.
int64_t covered_area(const sy::polygon &a, const std::vector<const sy::polygon *> &occluders);

// "frame,id,bb_left,bb_top,bb_width,bb_height,1,1,visibility\n" with 1-based
// frame and coordinates; the box covers both end columns and rows.
std::string mot_line(int32_t frame, const Truth &truth);

// Pixel to scene coordinates (scene_fraction_bits, -1..+1 across the image,
// y up), chosen so that the library's conversion back lands on the same
// pixel inside the image; clamped to 16 bits outside it.
sy_point to_scene(int32_t x, int32_t y, int32_t width, int32_t height);
// A per-step pixel speed as a scene motion vector (rounded, y up).
void motion_to_scene(int16_t dx, int16_t dy, int32_t width, int32_t height, int32_t &mx, int32_t &my);

// The frame's ground truth as a scene: each object's box as its outline and
// its coming step as the motion vector. Null when the scene library fails.
sy::scene truth_scene(const std::vector<Truth> &truth, int32_t width, int32_t height);

} // namespace syr
