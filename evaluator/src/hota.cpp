// HOTA over the 19 localisation thresholds: detections matched per frame to
// maximise the global alignment of their ids times their similarity.
#include <algorithm>
#include <cmath>
#include <limits>

#include "assignment.h"
#include "metrics.h"
#include "numpy_sum.h"

namespace sye {
namespace {

// Scores one sequence in two passes over its frames, then merges sequences. The first pass
// collects, for each pair of ids, how much similarity they share, and turns it into one alignment
// value per pair. The second solves one assignment per frame on alignment times similarity and
// counts its pairs at every threshold. Association scores need the match counts of the whole
// sequence, so they and the per-row verdicts come last. Sequence and combination both end in
// final_fields, which needs the counts, AssA and LocA already final.
constexpr double eps = std::numeric_limits<double>::epsilon();

// The fields that follow from the counts, for a sequence and a combination.
void final_fields(HotaResult &r) {
    for (int a = 0; a < kAlphas; ++a) {
        // Counts are whole, so the floor of 1 only acts when the denominator is 0, and then gives
        // 0 instead of NaN. With TP 6, FN 2 and FP 4: DetRe 0.75, DetPr 0.6, DetA 6/12 = 0.5.
        r.DetRe[a] = r.TP[a] / std::max(1.0, r.TP[a] + r.FN[a]);
        r.DetPr[a] = r.TP[a] / std::max(1.0, r.TP[a] + r.FP[a]);
        r.DetA[a] = r.TP[a] / std::max(1.0, r.TP[a] + r.FN[a] + r.FP[a]);
        r.HOTA[a] = std::sqrt(r.DetA[a] * r.AssA[a]);
        r.OWTA[a] = std::sqrt(r.DetRe[a] * r.AssA[a]);
    }
    // Index 0 is the loosest threshold, 0.05; false marks the number as a float.
    r.hota0 = {r.HOTA[0], false};
    r.loca0 = {r.LocA[0], false};
    r.hota_loca0 = {r.hota0.value * r.loca0.value, false};
}

} // namespace

double hota_alpha(int a) {
    // numpy's arange: start + i * (the second value minus the first).
    const double start = 0.05, step = (0.05 + 0.05) - 0.05;
    return a == 0 ? start : start + a * step;
}

HotaResult hota_sequence(const SequenceData &d, std::vector<HotaRow> *rows) {
    HotaResult r;
    // Marked as integer zeros until final_fields replaces them with floats. The early return below
    // skips final_fields, so hota0 and hota_loca0 keep the integer mark there.
    r.hota0 = {0, true};
    r.loca0 = {0, true};
    r.hota_loca0 = {0, true};
    if (d.num_tracker_dets == 0 || d.num_gt_dets == 0) {
        for (int a = 0; a < kAlphas; ++a) {
            if (d.num_tracker_dets == 0) {
                r.FN[a] = static_cast<double>(d.num_gt_dets);
            } else {
                r.FP[a] = static_cast<double>(d.num_tracker_dets);
            }
            // With TP at 0 this 1.0 has no weight in hota_combine.
            r.LocA[a] = 1.0;
        }
        r.loca0 = {1.0, false};
        if (rows != nullptr) {
            for (size_t f = 0; f < d.frames.size(); ++f) {
                for (int id : d.frames[f].gt_ids) {
                    HotaRow row;
                    row.frame = static_cast<int>(f) + 1;
                    row.gt_id = d.gt_labels[static_cast<size_t>(id)];
                    // -1 at a threshold means that the row has no match there, the same mark as in
                    // the full path.
                    std::fill(std::begin(row.score), std::end(row.score), -1.0);
                    rows->push_back(row);
                }
            }
        }
        return r;
    }
    const int ng = d.num_gt_ids, nt = d.num_tracker_ids;
    Matrix potential(ng, nt);
    std::vector<double> gt_count(ng, 0.), tr_count(nt, 0.);
    std::vector<double> col_sum, row_sum;
    for (const FrameData &f : d.frames) {
        const Matrix &s = f.similarity;
        const int g = s.rows, t = s.cols;
        if (g > 0 && t > 0) {
            // similarity.sum(0) and .sum(1) as numpy orders them.
            col_sum.assign(t, 0.);
            // A single column lies contiguous in memory and is summed pairwise; several columns
            // grow row by row. The two orders can differ in the last bit.
            if (t == 1) {
                col_sum[0] = pairwise_sum(s.data.data(), g);
            } else {
                for (int i = 0; i < g; ++i) {
                    for (int j = 0; j < t; ++j) {
                        col_sum[j] += s(i, j);
                    }
                }
            }
            row_sum.resize(g);
            for (int i = 0; i < g; ++i) {
                row_sum[i] = pairwise_sum(&s.data[static_cast<size_t>(i) * t], t);
            }
            for (int i = 0; i < g; ++i) {
                for (int j = 0; j < t; ++j) {
                    // The pair's share of the similarity in its row and column: with s 0.8, column
                    // sum 0.8 and row sum 1.0 it is 0.8 / 1.0 = 0.8, and a pair without rivals
                    // gets 1. The eps test avoids 0 / 0.
                    double denom = col_sum[j] + row_sum[i] - s(i, j);
                    double v = denom > 0 + eps ? s(i, j) / denom : 0.;
                    potential(f.gt_ids[i], f.tracker_ids[j]) += v;
                }
            }
        }
        // Counted also in frames where the other side is empty, because an id's whole length
        // enters the denominators below.
        for (int id : f.gt_ids) {
            gt_count[id] += 1;
        }
        for (int id : f.tracker_ids) {
            tr_count[id] += 1;
        }
    }
    Matrix align(ng, nt);
    for (int i = 0; i < ng; ++i) {
        for (int j = 0; j < nt; ++j) {
            // Shared weight over the union of both lengths: potential 6 with counts 10 and 8 gives
            // 6 / 12 = 0.5.
            align(i, j) = potential(i, j) / (gt_count[i] + tr_count[j] - potential(i, j));
        }
    }

    std::vector<Matrix> matches(kAlphas, Matrix(ng, nt));
    double alpha[kAlphas];
    for (int a = 0; a < kAlphas; ++a) {
        alpha[a] = hota_alpha(a);
        r.LocA[a] = 0;
    }
    // Each ground-truth row's pair (relabelled ids, -1: none) and similarity,
    // for the verdicts, which need the matches of every frame.
    struct Paired {
        int frame, gt, tracker;
        double sim;
    };
    std::vector<Paired> paired;
    for (size_t n = 0; n < d.frames.size(); ++n) {
        const FrameData &f = d.frames[n];
        const int g = static_cast<int>(f.gt_ids.size()), t = static_cast<int>(f.tracker_ids.size());
        if (rows != nullptr) {
            // Added before the empty-frame exit, so that a row in a frame without tracker boxes
            // still gets its verdict.
            for (int id : f.gt_ids) {
                paired.push_back({static_cast<int>(n) + 1, id, -1, 0.0});
            }
        }
        if (g == 0 || t == 0) {
            for (int a = 0; a < kAlphas; ++a) {
                r.FP[a] += t;
                r.FN[a] += g;
            }
            continue;
        }
        const Matrix &s = f.similarity;
        Matrix cost(g, t);
        for (int i = 0; i < g; ++i) {
            for (int j = 0; j < t; ++j) {
                // Negated because the solver minimises. The thresholds play no part here, so one
                // assignment serves all 19.
                cost(i, j) = -(align(f.gt_ids[i], f.tracker_ids[j]) * s(i, j));
            }
        }
        Assignment m = linear_sum_assignment(cost);
        if (rows != nullptr) {
            // This frame's g entries are the last ones in paired. The pointer holds only until the
            // next push_back, which may move the storage.
            Paired *first = paired.data() + (paired.size() - static_cast<size_t>(g));
            for (size_t k = 0; k < m.rows.size(); ++k) {
                first[m.rows[k]].tracker = f.tracker_ids[m.cols[k]];
                first[m.rows[k]].sim = s(m.rows[k], m.cols[k]);
            }
        }
        for (int a = 0; a < kAlphas; ++a) {
            int num = 0;
            double loc = 0; // Python's sum() over the matches, in order
            for (size_t k = 0; k < m.rows.size(); ++k) {
                double sim = s(m.rows[k], m.cols[k]);
                // The assignment can pair boxes of low or zero similarity; this test drops them.
                // Subtracting eps keeps a similarity that rounding left just under the threshold.
                if (sim >= alpha[a] - eps) {
                    ++num;
                    loc += sim;
                    matches[a](f.gt_ids[m.rows[k]], f.tracker_ids[m.cols[k]]) += 1;
                }
            }
            r.TP[a] += num;
            r.FN[a] += g - num;
            r.FP[a] += t - num;
            if (num > 0) {
                r.LocA[a] += loc;
            }
        }
    }
    // numpy sums the whole ng x nt products; the pairs never matched give
    // exact zeros there, so only the matched ones are computed, in place.
    std::vector<double> are(static_cast<size_t>(ng) * nt, 0.), re(are.size(), 0.), pr(are.size(), 0.);
    for (int a = 0; a < kAlphas; ++a) {
        const Matrix &mc = matches[a];
        const double tp = std::max(1.0, r.TP[a]);
        for (size_t n = 0; n < mc.data.size(); ++n) {
            const double m = mc.data[n];
            if (m == 0) {
                // The three arrays are reused for each threshold, so an unmatched pair must clear
                // what the previous one left.
                are[n] = re[n] = pr[n] = 0.;
                continue;
            }
            const int i = static_cast<int>(n / nt), j = static_cast<int>(n % nt);
            // Each of the pair's m matches contributes the pair's own score. With m 6 and counts
            // 10 and 8: 6 * 6/12 = 3 here, 3.6 for recall and 4.5 for precision.
            are[n] = m * (m / std::max(1.0, gt_count[i] + tr_count[j] - m));
            re[n] = m * (m / std::max(1.0, gt_count[i]));
            pr[n] = m * (m / std::max(1.0, tr_count[j]));
        }
        r.AssA[a] = numpy_total(are.data(), are.size()) / tp;
        r.AssRe[a] = numpy_total(re.data(), re.size()) / tp;
        r.AssPr[a] = numpy_total(pr.data(), pr.size()) / tp;
    }
    for (int a = 0; a < kAlphas; ++a) {
        // LocA held a sum of similarities until here. Without matches both floors apply and the
        // result is 1.
        r.LocA[a] = std::max(1e-10, r.LocA[a]) / std::max(1e-10, r.TP[a]);
    }
    final_fields(r);
    if (rows != nullptr) {
        for (const Paired &p : paired) {
            HotaRow row;
            row.frame = p.frame;
            row.gt_id = d.gt_labels[static_cast<size_t>(p.gt)];
            for (int a = 0; a < kAlphas; ++a) {
                row.score[a] = -1.0;
                // Repeats the test of the matching loop, so a row that passes has been counted in
                // matches.
                if (p.tracker >= 0 && p.sim >= alpha[a] - eps) {
                    const double m = matches[a](p.gt, p.tracker);
                    row.score[a] = m / std::max(1.0, gt_count[p.gt] + tr_count[p.tracker] - m);
                }
            }
            rows->push_back(row);
        }
    }
    return r;
}

HotaResult hota_combine(const std::vector<const HotaResult *> &all) {
    HotaResult r;
    for (int a = 0; a < kAlphas; ++a) {
        double tp = 0, fn = 0, fp = 0, re = 0, pr = 0, as = 0, loc = 0;
        for (const HotaResult *s : all) {
            tp += s->TP[a];
            fn += s->FN[a];
            fp += s->FP[a];
        }
        for (const HotaResult *s : all) {
            re += s->AssRe[a] * s->TP[a];
        }
        for (const HotaResult *s : all) {
            pr += s->AssPr[a] * s->TP[a];
        }
        for (const HotaResult *s : all) {
            as += s->AssA[a] * s->TP[a];
        }
        for (const HotaResult *s : all) {
            loc += s->LocA[a] * s->TP[a];
        }
        r.TP[a] = tp;
        r.FN[a] = fn;
        r.FP[a] = fp;
        r.AssRe[a] = re / std::max(1.0, tp);
        r.AssPr[a] = pr / std::max(1.0, tp);
        r.AssA[a] = as / std::max(1.0, tp);
        r.LocA[a] = std::max(1e-10, loc) / std::max(1e-10, tp);
    }
    final_fields(r);
    return r;
}

} // namespace sye
