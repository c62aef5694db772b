/*
 * Turns the CLEAR events of one sequence into CSV text, a header and then one line per event in
 * the order given. Relabelled ids are mapped back to the files' own labels and frames are counted
 * from 1. Cause fields are looked up with these restored numbers, so events and causes meet on the
 * same keys.
 */
#include "event_log.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "evaluator/evaluator.h"

namespace sye {
namespace {

// Indexed by ClearEvent::Kind, so the order must follow that enum.
const char *const kind_names[] = {"match", "miss", "fp", "idsw", "frag"};

std::string fixed6(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

} // namespace

std::string event_columns() {
    return std::string("frame,kind,gt_id,tracker_id,iou,previous_tracker_id,") + cause_columns;
}

std::string event_log(const SequenceData &d, const std::vector<ClearEvent> &events, const SequenceCauses *causes) {
    std::string out = event_columns() + "\n";
    // As many empty fields as there are cause columns.
    const std::string empty_causes(
        static_cast<size_t>(std::count(cause_columns, cause_columns + std::strlen(cause_columns), ',')), ',');
    const auto label = [](const std::vector<int> &labels, int id) {
        return id < 0 ? std::string() : std::to_string(labels[static_cast<size_t>(id)]);
    };
    for (const ClearEvent &e : events) {
        const bool paired = e.kind != ClearEvent::miss && e.kind != ClearEvent::false_positive;
        out += std::to_string(e.frame + 1) + "," + kind_names[e.kind] + "," + label(d.gt_labels, e.gt) + "," +
               label(d.tracker_labels, e.tracker) + "," + (paired ? fixed6(e.iou) : "") + "," +
               label(d.tracker_labels, e.previous) + ",";
        // A false positive has no ground-truth object to explain, so it gets only the commas that
        // keep the columns aligned.
        out += causes != nullptr && e.gt >= 0 ? causes->fields(e.frame + 1, d.gt_labels[static_cast<size_t>(e.gt)])
                                              : empty_causes;
        out += "\n";
    }
    return out;
}

} // namespace sye
