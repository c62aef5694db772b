// CLEAR MOT: per frame a matching that first keeps the previous frame's
// pairs and then maximises the similarity, at IoU 0.5.
#include <algorithm>
#include <cmath>
#include <limits>

#include "assignment.h"
#include "metrics.h"

namespace sye {
namespace {

// Taken off the threshold so that a similarity meant to be exactly 0.5 but rounded a hair below it
// still counts as a pair.
constexpr double eps = std::numeric_limits<double>::epsilon();
constexpr double threshold = 0.5;

// Works only from the counts and MOTP_sum, so a single sequence and a combined result go through
// the same formulas. Each divisor is held at 1 or more, which gives 0 instead of NaN where nothing
// was counted. With TP 80, FN 20, FP 10 and IDSW 5, MODA is 70/100 = 0.7 and MOTA is 65/100 =
// 0.65.
void final_fields(ClearResult &r) {
    const double ids = static_cast<double>(r.MT + r.ML + r.PT);
    const double tp = static_cast<double>(r.TP), fn = static_cast<double>(r.FN), fp = static_cast<double>(r.FP),
                 sw = static_cast<double>(r.IDSW);
    r.MTR = {static_cast<double>(r.MT) / std::max(1.0, ids), false};
    r.MLR = {static_cast<double>(r.ML) / std::max(1.0, ids), false};
    r.PTR = {static_cast<double>(r.PT) / std::max(1.0, ids), false};
    r.Re = {tp / std::max(1.0, tp + fn), false};
    r.Pr = {tp / std::max(1.0, tp + fp), false};
    r.MODA = {(tp - fp) / std::max(1.0, tp + fn), false};
    r.MOTA = {(tp - fp - sw) / std::max(1.0, tp + fn), false};
    r.MOTP = {r.MOTP_sum.value / std::max(1.0, tp), false};
    r.sMOTA = {(r.MOTP_sum.value - fp - sw) / std::max(1.0, tp + fn), false};
    r.F1 = {tp / std::max(1.0, tp + 0.5 * fn + 0.5 * fp), false};
    r.FP_per_frame = {fp / std::max(1.0, static_cast<double>(r.Frames)), false};
    // The logarithm of 0 is minus infinity, so zero switches stay 0. One switch also costs nothing
    // here, and ten cost as much as one false positive.
    const double log_sw = r.IDSW > 0 ? std::log10(sw) : sw;
    r.MOTAL = {(tp - fp - log_sw) / std::max(1.0, tp + fn), false};
}

} // namespace

// Works on the relabelled ids, which index the per-id vectors below, and on frames counted from 0.
// A null events skips the logging and leaves the counts as they are.
ClearResult clear_sequence(const SequenceData &d, std::vector<ClearEvent> *events) {
    ClearResult r;
    const auto add = [events](int frame, ClearEvent::Kind kind, int gt, int tracker, double iou, int previous) {
        if (events != nullptr) {
            events->push_back({frame, kind, gt, tracker, previous, iou});
        }
    };
    // The events of a frame left unmatched, in the rows' order.
    const auto unmatched = [&](int frame, const FrameData &f, bool gt_side, bool tracker_side) {
        for (size_t i = 0; gt_side && i < f.gt_ids.size(); ++i) {
            add(frame, ClearEvent::miss, f.gt_ids[i], -1, 0, -1);
        }
        for (size_t j = 0; tracker_side && j < f.tracker_ids.size(); ++j) {
            add(frame, ClearEvent::false_positive, -1, f.tracker_ids[j], 0, -1);
        }
    };
    // The two early returns below never reach the frame loop, so the misses and false positives of
    // such a sequence have to be logged here.
    if (d.num_tracker_dets == 0 || d.num_gt_dets == 0) {
        for (size_t k = 0; k < d.frames.size(); ++k) {
            unmatched(static_cast<int>(k), d.frames[k], true, true);
        }
    }
    // Returns before final_fields, so MLR is set by hand. A sequence empty on both sides ends here
    // too, with FN and ML at 0.
    if (d.num_tracker_dets == 0) {
        r.FN = d.num_gt_dets;
        r.ML = d.num_gt_ids;
        r.MLR = {1.0, false};
        return r;
    }
    if (d.num_gt_dets == 0) {
        r.FP = d.num_tracker_dets;
        r.MLR = {1.0, false};
        return r;
    }
    const int ng = d.num_gt_ids;
    std::vector<double> gt_count(ng, 0.), matched_count(ng, 0.), frag_count(ng, 0.);
    // -1: none (the ids are relabelled from 0).
    std::vector<int> prev_tracker(ng, -1), prev_step_tracker(ng, -1), next_step(ng, -1);
    // Per ground-truth id, the tracker before its latest gap.
    std::vector<int> before_gap(ng, -1);
    for (size_t n = 0; n < d.frames.size(); ++n) {
        const FrameData &f = d.frames[n];
        const int frame = static_cast<int>(n);
        const int g = static_cast<int>(f.gt_ids.size()), t = static_cast<int>(f.tracker_ids.size());
        if (g == 0) {
            r.FP += t;
            unmatched(frame, f, false, true);
            continue;
        }
        // Like the branch above, this continues before the swap at the loop's end.
        // prev_step_tracker therefore keeps the pairs from before the empty frame, and such a
        // frame alone does not break a run. The objects still count as present, which lowers their
        // matched ratio.
        if (t == 0) {
            r.FN += g;
            unmatched(frame, f, true, false);
            for (int id : f.gt_ids) {
                gt_count[id] += 1;
            }
            continue;
        }
        const Matrix &s = f.similarity;
        Matrix score(g, t), cost(g, t);
        for (int i = 0; i < g; ++i) {
            for (int j = 0; j < t; ++j) {
                // The 1000 outweighs what similarities can add, so a kept pair at 0.55 scores
                // 1000.55 and beats a new one at 0.95. An id without a previous pair holds -1,
                // which equals no tracker id. The threshold test then zeroes the bonus as well, so
                // a previous pair that has drifted below 0.5 is not kept.
                double v = 1000.0 * (f.tracker_ids[j] == prev_step_tracker[f.gt_ids[i]] ? 1 : 0) + s(i, j);
                if (s(i, j) < threshold - eps) {
                    v = 0;
                }
                score(i, j) = v;
                cost(i, j) = -v;
            }
        }
        Assignment m = linear_sum_assignment(cost);
        std::fill(next_step.begin(), next_step.end(), -1);
        int num = 0;
        double motp = 0; // Python's sum() over the matches, in order
        std::vector<bool> gt_matched(static_cast<size_t>(g), false), tracker_matched(static_cast<size_t>(t), false);
        for (size_t k = 0; k < m.rows.size(); ++k) {
            // The assignment may also pair rows and columns whose score was zeroed; those are not
            // matches and stay a miss and a false positive.
            if (!(score(m.rows[k], m.cols[k]) > 0 + eps)) {
                continue;
            }
            const int gid = f.gt_ids[m.rows[k]], tid = f.tracker_ids[m.cols[k]];
            const double iou = s(m.rows[k], m.cols[k]);
            gt_matched[static_cast<size_t>(m.rows[k])] = true;
            tracker_matched[static_cast<size_t>(m.cols[k])] = true;
            add(frame, ClearEvent::match, gid, tid, iou, -1);
            // Compares with the last match however long ago it was: tracker 3, a gap, then tracker
            // 5 is one switch, logged with 3 as the previous tracker. This must run before
            // prev_tracker is overwritten below.
            if (prev_tracker[gid] != -1 && prev_tracker[gid] != tid) {
                ++r.IDSW;
                add(frame, ClearEvent::id_switch, gid, tid, iou, prev_tracker[gid]);
            }
            // frag_count is raised only after this loop, so here it counts the runs begun in
            // earlier frames. An object's first match is thus no fragmentation.
            if (prev_step_tracker[gid] == -1 && frag_count[gid] > 0) {
                add(frame, ClearEvent::fragmentation, gid, tid, iou, before_gap[gid]);
            }
            matched_count[gid] += 1;
            prev_tracker[gid] = tid;
            next_step[gid] = tid;
            motp += s(m.rows[k], m.cols[k]);
            ++num;
        }
        for (int i = 0; i < g; ++i) {
            if (!gt_matched[static_cast<size_t>(i)]) {
                add(frame, ClearEvent::miss, f.gt_ids[i], -1, 0, -1);
            }
        }
        for (int j = 0; j < t; ++j) {
            if (!tracker_matched[static_cast<size_t>(j)]) {
                add(frame, ClearEvent::false_positive, -1, f.tracker_ids[j], 0, -1);
            }
        }
        for (int id : f.gt_ids) {
            gt_count[id] += 1;
        }
        // Goes over all ids, not just this frame's, because an object absent from the frame also
        // ends its run. It needs both the old and the new step, so it must come before the swap.
        for (int id = 0; id < ng; ++id) {
            if (prev_step_tracker[id] == -1 && next_step[id] != -1) {
                frag_count[id] += 1;
            }
            if (prev_step_tracker[id] != -1 && next_step[id] == -1) {
                before_gap[id] = prev_step_tracker[id];
            }
        }
        prev_step_tracker.swap(next_step);
        r.TP += num;
        r.FN += g - num;
        r.FP += t - num;
        if (num > 0) {
            // Turns into a float with the first match; a sequence without matches keeps its
            // initial value and flag.
            r.MOTP_sum = {(r.MOTP_sum.integer ? 0.0 : r.MOTP_sum.value) + motp, false};
        }
    }
    for (int id = 0; id < ng; ++id) {
        if (gt_count[id] > 0) {
            double ratio = matched_count[id] / gt_count[id];
            // The bounds are uneven: 8 matched frames of 10 is 0.8 and still PT, while 2 of 10 is
            // 0.2 and already PT.
            if (ratio > 0.8) {
                ++r.MT;
            } else if (ratio >= 0.2) {
                ++r.PT;
            }
        }
        if (frag_count[id] > 0) {
            // frag_count holds the number of matched runs, so three runs make two fragmentations.
            r.Frag += static_cast<int64_t>(frag_count[id] - 1);
        }
    }
    // Taken as the remainder, so it also covers an id that was counted in no frame.
    r.ML = ng - r.MT - r.PT;
    r.Frag_float = true;
    r.Frames = static_cast<int64_t>(d.frames.size());
    final_fields(r);
    return r;
}

// Adds up the counts and derives the ratios anew instead of averaging them. Recalls of 90/100 and
// 0/900 combine to 90/1000 = 0.09, not 0.45.
ClearResult clear_combine(const std::vector<const ClearResult *> &all) {
    ClearResult r;
    for (const ClearResult *s : all) {
        r.TP += s->TP;
        r.FN += s->FN;
        r.FP += s->FP;
        r.IDSW += s->IDSW;
        r.MT += s->MT;
        r.PT += s->PT;
        r.ML += s->ML;
        r.Frag += s->Frag;
        r.Frag_float = r.Frag_float || s->Frag_float;
        r.Frames += s->Frames;
        // Python's sum() of ints and floats: an int until the first float.
        if (r.MOTP_sum.integer && s->MOTP_sum.integer) {
            r.MOTP_sum.value += s->MOTP_sum.value;
        } else {
            r.MOTP_sum = {r.MOTP_sum.value + s->MOTP_sum.value, false};
        }
    }
    final_fields(r);
    return r;
}

} // namespace sye
