// Named detectors: documented sets of the detection knobs
// (detection_options.h), for `--detector NAME`, each written beside the
// scenario's own detections as det/NAME.txt. A profile is the same set of
// knobs in every scenario: the scenario's "detections" do not change it.
//
//   ideal     the ground truth's boxes: nothing missed (wholly hidden
//             objects included), no jitter, no false positive, score 1
//   good      a strong detector: 2 % misses in view and the hidden ones,
//             jitter of 1 pixel and 1 % of the box (AR(1) 0.5), 0.2 false
//             positives a frame (Poisson, half of them beside objects),
//             calibrated scores
//   noisy     a weak one: 10 % misses, jitter of 2 pixels and 5 % of the box
//             (AR(1) 0.3), 2 false positives a frame (Poisson; 30 % beside
//             objects, 20 % at the edges), 5 % duplicates at IoU 0.6,
//             scores by visibility with noise 0.15
//   bursty    misses in bursts: it loses a seen object with chance 0.03 a
//             frame for 8 frames on average (wholly during the burst),
//             2 % misses besides, jitter of 2 % of the box strongly
//             correlated (AR(1) 0.8), 0.5 false positives a frame
//   crowded   a detector in a crowd: hidden objects missed more (any hidden
//             share counts fully), 10 % duplicates at IoU 0.5 (NMS that
//             fails), 1.5 false positives a frame (Poisson; half beside
//             objects, 30 % copies of them elsewhere), calibrated scores
//
// Each profile draws from streams of its own: profile k (from 0, in the
// order above) of a run of seed s is seeded with the low 32 bits of
// splitmix64((s << 8) | (k + 1)), so adding a profile changes no other
// file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "generator/scene/detection_options.h"

namespace syr {

struct DetectorProfile {
    std::string_view name;
    DetectionOptions options;
};

// The profiles, in the order above.
std::span<const DetectorProfile> detector_profiles();
// The profile of that name, or none.
const DetectorProfile *detector_profile(std::string_view name);
// "ideal, good, noisy, bursty or crowded", for messages.
std::string detector_profile_names();
// The seed of the profile's detections in a run of this seed.
uint32_t detector_profile_seed(const DetectorProfile &profile, uint32_t seed);

} // namespace syr
