/*
 * Reduces parsed rows to the per-frame ids and similarity matrices that scoring reads. Each entry
 * point works frame by frame: it computes the similarity of ground truth and tracker, matches them
 * where that can matter, and marks what to drop. Ids are then pushed in row order and the matrix
 * is cut with the same marks, so entry n of an id list belongs to row or column n. Ids are ranked
 * over the whole sequence, so finish has to run after the last frame. The tracker input is indexed
 * by the ground truth's frame number and must have at least as many frames.
 */
#include "preprocess.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "assignment.h"

namespace sye {
namespace {

// Slack for the threshold tests: an IoU that rounding left a hair under 0.5 still counts as 0.5,
// and a similarity must exceed 0 by more than this to be a match.
constexpr double eps = std::numeric_limits<double>::epsilon();
// Box files and mask files number the pedestrian class differently, so the two constants are not
// interchangeable.
constexpr long long kPedestrian = 1, kMaskPedestrian = 2;

bool is_distractor(long long cls, bool mot20) {
    return cls == 2 || cls == 7 || cls == 8 || cls == 12 || (mot20 && cls == 6);
}

// Keeps the rows and columns marked, in order.
Matrix select(const Matrix &m, const std::vector<char> &keep_rows, const std::vector<char> &keep_cols) {
    int rows = 0, cols = 0;
    for (char k : keep_rows) {
        // The flags are summed to size the result, so they must be exactly 0 or 1.
        rows += k;
    }
    for (char k : keep_cols) {
        cols += k;
    }
    Matrix out(rows, cols);
    int r = 0;
    for (int i = 0; i < m.rows; ++i) {
        if (keep_rows[i] == 0) {
            continue;
        }
        int c = 0;
        for (int j = 0; j < m.cols; ++j) {
            if (keep_cols[j] != 0) {
                out(r, c++) = m(i, j);
            }
        }
        ++r;
    }
    return out;
}

// Relabels ids to their rank among the ids present anywhere in the sequence.
void relabel(SequenceData &d, bool gt) {
    std::vector<int> ids;
    for (const FrameData &f : d.frames) {
        const auto &v = gt ? f.gt_ids : f.tracker_ids;
        ids.insert(ids.end(), v.begin(), v.end());
    }
    // Ids 7, 3, 7, 12 become the list 3, 7, 12, so 7 is relabelled 1 and 12 is relabelled 2. The
    // list itself is kept as the labels, which lets a rank be turned back into its id.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (FrameData &f : d.frames) {
        for (int &id : gt ? f.gt_ids : f.tracker_ids) {
            // Every id was collected above, so the search lands on an exact match.
            id = static_cast<int>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
        }
    }
    (gt ? d.num_gt_ids : d.num_tracker_ids) = static_cast<int>(ids.size());
    (gt ? d.gt_labels : d.tracker_labels) = std::move(ids);
}

// Counts what is left after removal. The totals are added to, not set, so this must run once per
// sequence.
void finish(SequenceData &d) {
    for (const FrameData &f : d.frames) {
        d.num_gt_dets += static_cast<int64_t>(f.gt_ids.size());
        d.num_tracker_dets += static_cast<int64_t>(f.tracker_ids.size());
    }
    relabel(d, true);
    relabel(d, false);
}

} // namespace

Matrix box_iou(const std::vector<BoxRow> &a, const std::vector<BoxRow> &b) {
    Matrix out(static_cast<int>(a.size()), static_cast<int>(b.size()));
    struct Corners {
        double x0, y0, x1, y1, area;
    };
    std::vector<Corners> bc(b.size());
    for (size_t j = 0; j < b.size(); ++j) {
        const double x1 = b[j].x + b[j].w, y1 = b[j].y + b[j].h;
        // The area comes from the same rounded corners as the overlap, not from w * h, so two
        // identical boxes of ordinary size give exactly 1.
        bc[j] = {b[j].x, b[j].y, x1, y1, (x1 - b[j].x) * (y1 - b[j].y)};
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const double ax0 = a[i].x, ay0 = a[i].y, ax1 = a[i].x + a[i].w, ay1 = a[i].y + a[i].h;
        const double area1 = (ax1 - ax0) * (ay1 - ay0);
        // Rows lie one after another in data, each b.size() entries long.
        double *row = out.data.data() + i * b.size();
        for (size_t j = 0; j < b.size(); ++j) {
            const Corners &c = bc[j];
            const double w = std::min(ax1, c.x1) - std::max(ax0, c.x0);
            const double h = std::min(ay1, c.y1) - std::max(ay0, c.y0);
            // Boxes that do not overlap have IoU 0 whatever their areas.
            if (!(w > 0) || !(h > 0)) {
                // The entry keeps its initial value, so this relies on a new Matrix being filled
                // with zeros.
                continue;
            }
            // Boxes (0, 0, 10, 10) and (5, 0, 10, 10) overlap in 5 x 10 = 50, their union is 100 +
            // 100 - 50 = 150, and the IoU is 1/3.
            double inter = w * h;
            double uni = area1 + c.area - inter;
            // Degenerate boxes score 0, and a vanishing union is then replaced by 1 so that the
            // division stays defined.
            if (area1 <= 0 + eps || c.area <= 0 + eps || uni <= 0 + eps) {
                inter = 0;
            }
            if (uni <= 0 + eps) {
                uni = 1;
            }
            row[j] = inter / uni;
        }
    }
    return out;
}

