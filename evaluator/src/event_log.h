// The event log of a sequence: every matched pair, miss, false positive, id
// switch and fragmentation of CLEAR's matching, one CSV row each, with the
// causes that the ground truth's folder states beside each ground-truth
// object's rows.
#pragma once

#include <string>
#include <vector>

#include "metrics.h"
#include "sequence_data.h"

namespace sye {

// events.csv's header line.
extern const char *const event_columns;

// The causes of a sequence, read from its gt/ folder (gt.txt's visibility,
// and gt/occlusion.txt where there is one); throws InputError naming a file
// that cannot be read.
class SequenceCauses {
public:
    SequenceCauses() = default;
    explicit SequenceCauses(const std::string &gt_file);
    // The cause fields of object id in frame (1-based), as events.csv
    // writes them: visibility, occluder_id, occluder_share, frames_seen,
    // gap_before; empty fields where nothing is known.
    std::string fields(int frame, int id) const;

private:
    struct Row {
        int frame = 0, id = 0;
        std::string visibility;
        double seen = 0; // visibility as a number
    };
    struct Hidden {
        int frame = 0, id = 0, occluder = 0;
        long long pixels = 0;
    };
    std::vector<Row> rows_;      // sorted by (id, frame)
    std::vector<Hidden> hidden_; // sorted by (frame, id, occluder)
    bool occlusion_ = false;     // gt/occlusion.txt was there
};

// The log's text, header included, ids as the files have them.
std::string event_log(const SequenceData &data, const std::vector<ClearEvent> &events, const SequenceCauses *causes);

} // namespace sye
