// KITTI tracking labels (label_02/<seq>.txt) and the seqmap that KITTI's
// tracking evaluators read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/truth/ground_truth.h"

namespace syr {

struct Scenario;

// How much of the object's part inside the image is hidden by others, as
// KITTI's occlusion levels: 0 fully visible (less than a tenth hidden),
// 1 partly occluded (up to half), 2 largely occluded (more than half, some
// still seen), 3 wholly hidden (KITTI's "unknown", which its evaluators
// leave out).
int32_t kitti_occluded(const Truth &truth);

// The frame's rows, "frame id type truncated occluded alpha left top right
// bottom h w l x y z rotation_y", space-separated: frame 0-based (number is
// 1-based), the object's id, its shape's kitti_type(), the share of its
// pixels outside the image rounded down to hundredths (so never 1.00 for an
// object with rows), kitti_occluded(), and the gt.txt box as pixel edges:
// left = bb_left, right = bb_left + bb_width (0-based), so right - left is
// the width, two decimals each. The 3D fields are unknown, written as KITTI
// writes them: alpha -10, dimensions -1 -1 -1, location -1000 -1000 -1000,
// rotation_y -10. An object less visible than min_visibility (where it is
// above 0) is a DontCare region instead: id -1, truncated and occluded -1,
// as KITTI marks the boxes its evaluators ignore.
std::string kitti_lines(const Scenario &scenario, int32_t number, const std::vector<Truth> &truth,
                        double min_visibility);

// KITTI's name of a frame's image in image_02/<seq>/: its 0-based number
// in six digits and the extension, "000000.png" for frame 1.
std::string kitti_image(int32_t number, const std::string &ext);

// KITTI's name of the sequence of index k (0-based): four digits, "0000".
std::string kitti_sequence(int32_t index);

// A line of evaluate_tracking.seqmap.<split>: "0000 empty 000000 000300\n",
// the sequence, "empty", the first frame and the number of frames (the
// length that TrackEval's KITTI evaluators read from the fourth field).
std::string kitti_seqmap_line(int32_t index, int32_t frames);

} // namespace syr
