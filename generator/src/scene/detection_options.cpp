/*
 * Checks a filled DetectionOptions one field at a time and throws InputError at the first value
 * out of bounds, so one call reports one problem. Single numbers go through check_between and low
 * and high ends through check_pair; both end in fail, which puts "detections." before the field's
 * name.
 */
#include "generator/scene/detection_options.h"

#include <cstdio>
#include <string>

#include "generator/scene/scenario.h"

namespace syr {
namespace {

[[noreturn]] void fail(const std::string &field, const std::string &problem) {
    throw InputError("detections." + field + ": " + problem);
}

// Both ends are allowed. The test is negated so that NaN, for which both comparisons are false, is
// refused too.
void check_between(const std::string &field, double value, double lo, double hi) {
    if (!(value >= lo && value <= hi)) {
        char range[64];
        std::snprintf(range, sizeof range, "must lie in %g..%g", lo, hi);
        fail(field, range);
    }
}

// Each end is checked on its own before the order is; equal ends pass, as 1.0 and 1.0 do.
void check_pair(const std::string &field, double lo, double hi) {
    check_between(field, lo, 0.0, 1.0);
    check_between(field, hi, 0.0, 1.0);
    if (lo > hi) {
        fail(field, "the low end must not exceed the high end");
    }
}

} // namespace

void validate_detections(const DetectionOptions &options) {
    const DetectionOptions &d = options;
    check_between("miss_rate", d.miss_rate, 0.0, 1.0);
    check_between("occluded_miss", d.occluded_miss, 0.0, 1.0);
    check_between("jitter", d.jitter, 0.0, max_side);
    check_between("false_positives", d.false_positives, 0.0, 100.0);
    check_pair("score", d.score_low, d.score_high);
    check_between("score_noise", d.score_noise, 0.0, 1.0);
    check_pair("false_score", d.false_score_low, d.false_score_high);
    check_between("burst_start", d.burst_start, 0.0, 1.0);
    check_between("burst_length", d.burst_length, 1.0, 100000.0);
    check_between("burst_miss", d.burst_miss, 0.0, 1.0);
    check_between("fp_near", d.fp_near, 0.0, 1.0);
    check_between("fp_lookalike", d.fp_lookalike, 0.0, 1.0);
    check_between("fp_edge", d.fp_edge, 0.0, 1.0);
    // Each share has passed its own 0..1 check by now, so none is negative or NaN and only the sum
    // is left to test: 0.5, 0.4 and 0.2 make 1.1 and are refused under the name fp_near.
    if (d.fp_near + d.fp_lookalike + d.fp_edge > 1.0) {
        fail("fp_near", "fp_near, fp_lookalike and fp_edge add up to more than 1");
    }
    check_between("duplicates", d.duplicates, 0.0, 1.0);
    check_between("duplicate_iou", d.duplicate_iou, 0.0, 1.0);
    check_between("jitter_scale", d.jitter_scale, 0.0, 1.0);
    check_between("jitter_correlation", d.jitter_correlation, 0.0, 0.999);
    check_between("calibration", d.calibration_a, 1, 100);
    check_between("calibration", d.calibration_b, 1, 100);
}

} // namespace syr
