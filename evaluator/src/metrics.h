// TrackEval's metrics over one preprocessed sequence, and their combination
// over sequences (in the order given, which TrackEval takes sorted by name).
#pragma once

#include <vector>

#include "evaluator/evaluator.h"
#include "sequence_data.h"

namespace sye {

// alpha = 0.05, 0.10, ..., 0.95 as numpy's arange(0.05, 0.99, 0.05) gives them.
double hota_alpha(int a);

HotaResult hota_sequence(const SequenceData &data);
ClearResult clear_sequence(const SequenceData &data);
IdentityResult identity_sequence(const SequenceData &data);
CountResult count_sequence(const SequenceData &data);

HotaResult hota_combine(const std::vector<const HotaResult *> &all);
ClearResult clear_combine(const std::vector<const ClearResult *> &all);
IdentityResult identity_combine(const std::vector<const IdentityResult *> &all);
CountResult count_combine(const std::vector<const CountResult *> &all);

MetricResults metrics_sequence(const SequenceData &data);
MetricResults metrics_combine(const std::vector<const MetricResults *> &all);

} // namespace sye
