// sy-render --dataset N: the command line of a dataset's shard over the
// core's run (generator/datasets/dataset_run.h, which describes the tree
// and how a shard resumes it): the options that describe it, the line of
// what it will write, the stop signals, and the shard's summary.
#pragma once

#include <string>

#include "generator/datasets/dataset_plan.h"
#include "generator/formats/outputs.h"
#include "options.h"

namespace syr {

// Renders one sequence into exactly options.out_dir (random() seeded by the
// caller); returns the exit status of a single run.
using SequenceRenderer = int (*)(const Options &options, const Scenario &scenario, const SequenceId &id);

// The scenario that every sequence shares (size, frames, format, fps,
// detections: the scenario file's, where given, and the options') and the
// ranges of the rest: the defaults, or --difficulty's level, with the
// file's "dataset" section over them. Throws InputError.
Scenario dataset_base(const Options &options, DatasetRanges &ranges);

// Runs the dataset that the options describe; returns the exit status.
int run_dataset(const Options &options, SequenceRenderer render, const char *version);

// Whether a shard that failed to publish options.out_dir lost the race to
// another shard that published the same sequence (a directory took the
// name; only shards rename one there): then the work of the one that lost
// is removed. The next run checks the copy in place like any other.
bool published_by_another(const Options &options, const std::string &work);

} // namespace syr
