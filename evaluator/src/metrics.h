// TrackEval's metrics over one preprocessed sequence, and their combination
// over sequences (in the order given, which TrackEval takes sorted by name).
#pragma once

#include <vector>

#include "evaluator/evaluator.h"
#include "sequence_data.h"

namespace sye {

// alpha = 0.05, 0.10, ..., 0.95 as numpy's arange(0.05, 0.99, 0.05) gives them.
double hota_alpha(int a);

// With rows, also HOTA's verdict on each ground-truth row, in frame order.
HotaResult hota_sequence(const SequenceData &data, std::vector<HotaRow> *rows = nullptr);
// One event of CLEAR's matching, in relabelled ids (-1: none): a matched
// pair, a miss, a false positive, and beside a match an id switch (the
// ground truth's tracker before it in `previous`) or the start of a
// fragment after the first (its tracker before the gap in `previous`).
struct ClearEvent {
    enum Kind { match, miss, false_positive, id_switch, fragmentation };
    int frame = 0; // 0-based
    Kind kind = match;
    int gt = -1, tracker = -1, previous = -1;
    double iou = 0;
};

// With events, also every event of the matching, in frame order: their
// counts by kind are TP, FN, FP, IDSW and Frag.
ClearResult clear_sequence(const SequenceData &data, std::vector<ClearEvent> *events = nullptr);
IdentityResult identity_sequence(const SequenceData &data);
CountResult count_sequence(const SequenceData &data);

HotaResult hota_combine(const std::vector<const HotaResult *> &all);
ClearResult clear_combine(const std::vector<const ClearResult *> &all);
IdentityResult identity_combine(const std::vector<const IdentityResult *> &all);
CountResult count_combine(const std::vector<const CountResult *> &all);

MetricResults metrics_sequence(const SequenceData &data);
MetricResults metrics_combine(const std::vector<const MetricResults *> &all);

} // namespace sye
