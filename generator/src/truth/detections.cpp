/*
 * Plays a detector over the true boxes of a frame. frame_detections() first misses, shifts, scores
 * and doubles the real objects, then adds false positives, measures their overlap with the truth,
 * and last of all may redraw the scores. The random streams depend only on seed and frame, so
 * frames can be made in any order. Within a frame each draw shifts those after it in its stream,
 * so adding or moving one changes the output. The text functions print the list in its own order.
 */
#include "generator/truth/detections.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "generator/scene/splitmix64.h"
#include "generator/scene/text_out.h"
#include "generator/truth/ground_truth.h"
#include "truth/detector_chain.h"
#include "truth/detector_draws.h"

namespace syr {
namespace {

double clamp_unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The seed fills the upper 32 bits and the frame the lower; the frame passes through uint32_t so
// that a sign cannot spread into the seed. The salt gives one frame several streams.
SplitMix64 frame_stream(uint32_t seed, int32_t frame, uint64_t salt) {
    return SplitMix64(((static_cast<uint64_t>(seed) << 32) | static_cast<uint32_t>(frame)) ^ salt);
}

// A box by its first and last columns and rows, which may lie outside the
// image until it is cut.
struct Edges {
    int32_t x0, y0, x1, y1;
};

// Cut to the image; an edge that passed its opposite is put back onto it.
Detection cut(Edges e, int32_t width, int32_t height, DetectionKind kind) {
    // The first edges are cut before the last ones, which take them as their lower limit. The box
    // therefore keeps at least one pixel: in a width of 100, columns 105..110 become 99..99. The
    // image must be at least 1 x 1.
    e.x0 = std::clamp(e.x0, 0, width - 1);
    e.y0 = std::clamp(e.y0, 0, height - 1);
    e.x1 = std::clamp(e.x1, e.x0, width - 1);
    e.y1 = std::clamp(e.y1, e.y0, height - 1);
    Detection d;
    d.left = e.x0;
    d.top = e.y0;
    d.width = e.x1 - e.x0 + 1;
    d.height = e.y1 - e.y0 + 1;
    d.kind = kind;
    return d;
}

Edges edges_of(const Detection &d) {
    // The last column and row belong to the box: left 10 and width 5 end at 14.
    return {d.left, d.top, d.left + d.width - 1, d.top + d.height - 1};
}

// Pixels shared by the two boxes, and covered by either.
void set_overlap(Detection &d, const Truth &t) {
    const int64_t w = std::min(d.left + d.width, t.left + t.width) - std::max(d.left, t.left);
    const int64_t h = std::min(d.top + d.height, t.top + t.height) - std::max(d.top, t.top);
    // Both sides are tested, since two negative ones would multiply to a positive area. Two 10 x
    // 10 boxes set 5 columns apart share 50 pixels and cover 150, an IoU of 1/3.
    const int64_t shared = w > 0 && h > 0 ? w * h : 0;
    d.overlap = shared;
    d.joint = (static_cast<int64_t>(d.width) * d.height) + (static_cast<int64_t>(t.width) * t.height) - shared;
}

// The nearest whole number, halves away from zero.
int32_t nearest(double v) {
    return static_cast<int32_t>(std::round(v));
}

void append_line(std::string &out, int32_t frame, const Detection &d) {
    // Four decimals from a whole number of ten-thousandths.
    const auto units = static_cast<int32_t>(std::floor(d.score * 10000.0 + 0.5));
    // Columns and rows count from 1 in the text and from 0 inside; the frame number is printed as
    // given.
    out += std::to_string(frame) + ",-1," + std::to_string(d.left + 1) + "," + std::to_string(d.top + 1) + "," +
           std::to_string(d.width) + "," + std::to_string(d.height) + "," + fixed_point(units, 4) + ",-1,-1,-1\n";
}

} // namespace

const char *detection_kind_name(DetectionKind kind) {
    switch (kind) {
    case DetectionKind::tp:
        return "tp";
    case DetectionKind::duplicate:
        return "duplicate";
    case DetectionKind::fp_near:
        return "fp_near";
    case DetectionKind::fp_lookalike:
        return "fp_lookalike";
    case DetectionKind::fp_edge:
        return "fp_edge";
    case DetectionKind::fp_uniform:
        return "fp_uniform";
    }
    return "";
}

// Without stateful options there is no chain, and every object keeps the default state: not lost,
// no shifts. Copies of a Detector share one chain, with its cache and lock.
Detector::Detector(const DetectionOptions &options, uint32_t seed, int32_t width, int32_t height)
    : options_(options), seed_(seed), width_(width), height_(height),
      chain_(options.stateful() ? std::make_shared<DetectorChain>(options, seed) : nullptr) {}

std::vector<Detection> Detector::frame_detections(int32_t frame, const std::vector<Truth> &truth) const {
    const DetectionOptions &o = options_;
    // rng serves misses, jitter, the scores of true boxes and unplaced false positives; second
    // serves duplicates, placed false positives and calibrated scores. Turning duplicates on thus
    // leaves the true boxes as they were.
    SplitMix64 rng = frame_stream(seed_, frame, 0x6a09e667f3bcc909ULL);
    SplitMix64 second = frame_stream(seed_, frame, 0x3c6ef372fe94f82bULL);
    std::vector<Detection> out;
    for (const Truth &t : truth) {
        const double v = t.visibility();
        ChainState state;
        if (chain_) {
            state = chain_->at(t.id, frame);
        }
        const double base = state.lost ? o.burst_miss : o.miss_rate;
        // Hidden objects are missed more often: a base of 0.1, occluded_miss 0.5 and visibility
        // 0.4 give 0.1 + 0.5 x 0.6 = 0.4.
        const double miss = std::min(1.0, base + o.occluded_miss * (1.0 - v));
        if (rng.unit() < miss) {
            continue;
        }
        // Braces evaluate from left to right, so the four draws go to left, top, right and bottom
        // in that order; function arguments would not promise this. Each edge moves by itself, so
        // the size changes too.
        Edges e{t.left + rng.whole(-o.jitter, o.jitter), t.top + rng.whole(-o.jitter, o.jitter),
                t.left + t.width - 1 + rng.whole(-o.jitter, o.jitter),
                t.top + t.height - 1 + rng.whole(-o.jitter, o.jitter)};
        if (o.jitter_scale > 0.0) {
            // The chain's shifts have no unit and are scaled by the box: jitter_scale 0.1, width
            // 40 and shift 1.5 move an edge by 6 pixels.
            const double across = o.jitter_scale * t.width;
            const double down = o.jitter_scale * t.height;
            e.x0 += nearest(across * state.shift[0]);
            e.y0 += nearest(down * state.shift[1]);
            e.x1 += nearest(across * state.shift[2]);
            e.y1 += nearest(down * state.shift[3]);
        }
        Detection d = cut(e, width_, height_, DetectionKind::tp);
        d.gt_id = t.id;
        // Visibility runs the score from score_low at 0 to score_high at 1, before the noise is
        // added and the sum is held in 0..1.
        d.score = clamp_unit(o.score_low + (o.score_high - o.score_low) * v + o.score_noise * (2.0 * rng.unit() - 1.0));
        set_overlap(d, t);
        out.push_back(d);
        // With duplicates off, nothing is drawn from second here.
        if (o.duplicates > 0.0 && second.unit() < o.duplicates) {
            const int32_t way = second.whole(0, 3);
            // A box of side s moved by m along it has IoU (s - m) / (s + m) with itself, so m = s
            // (1 - IoU) / (1 + IoU). For 0.5 and a side of 30, m is 10: 20 shared of 40. Rounding
            // and the cut at the image can change this a little.
            const double keep = (1.0 - o.duplicate_iou) / (1.0 + o.duplicate_iou);
            const int32_t along = nearest((way < 2 ? d.width : d.height) * keep);
            Edges twin = edges_of(d);
            const int32_t dx = way == 0 ? -along : way == 1 ? along : 0;
            const int32_t dy = way == 2 ? -along : way == 3 ? along : 0;
            twin = {twin.x0 + dx, twin.y0 + dy, twin.x1 + dx, twin.y1 + dy};
            Detection dup = cut(twin, width_, height_, DetectionKind::duplicate);
            dup.gt_id = t.id;
            dup.score = d.score;
            // Measured against the object, not against the box it doubles.
            set_overlap(dup, t);
            out.push_back(dup);
        }
    }
    // The longest side of a random box: 120 in a 640 x 480 image. The floor of 4 keeps the range
    // 4..most from being empty.
    const int32_t most = std::max(4, std::min(width_, height_) / 4);
    const auto uniform_box = [&](SplitMix64 &r, DetectionKind kind) {
        // The size is drawn before the place, so that the place can be limited to where the box
        // fits whole.
        const int32_t w = r.whole(4, most);
        const int32_t h = r.whole(4, most);
        const int32_t left = r.whole(0, width_ - w);
        const int32_t top = r.whole(0, height_ - h);
        return cut({left, top, left + w - 1, top + h - 1}, width_, height_, kind);
    };
    const auto false_score = [&](SplitMix64 &r) {
        return o.false_score_low + (o.false_score_high - o.false_score_low) * r.unit();
    };
    // The fraction left over becomes the chance of one more: 2.3 gives two, and a third with
    // chance 0.3.
    auto count = static_cast<int32_t>(o.false_positives);
    const size_t first_false = out.size();
    if (!o.placed_false_positives()) {
        if (rng.unit() < o.false_positives - count) {
            ++count;
        }
        for (int32_t i = 0; i < count; ++i) {
            Detection d = uniform_box(rng, DetectionKind::fp_uniform);
            d.score = false_score(rng);
            out.push_back(d);
        }
    } else {
        if (o.false_positive_count == FalsePositiveCount::poisson) {
            // The Poisson count replaces the whole part rather than adding to it.
            count = detector_draws::poisson(second, o.false_positives);
        } else if (second.unit() < o.false_positives - count) {
            ++count;
        }
        std::vector<const Truth *> seen;
        for (const Truth &t : truth) {
            if (t.visible_pixels > 0) {
                seen.push_back(&t);
            }
        }
        for (int32_t i = 0; i < count; ++i) {
            // One draw picks the kind by slices: with shares 0.3, 0.2 and 0.1, below 0.3 is near,
            // below 0.5 a lookalike, below 0.6 an edge, the rest uniform. The lower bounds are
            // tested again so that a slice with no object to copy falls to uniform and not to the
            // next kind.
            const double place = second.unit();
            Detection d;
            if (place < o.fp_near && !seen.empty()) {
                const Truth &t = *seen[static_cast<size_t>(second.whole(0, static_cast<int32_t>(seen.size()) - 1))];
                const bool down = second.whole(0, 1) == 1;
                const bool forward = second.whole(0, 1) == 1;
                const int32_t side = down ? t.height : t.width;
                const int32_t other = down ? t.width : t.height;
                // Moves the copy by half to all of the object's side, so it covers at most half of
                // it that way: 10 to 20 pixels for a side of 20.
                const int32_t along = second.whole((side + 1) / 2, side) * (forward ? 1 : -1);
                const int32_t across = second.whole(-(other / 2), other / 2);
                const int32_t dx = down ? across : along;
                const int32_t dy = down ? along : across;
                d = cut({t.left + dx, t.top + dy, t.left + t.width - 1 + dx, t.top + t.height - 1 + dy}, width_,
                        height_, DetectionKind::fp_near);
            } else if (place >= o.fp_near && place < o.fp_near + o.fp_lookalike && !truth.empty()) {
                const Truth &t = truth[static_cast<size_t>(second.whole(0, static_cast<int32_t>(truth.size()) - 1))];
                const int32_t left = second.whole(0, width_ - t.width);
                const int32_t top = second.whole(0, height_ - t.height);
                d = cut({left, top, left + t.width - 1, top + t.height - 1}, width_, height_,
                        DetectionKind::fp_lookalike);
            } else if (place >= o.fp_near + o.fp_lookalike && place < o.fp_near + o.fp_lookalike + o.fp_edge) {
                const int32_t w = second.whole(4, most);
                const int32_t h = second.whole(4, most);
                const int32_t edge = second.whole(0, 3);
                // Edges 0 to 3 are left, top, right and bottom; the box touches that one, and its
                // place along it is drawn.
                const int32_t left = edge == 0 ? 0 : edge == 2 ? width_ - w : second.whole(0, width_ - w);
                const int32_t top = edge == 1 ? 0 : edge == 3 ? height_ - h : second.whole(0, height_ - h);
                d = cut({left, top, left + w - 1, top + h - 1}, width_, height_, DetectionKind::fp_edge);
            } else {
                d = uniform_box(second, DetectionKind::fp_uniform);
            }
            d.score = false_score(second);
            out.push_back(d);
        }
    }
    // A false positive's IoU: its largest with any object of the frame.
    for (size_t i = first_false; i < out.size(); ++i) {
        Detection best = out[i];
        for (const Truth &t : truth) {
            Detection with = out[i];
            set_overlap(with, t);
            // Compares fractions by cross products, without division: 15 of 60 beats 20 of 100, as
            // 15 x 100 > 20 x 60. A joint of 0 means nothing is measured yet; on a tie the earlier
            // object stays.
            if (best.joint == 0 || with.overlap * best.joint > best.overlap * with.joint) {
                best = with;
            }
        }
        out[i].overlap = best.overlap;
        out[i].joint = best.joint;
    }
    if (o.score_model == ScoreModel::calibrated) {
        const int32_t n = o.calibration_a + o.calibration_b;
        for (Detection &d : out) {
            // Comes last because it needs the final overlaps. Only a true box with IoU of at least
            // 1/2 is right; a duplicate is not, however well it fits.
            const bool right = d.kind == DetectionKind::tp && 2 * d.overlap >= d.joint;
            // A right box takes the next larger of the same number of uniforms: with a = 3 and b =
            // 2, the 4th smallest of 5 against the 3rd. Where a / (a + b) of the boxes are right,
            // a score s then means a chance s of being right.
            d.score = detector_draws::beta_order(second, n, right ? o.calibration_a + 1 : o.calibration_a);
        }
    }
    return out;
}

std::string Detector::frame_lines(int32_t frame, const std::vector<Truth> &truth) const {
    return detection_lines(frame, frame_detections(frame, truth));
}

std::string detection_lines(int32_t number, const std::vector<Detection> &detections) {
    std::string out;
    for (const Detection &d : detections) {
        append_line(out, number, d);
    }
    return out;
}

// Keeps the order of detection_lines(), so that line numbers match when first_line continues the
// count from earlier frames.
std::string provenance_lines(const std::vector<Detection> &detections, int64_t first_line) {
    std::string out;
    int64_t line = first_line;
    for (const Detection &d : detections) {
        out += std::to_string(line++) + "," + detection_kind_name(d.kind) + "," + std::to_string(d.gt_id) + "," +
               fixed6(d.overlap, d.joint) + "\n";
    }
    return out;
}

} // namespace syr
