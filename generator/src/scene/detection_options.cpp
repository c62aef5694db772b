#include "generator/scene/detection_options.h"

#include <cstdio>
#include <string>

#include "generator/scene/scenario.h"

namespace syr {
namespace {

[[noreturn]] void fail(const std::string &field, const std::string &problem) {
    throw InputError("detections." + field + ": " + problem);
}

void check_between(const std::string &field, double value, double lo, double hi) {
    if (!(value >= lo && value <= hi)) {
        char range[64];
        std::snprintf(range, sizeof range, "must lie in %g..%g", lo, hi);
        fail(field, range);
    }
}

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
}

} // namespace syr
