// Instance masks of a frame in COCO's compressed run-length form, which the
// MOTS and COCO tools read: the visible masks come from the frame's label
// plane, the amodal ones from each object's painted pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/truth/frame_truth.h"

namespace syr {

// MOTS20's class of the evaluated objects, and what it adds to an id.
inline constexpr int32_t mots_class = 2;
inline constexpr int32_t mots_id_base = 2000;

// Run lengths of a mask of a width x height image, taken down each column,
// columns left to right, starting with a run of zeros (0 long where the
// first pixel is set); they add up to width x height.
using RunLengths = std::vector<uint32_t>;

// COCO's compressed string of run lengths: from the fourth count on, each
// is replaced by its difference from the count two before it, and each
// value goes out in 5-bit groups, least significant first, as characters
// from '0' on (bit 0x20: another group follows).
std::string rle_string(const RunLengths &counts);

// The visible masks of the frame's objects that have visible pixels, in the
// order of truth: those of one frame never overlap, and together they are
// the pixels that the objects paint. Each is read from the label plane
// within the object's box only.
std::vector<ObjectMask> visible_masks(const std::vector<Truth> &truth, const LabelPlane &labels);

// rle_string() of the mask of an object's painted pixels (amodal) in a
// width x height image.
std::string box_rle(const PixelBox &pixels, int32_t width, int32_t height);

// gt_mots.txt's lines of a frame: "frame id class_id img_height img_width
// rle", the id being mots_id_base + the object's id.
std::string mots_lines(int32_t frame, const std::vector<ObjectMask> &masks, int32_t width, int32_t height);

} // namespace syr
