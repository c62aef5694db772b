// Synthetic detections: what a detector of known quality would report for
// each frame, derived from the ground truth, for testing a tracker without a
// detector. Lines in the MOTChallenge det.txt layout.
//
// The knobs are DetectionOptions (scene/detection_options.h).
//
// The rule, exactly. Every number comes from a splitmix64 generator of the
// detector's own (never random(), so turning detections on changes no
// frame). Frame f starts it afresh from the state
// (seed << 32 | f) ^ 0x6a09e667f3bcc909, so each frame's detections depend
// only on the seed, the frame and its ground truth. A uniform number u in
// [0, 1) is the top 53 bits of the next output times 2^-53; a whole number
// in lo..hi is lo + ((next >> 32) * (hi - lo + 1) >> 32). Then:
//
// 1. For each object of the ground truth, in its order, with visibility v:
//    - u < min(1, miss_rate + occluded_miss * (1 - v)) misses it; nothing
//      more is drawn for it.
//    - Otherwise the left, top, right and bottom edges of its box each move
//      by a whole number in -jitter..jitter, drawn in that order. The box is
//      then cut to the image; an edge that passed its opposite is put back
//      onto it, so the box keeps at least one pixel.
//    - Its score is low + (high - low) * v + score_noise * (2u - 1), kept in
//      0..1.
// 2. n false positives follow, n being the whole part of false_positives,
//    plus one when u < its fractional part (u is drawn even when that part
//    is 0). Each draws its width and height
//    in min_side..max_side (min_side = 4, max_side = max(4, the image's
//    smaller side / 4)), then its left in 0..W - width and its top in
//    0..H - height, then its score low + (high - low) * u from false_score.
//
// Scores are written with four decimals. All arithmetic is in double
// precision without fused operations: the lines are the same on every
// machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/scene/detection_options.h"

namespace syr {

struct Truth;

class Detector {
public:
    Detector(const DetectionOptions &options, uint32_t seed, int32_t width, int32_t height);

    // The detections of one frame (1-based), one line each:
    // "frame,-1,left,top,width,height,score,-1,-1,-1\n", 1-based pixels.
    std::string frame_lines(int32_t frame, const std::vector<Truth> &truth) const;

private:
    DetectionOptions options_;
    uint32_t seed_;
    int32_t width_;
    int32_t height_;
};

} // namespace syr
