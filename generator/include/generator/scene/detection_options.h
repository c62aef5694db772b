// What a scenario asks of its synthetic detections (truth/detections.h
// derives them from the ground truth by these knobs).
//
// The knobs (scenario JSON "detections": {...}, every field optional):
//
//   "miss_rate"        chance that an object in view is missed          0.05
//   "occluded_miss"    extra chance of a miss, times (1 - visibility)   0.95
//   "jitter"           largest shift of each box edge, whole pixels     2
//   "false_positives"  boxes of nothing per frame, on average           0.5
//   "score"            [low, high]: a true detection's score runs        [0.5, 0.95]
//                      from low at visibility 0 to high at visibility 1
//   "score_noise"      largest change of a true detection's score       0.05
//   "false_score"      [low, high]: range of a false positive's score   [0.1, 0.6]
//
// With the defaults an unoccluded object is found 95 % of the time, one
// half hidden about 50 %, and a wholly hidden one never.
//
// The failure models, each off by default (the defaults above give the
// detections of a memoryless detector, and every model left off draws
// nothing):
//
//   "burst_start"      chance per frame that a detector that sees an        0
//                      object starts to lose it (0: no bursts)
//   "burst_length"     mean length of a burst in frames (>= 1)            5
//   "burst_miss"       chance of a miss during a burst, plus               1
//                      occluded_miss * (1 - visibility)
//
//     Two states per object, seen and lost, in world frames: a seen
//     object becomes lost with chance burst_start per frame, a lost one
//     is seen again with chance 1 / burst_length, so bursts last
//     burst_length frames on average (geometric) and a share
//     b = burst_start / (burst_start + 1 / burst_length) of the frames is
//     lost. An object in full view is then missed in a share
//     (1 - b) * miss_rate + b * burst_miss of its frames.
//
//   "false_positive_count"  "fixed" (the whole part of false_positives,  "fixed"
//                      one more with the chance of its fraction) or
//                      "poisson" (a Poisson count of that mean)
//   "fp_near"          share of false positives placed beside an object  0
//   "fp_lookalike"     share placed as a copy of an object's box          0
//                      elsewhere: something that looks like an object
//   "fp_edge"          share placed against an edge of the image          0
//                      (the shares add up to at most 1; the rest fall
//                      uniformly over the image, as with the defaults)
//   "duplicates"       chance that a found object gets a second box      0
//   "duplicate_iou"    that box's IoU to the first (before both are cut  0.6
//                      to the image)
//   "jitter_scale"     standard deviation of each edge's further shift,  0
//                      as a share of the box's width (left and right
//                      edges) or height (top and bottom)
//   "jitter_correlation"  AR(1) coefficient of that shift from one world  0
//                      frame to the next, 0..0.999 (0: independent)
//   "score_model"      "visibility" (the rule of score and score_noise)  "visibility"
//                      or "calibrated" (below)
//   "calibration"      [a, b], whole numbers 1..100: the calibrated       [4, 1]
//                      scores' shape
//
//     Calibrated scores: a detection is right when it is a true detection
//     whose box has an IoU of at least 0.5 with its object's; the score of
//     a right one is drawn from Beta(a + 1, b), of a wrong one (false
//     positives, duplicates, and true detections that missed the box)
//     from Beta(a, b + 1). The reliability curve, the share of right
//     detections among those of score s, is then exactly
//       r(s) = p s m' / (p s m' + (1 - p) (1 - s) m),  m = a / (a + b),
//     m' = 1 - m, where p is the share of right detections of the run: with
//     p = m the scores are calibrated (r(s) = s); a detector that finds
//     more right boxes than m is under-confident, fewer over-confident.
#pragma once

#include <cstdint>

namespace syr {

enum class FalsePositiveCount { fixed, poisson };
enum class ScoreModel { visibility, calibrated };

struct DetectionOptions {
    double miss_rate = 0.05;
    double occluded_miss = 0.95;
    int32_t jitter = 2;
    double false_positives = 0.5;
    double score_low = 0.5;
    double score_high = 0.95;
    double score_noise = 0.05;
    double false_score_low = 0.1;
    double false_score_high = 0.6;

    double burst_start = 0.0;
    double burst_length = 5.0;
    double burst_miss = 1.0;
    FalsePositiveCount false_positive_count = FalsePositiveCount::fixed;
    double fp_near = 0.0;
    double fp_lookalike = 0.0;
    double fp_edge = 0.0;
    double duplicates = 0.0;
    double duplicate_iou = 0.6;
    double jitter_scale = 0.0;
    double jitter_correlation = 0.0;
    ScoreModel score_model = ScoreModel::visibility;
    int32_t calibration_a = 4;
    int32_t calibration_b = 1;

    // Whether an object's detector state is carried from frame to frame.
    bool stateful() const { return burst_start > 0.0 || jitter_scale > 0.0; }
    // Whether the false positives are drawn by the placement models rather
    // than the rule of the defaults.
    bool placed_false_positives() const {
        return false_positive_count != FalsePositiveCount::fixed || fp_near > 0.0 || fp_lookalike > 0.0 ||
               fp_edge > 0.0;
    }
};

// Throws InputError naming the field (detections.name) at fault.
void validate_detections(const DetectionOptions &options);

} // namespace syr