SequenceData preprocess_boxes(const std::vector<std::vector<BoxRow>> &gt,
                              const std::vector<std::vector<BoxRow>> &tracker, const std::string &benchmark) {
    const bool mot15 = benchmark == "MOT15", mot20 = benchmark == "MOT20";
    SequenceData d;
    d.frames.resize(gt.size());
    for (size_t t = 0; t < gt.size(); ++t) {
        const auto &g = gt[t];
        const auto &k = tracker[t];
        Matrix sim = box_iou(g, k);
        std::vector<char> keep_tracker(k.size(), 1), keep_gt(g.size(), 1);
        // Only a match with a distractor removes a box: without one in the
        // frame the matching changes nothing.
        bool distractors = false;
        for (const BoxRow &r : g) {
            distractors = distractors || is_distractor(r.cls, mot20);
        }
        if (!mot15 && distractors && !k.empty()) {
            Matrix cost(sim.rows, sim.cols);
            for (size_t n = 0; n < sim.data.size(); ++n) {
                double v = sim.data[n];
                // Negated because the assignment minimises cost. A pair under 0.5 costs 0: it may
                // still be paired, but gains nothing and is rejected below.
                cost.data[n] = -(v < 0.5 - eps ? 0.0 : v);
            }
            Assignment m = linear_sum_assignment(cost);
            for (size_t n = 0; n < m.rows.size(); ++n) {
                // Ground truth of every class competes in the assignment, so a tracker box that is
                // assigned to a pedestrian stays even if it also overlaps a distractor. The
                // consider flag is not looked at here: a distractor flagged 0 still removes its
                // match.
                if (-cost(m.rows[n], m.cols[n]) > 0 + eps && is_distractor(g[m.rows[n]].cls, mot20)) {
                    keep_tracker[m.cols[n]] = 0;
                }
            }
        }
        for (size_t i = 0; i < g.size(); ++i) {
            keep_gt[i] = static_cast<__gnu_cxx::__alloc_traits<class std::allocator<char>, char>::value_type>(
                g[i].zero_marked != 0 && (mot15 || g[i].cls == kPedestrian));
        }
        FrameData &f = d.frames[t];
        for (size_t i = 0; i < g.size(); ++i) {
            if (keep_gt[i] != 0) {
                f.gt_ids.push_back(g[i].id);
            }
        }
        for (size_t j = 0; j < k.size(); ++j) {
            if (keep_tracker[j] != 0) {
                f.tracker_ids.push_back(k[j].id);
            }
        }
        f.similarity = select(sim, keep_gt, keep_tracker);
    }
    finish(d);
    return d;
}

SequenceData preprocess_masks(const MaskFile &gt, const MaskFile &tracker) {
    SequenceData d;
    d.frames.resize(gt.frames.size());
    for (size_t t = 0; t < gt.frames.size(); ++t) {
        // Pointers into the arguments, so no mask is copied. Other classes are left out before the
        // matching, unlike for boxes.
        std::vector<const MaskRow *> g, k;
        for (const MaskRow &r : gt.frames[t]) {
            if (r.cls == kMaskPedestrian) {
                g.push_back(&r);
            }
        }
        for (const MaskRow &r : tracker.frames[t]) {
            if (r.cls == kMaskPedestrian) {
                k.push_back(&r);
            }
        }
        Matrix sim(static_cast<int>(g.size()), static_cast<int>(k.size()));
        for (size_t i = 0; i < g.size(); ++i) {
            for (size_t j = 0; j < k.size(); ++j) {
                sim(static_cast<int>(i), static_cast<int>(j)) = mask_iou(g[i]->mask, k[j]->mask);
            }
        }
        std::vector<char> matched(k.size(), 0), keep_tracker(k.size(), 1), keep_gt(g.size(), 1);
        if (!g.empty() && !k.empty()) {
            Matrix cost(sim.rows, sim.cols);
            for (size_t n = 0; n < sim.data.size(); ++n) {
                double v = sim.data[n];
                // An IoU of 0.7 costs -0.7 but one of 0.3 costs 10000, so the assignment avoids
                // pairs under the threshold before it weighs the IoU of the good ones.
                cost.data[n] = -(v < 0.5 - eps ? -10000.0 : v);
            }
            Assignment m = linear_sum_assignment(cost);
            for (size_t n = 0; n < m.rows.size(); ++n) {
                // Pairs forced together despite the penalty have -cost = -10000 and do not count
                // as matched.
                if (-cost(m.rows[n], m.cols[n]) > 0 + eps) {
                    matched[m.cols[n]] = 1;
                }
            }
        }
        const Rle &ignore = gt.ignore[t];
        for (size_t j = 0; j < k.size(); ++j) {
            // The share is taken of the tracker mask's own area: with 60 of 100 pixels in the
            // region it is dropped, with exactly 50 it stays. A matched mask stays however much of
            // it is ignored.
            if ((matched[j] == 0) && mask_ioa(k[j]->mask, ignore) > 0.5 + eps) {
                keep_tracker[j] = 0;
            }
        }
        FrameData &f = d.frames[t];
        for (const MaskRow *r : g) {
            f.gt_ids.push_back(r->id);
        }
        for (size_t j = 0; j < k.size(); ++j) {
            if (keep_tracker[j] != 0) {
                f.tracker_ids.push_back(k[j]->id);
            }
        }
        f.similarity = select(sim, keep_gt, keep_tracker);
    }
    finish(d);
    return d;
}

} // namespace sye
