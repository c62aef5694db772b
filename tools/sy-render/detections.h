// Synthetic detections derived from the ground truth, in the MOTChallenge
// det.txt form: frame,-1,bb_left,bb_top,bb_width,bb_height,score,-1,-1,-1.
//
// Interim version: a perfect detector (every ground-truth box, score 1),
// with the interface of the seeded generator that replaces it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ground_truth.h"

namespace syr {

// The generator's knobs; the perfect detector has none.
struct DetectionKnobs {};

class Detector {
public:
    Detector(const DetectionKnobs &knobs, uint32_t seed, int32_t width, int32_t height);
    // The rows of det.txt for the 1-based frame, each ended by '\n'.
    std::string frame_lines(int32_t frame, const std::vector<Truth> &truth);
};

} // namespace syr
