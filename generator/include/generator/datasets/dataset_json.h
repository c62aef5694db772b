// The JSON of a dataset: the "dataset" section of a scenario file (its
// ranges) and DIR/dataset.json, which describes the whole tree.
#pragma once

#include <string>
#include <vector>

#include "generator/datasets/dataset_plan.h"

namespace syr {

// Sets the ranges that section_text (the JSON of an object, every field an
// optional [min, max]) names, leaving the others as they are; throws
// InputError naming dataset.<field>.
void read_ranges(const std::string &section_text, DatasetRanges &r);

// A scenario as a scenario file writes it: loading the text back gives the
// same scenario, float for float.
std::string scenario_json(const Scenario &scenario);

struct DatasetSummary {
    std::string generator; // "sy-render 0.1.0"
    // The arguments that decide the tree's bytes, in JSON text (an object).
    std::string arguments;
    DatasetRanges ranges;
    const std::vector<PlannedSequence> *sequences = nullptr;
    // false: without the stats, as trees begun before they were counted
    // have it.
    bool stats = true;
};

// The stats of every sequence summed (stats.h: the mean over all rows).
SequenceStats dataset_totals(const std::vector<PlannedSequence> &sequences);

// DIR/dataset.json: the same bytes from every shard of the same dataset,
// each sequence's stats (counted by the caller) included.
std::string dataset_json(const DatasetSummary &summary);

// dataset.json's text with its stats left out (the totals' line and each
// sequence's "stats"): the text dataset_json() gives without them, whoever
// wrote the stats. Other text comes back as it is.
std::string without_stats(const std::string &text);

// Each sequence's stats as dataset.json's text states them (the object
// that stats_json() writes), in the order of its sequences; "" for a
// sequence without them.
std::vector<std::string> recorded_stats(const std::string &text);

} // namespace syr
