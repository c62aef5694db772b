// Identity metrics: one global matching of ground-truth ids to tracker ids
// that minimises the false negatives and positives over the sequence.
#include <algorithm>

#include "assignment.h"
#include "metrics.h"

namespace sye {
namespace {

// Builds a square cost matrix over whole-sequence ids, in which an id can pair with an id of the
// other side or stay alone, and lets one assignment choose the cheapest set of pairs. The false
// negatives and positives are read back from the chosen cells, and the true positives follow from
// them. The end of the file runs the four metric families side by side, for one sequence or for a
// combination.
constexpr double threshold = 0.5;

// Needs the three counts final. With IDTP 8, IDFP 2 and IDFN 4: IDR 8/12, IDP 8/10, IDF1 8 / (8 +
// 1 + 2).
void final_fields(IdentityResult &r) {
    const double tp = static_cast<double>(r.IDTP), fn = static_cast<double>(r.IDFN), fp = static_cast<double>(r.IDFP);
    r.IDR = {tp / std::max(1.0, tp + fn), false};
    r.IDP = {tp / std::max(1.0, tp + fp), false};
    r.IDF1 = {tp / std::max(1.0, tp + 0.5 * fp + 0.5 * fn), false};
}

} // namespace

IdentityResult identity_sequence(const SequenceData &d) {
    IdentityResult r;
    if (d.num_tracker_dets == 0) {
        r.IDFN = d.num_gt_dets;
        return r;
    }
    if (d.num_gt_dets == 0) {
        r.IDFP = d.num_tracker_dets;
        return r;
    }
    const int ng = d.num_gt_ids, nt = d.num_tracker_ids, n = ng + nt;
    Matrix potential(ng, nt);
    std::vector<double> gt_count(ng, 0.), tr_count(nt, 0.);
    for (const FrameData &f : d.frames) {
        const Matrix &s = f.similarity;
        for (int i = 0; i < s.rows; ++i) {
            for (int j = 0; j < s.cols; ++j) {
                if (s(i, j) >= threshold) {
                    potential(f.gt_ids[i], f.tracker_ids[j]) += 1;
                }
            }
        }
        for (int id : f.gt_ids) {
            gt_count[id] += 1;
        }
        for (int id : f.tracker_ids) {
            tr_count[id] += 1;
        }
    }
    Matrix fp(n, n), fn(n, n);
    for (int i = ng; i < n; ++i) {
        for (int j = 0; j < nt; ++j) {
            fp(i, j) = 1e10;
        }
    }
    for (int i = 0; i < ng; ++i) {
        for (int j = nt; j < n; ++j) {
            fn(i, j) = 1e10;
        }
    }
    for (int g = 0; g < ng; ++g) {
        for (int j = 0; j < nt; ++j) {
            fn(g, j) = gt_count[g];
        }
        fn(g, nt + g) = gt_count[g];
    }
    for (int t = 0; t < nt; ++t) {
        for (int i = 0; i < ng; ++i) {
            fp(i, t) = tr_count[t];
        }
        fp(t + ng, t) = tr_count[t];
    }
    for (int i = 0; i < ng; ++i) {
        for (int j = 0; j < nt; ++j) {
            // Frames that the two ids share are no errors. Counts 10 and 8 with 6 shared cost 4 +
            // 2 = 6, against 18 for leaving both alone.
            fn(i, j) -= potential(i, j);
            fp(i, j) -= potential(i, j);
        }
    }
    Matrix cost(n, n);
    for (size_t k = 0; k < cost.data.size(); ++k) {
        cost.data[k] = fn.data[k] + fp.data[k];
    }
    Assignment m = linear_sum_assignment(cost);
    // Whole counts: any order of adding gives the same total.
    double sum_fn = 0, sum_fp = 0, sum_gt = 0;
    for (size_t k = 0; k < m.rows.size(); ++k) {
        sum_fn += fn(m.rows[k], m.cols[k]);
        sum_fp += fp(m.rows[k], m.cols[k]);
    }
    for (double c : gt_count) {
        sum_gt += c;
    }
    r.IDFN = static_cast<int64_t>(sum_fn);
    r.IDFP = static_cast<int64_t>(sum_fp);
    // Each ground-truth detection is either kept or a false negative.
    r.IDTP = static_cast<int64_t>(sum_gt - static_cast<double>(r.IDFN));
    final_fields(r);
    return r;
}

// Ratios are computed again from the summed counts, not averaged, so long sequences weigh more.
IdentityResult identity_combine(const std::vector<const IdentityResult *> &all) {
    IdentityResult r;
    for (const IdentityResult *s : all) {
        r.IDTP += s->IDTP;
        r.IDFN += s->IDFN;
        r.IDFP += s->IDFP;
    }
    final_fields(r);
    return r;
}

CountResult count_sequence(const SequenceData &d) {
    return {d.num_tracker_dets, d.num_gt_dets, d.num_tracker_ids, d.num_gt_ids};
}

CountResult count_combine(const std::vector<const CountResult *> &all) {
    CountResult r;
    for (const CountResult *s : all) {
        r.Dets += s->Dets;
        r.GT_Dets += s->GT_Dets;
        r.IDs += s->IDs;
        r.GT_IDs += s->GT_IDs;
    }
    return r;
}

MetricResults metrics_sequence(const SequenceData &d) {
    return {hota_sequence(d), clear_sequence(d), identity_sequence(d), count_sequence(d)};
}

MetricResults metrics_combine(const std::vector<const MetricResults *> &all) {
    std::vector<const HotaResult *> h;
    std::vector<const ClearResult *> c;
    std::vector<const IdentityResult *> i;
    std::vector<const CountResult *> n;
    for (const MetricResults *m : all) {
        // The lists only point into the caller's results, which must live until the combination
        // returns.
        h.push_back(&m->hota);
        c.push_back(&m->clear);
        i.push_back(&m->identity);
        n.push_back(&m->count);
    }
    return {hota_combine(h), clear_combine(c), identity_combine(i), count_combine(n)};
}

} // namespace sye
