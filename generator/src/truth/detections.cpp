#include "generator/truth/detections.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "generator/scene/scenario.h"
#include "generator/scene/splitmix64.h"
#include "generator/scene/text_out.h"
#include "generator/truth/ground_truth.h"

namespace syr {
namespace {

double clamp_unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

void append_line(std::string &out, int32_t frame, int32_t left, int32_t top, int32_t width, int32_t height,
                 double score) {
    // Four decimals from a whole number of ten-thousandths.
    const auto units = static_cast<int32_t>(std::floor(score * 10000.0 + 0.5));
    out += std::to_string(frame) + ",-1," + std::to_string(left + 1) + "," + std::to_string(top + 1) + "," +
           std::to_string(width) + "," + std::to_string(height) + "," + fixed_point(units, 4) + ",-1,-1,-1\n";
}

} // namespace

Detector::Detector(const DetectionOptions &options, uint32_t seed, int32_t width, int32_t height)
    : options_(options), seed_(seed), width_(width), height_(height) {}

std::string Detector::frame_lines(int32_t frame, const std::vector<Truth> &truth) const {
    const DetectionOptions &o = options_;
    SplitMix64 rng(((static_cast<uint64_t>(seed_) << 32) | static_cast<uint32_t>(frame)) ^ 0x6a09e667f3bcc909ULL);
    std::string out;
    for (const Truth &t : truth) {
        const double v = t.visibility();
        const double miss = std::min(1.0, o.miss_rate + o.occluded_miss * (1.0 - v));
        if (rng.unit() < miss) {
            continue;
        }
        // Edges as first and last columns and rows, moved one by one.
        int32_t x0 = t.left + rng.whole(-o.jitter, o.jitter);
        int32_t y0 = t.top + rng.whole(-o.jitter, o.jitter);
        int32_t x1 = t.left + t.width - 1 + rng.whole(-o.jitter, o.jitter);
        int32_t y1 = t.top + t.height - 1 + rng.whole(-o.jitter, o.jitter);
        x0 = std::clamp(x0, 0, width_ - 1);
        y0 = std::clamp(y0, 0, height_ - 1);
        x1 = std::clamp(x1, x0, width_ - 1);
        y1 = std::clamp(y1, y0, height_ - 1);
        const double score =
            clamp_unit(o.score_low + (o.score_high - o.score_low) * v + o.score_noise * (2.0 * rng.unit() - 1.0));
        append_line(out, frame, x0, y0, x1 - x0 + 1, y1 - y0 + 1, score);
    }
    auto count = static_cast<int32_t>(o.false_positives);
    if (rng.unit() < o.false_positives - count) {
        ++count;
    }
    const int32_t most = std::max(4, std::min(width_, height_) / 4);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t w = rng.whole(4, most);
        const int32_t h = rng.whole(4, most);
        const int32_t left = rng.whole(0, width_ - w);
        const int32_t top = rng.whole(0, height_ - h);
        const double score = o.false_score_low + (o.false_score_high - o.false_score_low) * rng.unit();
        append_line(out, frame, left, top, w, h, score);
    }
    return out;
}

} // namespace syr
