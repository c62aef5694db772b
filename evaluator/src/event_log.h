// The event log of a sequence: every matched pair, miss, false positive, id
// switch and fragmentation of CLEAR's matching, one CSV row each, with the
// causes that the sequence's files state beside each ground-truth object's
// rows (causes.h).
#pragma once

#include <string>
#include <vector>

#include "causes.h"
#include "metrics.h"
#include "sequence_data.h"

namespace sye {

// events.csv's header line, without its line end.
std::string event_columns();

// The log's text, header included, ids as the files have them.
std::string event_log(const SequenceData &data, const std::vector<ClearEvent> &events, const SequenceCauses *causes);

} // namespace sye
