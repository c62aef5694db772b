/*
 * Holds a fixed table of named detector settings and finds them by name. Each profile starts from
 * a default DetectionOptions and sets only some fields, so a changed default reaches the profiles
 * that leave that field alone. The table is built once, on the first call of profiles, and callers
 * get views of it or pointers into it, which detector_profile_seed needs to turn a profile back
 * into its index.
 */
#include "generator/scene/detector_profiles.h"

#include <array>

#include "generator/scene/splitmix64.h"

namespace syr {
namespace {

DetectionOptions ideal() {
    DetectionOptions o;
    o.miss_rate = 0.0;
    o.occluded_miss = 0.0;
    o.jitter = 0;
    o.false_positives = 0.0;
    o.score_low = 1.0;
    o.score_high = 1.0;
    o.score_noise = 0.0;
    return o;
}

DetectionOptions good() {
    DetectionOptions o;
    o.miss_rate = 0.02;
    o.occluded_miss = 0.95;
    o.jitter = 1;
    o.jitter_scale = 0.01;
    o.jitter_correlation = 0.5;
    o.false_positives = 0.2;
    o.false_positive_count = FalsePositiveCount::poisson;
    o.fp_near = 0.5;
    o.score_model = ScoreModel::calibrated;
    return o;
}

DetectionOptions noisy() {
    DetectionOptions o;
    o.miss_rate = 0.1;
    o.jitter = 2;
    o.jitter_scale = 0.05;
    o.jitter_correlation = 0.3;
    o.false_positives = 2.0;
    o.false_positive_count = FalsePositiveCount::poisson;
    o.fp_near = 0.3;
    o.fp_edge = 0.2;
    o.duplicates = 0.05;
    o.duplicate_iou = 0.6;
    o.score_noise = 0.15;
    return o;
}

DetectionOptions bursty() {
    DetectionOptions o;
    o.miss_rate = 0.02;
    o.burst_start = 0.03;
    o.burst_length = 8.0;
    o.burst_miss = 1.0;
    o.jitter = 0;
    o.jitter_scale = 0.02;
    o.jitter_correlation = 0.8;
    o.false_positives = 0.5;
    return o;
}

// fp_near and fp_lookalike add up to 0.8, so fp_edge may be at most 0.2 before validate_detections
// refuses the sum.
DetectionOptions crowded() {
    DetectionOptions o;
    o.miss_rate = 0.05;
    o.occluded_miss = 1.0;
    o.duplicates = 0.1;
    o.duplicate_iou = 0.5;
    o.false_positives = 1.5;
    o.false_positive_count = FalsePositiveCount::poisson;
    o.fp_near = 0.5;
    o.fp_lookalike = 0.3;
    o.score_model = ScoreModel::calibrated;
    return o;
}

const std::array<DetectorProfile, 5> &profiles() {
    static const std::array<DetectorProfile, 5> all = {{
        {"ideal", ideal()},
        {"good", good()},
        {"noisy", noisy()},
        {"bursty", bursty()},
        {"crowded", crowded()},
    }};
    return all;
}

} // namespace

std::span<const DetectorProfile> detector_profiles() {
    return profiles();
}

// The match is exact, case included; an unknown name gives null, which the caller must test for.
const DetectorProfile *detector_profile(std::string_view name) {
    for (const DetectorProfile &p : profiles()) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

std::string detector_profile_names() {
    std::string out;
    const auto all = detector_profiles();
    for (size_t i = 0; i < all.size(); ++i) {
        // The separator goes in front of each name but the first: "ideal, good, noisy, bursty or
        // crowded".
        out += (i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + std::string(all[i].name);
    }
    return out;
}

// The profile must be the table's own element, not a copy, since its index comes from its address.
// The seed is widened before the shift so that no bit is lost, and index + 1 goes into the eight
// low bits: seed 7 with "good" (index 1) feeds 7 * 256 + 2 = 1794 to splitmix64. Reordering the
// table changes the seeds.
uint32_t detector_profile_seed(const DetectorProfile &profile, uint32_t seed) {
    const auto index = static_cast<uint64_t>(&profile - profiles().data());
    return static_cast<uint32_t>(splitmix64((static_cast<uint64_t>(seed) << 8) | (index + 1)));
}

} // namespace syr
