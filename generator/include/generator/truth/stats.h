// How hard a sequence is for a tracker, counted from the ground-truth rows
// that a run produces (id, frame, box, visibility, as gt.txt states them)
// and, for look-alikes, from its scenario: a run counts them as it writes
// gt.txt, and anyone can count the same from gt.txt and the scenario. Each figure is defined exactly here and in the
// README:
//
//   frames            frames counted
//   ids               identities with at least one row
//   rows              rows of gt.txt
//   births            identities whose first row comes after the first frame
//   deaths            identities whose last row comes before the last frame
//   re_entries        rows of an identity that follow a gap: it had a row
//                     before, but none in the frame just before
//   crossings         pairs of identities, with rows in a frame and in the
//                     frame before, whose boxes are disjoint in the frame
//                     before and share a pixel in this one (each time)
//   occlusion_events  rows whose visibility is below 0.5 while the
//                     identity's previous row had at least 0.5; visibility
//                     is the one gt.txt states, in six decimals (so
//                     0.4999996 counts as 0.500000)
//   mean_visibility   the mean of gt.txt's visibility over all rows, rounded
//                     half up to six decimals (0 without rows)
//   look_alike_pairs  pairs of objects of the scenario with the same shape,
//                     the same size (shape fields; a polygon's ring up to
//                     where it is placed) and the same colour
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "generator/truth/ground_truth.h"

namespace syr {

struct Scenario;

struct SequenceStats {
    int32_t sequences = 1; // in totals: sequences summed
    int32_t frames = 0;
    int64_t ids = 0;
    int64_t rows = 0;
    int64_t births = 0;
    int64_t deaths = 0;
    int64_t re_entries = 0;
    int64_t crossings = 0;
    int64_t occlusion_events = 0;
    // gt.txt's visibility in millionths, summed over the rows, for the mean
    // (and the totals' mean over every row of every sequence): whole
    // numbers, so no order of adding changes it.
    int64_t visibility_millionths = 0;
    int64_t look_alike_pairs = 0;

    double mean_visibility() const;
};

// A row as gt.txt states it: the box 0-based, the visibility in millionths
// (gt.txt's six decimals as a whole number).
struct StatsRow {
    int32_t id = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t visibility = 0;
};

// The row that gt.txt writes of t.
StatsRow stats_row(const Truth &t);

// Takes a run's rows frame by frame, in order.
class StatsCounter {
public:
    // The rows of frame `frame` (1-based; one frame after the other).
    void add(int32_t frame, const std::vector<StatsRow> &rows);
    void add(int32_t frame, const std::vector<Truth> &rows);
    // The counts of the frames added, with the scenario's look-alikes.
    SequenceStats result(const Scenario &scenario) const;

private:
    struct Seen {
        int32_t first = 0;
        int32_t last = 0;
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        // Visibility at least 0.5 in the last row.
        bool half_visible = false;
    };

    std::unordered_map<int32_t, Seen> seen_;
    SequenceStats stats_;
    int32_t first_frame_ = 0;
    int32_t last_frame_ = 0;
};

// Pairs of the scenario's objects that look alike (above).
int64_t look_alike_pairs(const Scenario &scenario);

// The stats of a sequence from the text of its gt.txt (rows in frame
// order, as a run writes them) and its scenario, which gives the frames and
// the look-alikes. Throws std::runtime_error naming `what` and the line
// where a line is not such a row.
SequenceStats count_gt_text(const std::string &text, const Scenario &scenario, const std::string &what);

// The sum of two stats: counts and sequences added, the mean over all rows.
SequenceStats operator+(const SequenceStats &a, const SequenceStats &b);

// One JSON object on one line, the fields in the order of the list above:
// {"frames":3,"ids":2,...,"look_alike_pairs":0}; totals begin with
// "sequences".
std::string stats_json(const SequenceStats &stats, bool totals = false);

} // namespace syr
