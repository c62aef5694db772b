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
#pragma once

#include <cstdint>

namespace syr {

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
};

// Throws InputError naming the field (detections.name) at fault.
void validate_detections(const DetectionOptions &options);

} // namespace syr
