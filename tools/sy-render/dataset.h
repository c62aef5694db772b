// sy-render --dataset N: many sequences, each with its own seed and random
// scenario, in the MOTChallenge tree that evaluators read:
//
//   DIR/<NAME>-train/<NAME>-0001/ ...   one sequence each, in the MOT layout
//   DIR/seqmaps/<NAME>-train.txt        "name", then one sequence a line
//   DIR/dataset.json                    the generator, the arguments, the ranges,
//                                       every sequence's seed and scenario
//
// --shard K/M renders the sequences i (0-based) with i mod M = K - 1, so M
// independent processes share the work with nothing in common but DIR. A
// sequence already complete on disk (its files say so, is_whole) is left as
// it is; anything else under its name, and a partial copy, is removed and
// rendered again, so running a killed shard again resumes it. Every check
// that can refuse the run reads only, before anything is made, and a shard
// with nothing left to do writes nothing.
// The seeds and scenarios are in dataset_plan.h.
#pragma once

#include "generator/generator.h"
#include "options.h"

namespace syr {

// Renders one sequence into exactly options.out_dir (random() seeded by the
// caller); returns the exit status of a single run.
using SequenceRenderer = int (*)(const Options &options, const Scenario &scenario);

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
