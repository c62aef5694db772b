// A dataset's tree and one shard's run over it: many sequences, each with
// its own seed and random scenario, in the MOTChallenge tree that
// evaluators read:
//
//   DIR/<NAME>-train/<NAME>-0001/ ...   one sequence each, in the MOT layout
//   DIR/<NAME>-train/<NAME>-0001-no-camera/ ...  with twins, each one's
//                                       twins after all the sequences
//   DIR/seqmaps/<NAME>-train.txt        "name", then one sequence a line
//   DIR/dataset.json                    the generator, the arguments, the
//                                       ranges, every sequence's seed and
//                                       scenario, and once every sequence
//                                       is whole, the stats
//   DIR/annotations/<NAME>-train.json,  the files that outputs gather from
//   DIR/preview.png, ...                the sequences (output_files.h)
//
// A shard renders the sequences i (0-based) with i mod M = K - 1, so M
// independent processes share the work with nothing in common but DIR. A
// sequence already whole on disk (its outputs' records say so) is left as
// it is; anything else under its name, and a partial copy, is removed and
// rendered again, so running a killed shard again resumes it. Once every
// sequence is whole, whichever shard finds that finishes the dataset's own
// files: the gathered files first and dataset.json's stats last, and a run
// that finds any of them missing or not whole writes it again, so a
// dataset whose end was cut short by a kill or a full disk is finished by
// the next run. Every check that can refuse the run reads only, before
// anything is made, and a shard with nothing left to do writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/formats/output_files.h"
#include "generator/formats/outputs.h"

namespace syr {

// What decides a dataset, and this shard's part of it.
struct DatasetArgs {
    std::string dir = "."; // DIR
    // Whether the tree on disk counts (DIR was given): else need() counts
    // every sequence of the shard.
    bool on_disk = true;
    std::string name = "SYP";
    int32_t count = 0;
    int32_t shard = 1; // K, 1-based
    int32_t shards = 1;
    // The outputs of every sequence; its seed is the dataset's base seed.
    OutputSettings outputs;
    std::string generator; // "sy-render 0.1.0", in dataset.json
    // The level's name where the ranges come from one, recorded among the
    // arguments.
    std::optional<std::string> difficulty;
    // The factors whose counterfactual twins follow the sequences
    // (twins.h), in the order of their table; recorded among the arguments
    // where there are any.
    std::vector<std::string> twins;
};

// DIR holds another dataset (its dataset.json or seqmap differs): the run
// is refused before anything is written.
struct DatasetRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The overlays and the stream as a tree's dataset.json records them: a
// tree records both, and one that records neither was made with both; no
// tree (or no dataset.json) has neither.
struct RecordedOutputs {
    bool overlay = false;
    bool y4m = false;
};
RecordedOutputs recorded_outputs(const std::string &dir);

// What the shard has left to write: its sequences not whole on disk, and
// their estimated bytes, with their share of the dataset's gathered files.
struct DatasetNeed {
    int32_t sequences = 0;
    int32_t complete = 0;
    uint64_t bytes = 0;
};

// How a shard's run ended.
struct ShardDone {
    std::vector<std::string> rendered;
    std::vector<std::string> skipped; // whole already
    bool stopped = false;             // stopped() said so
    int failed = 0;                   // a sequence's render failed with this status
};

class DatasetRun {
public:
    // Renders one sequence into exactly target, random() seeded with its
    // seed; gives the exit status of a single run.
    using Renderer = std::function<int(const PlannedSequence &sequence, const std::string &target)>;

    // Plans the dataset; throws InputError as plan_dataset() does.
    DatasetRun(DatasetArgs args, const Scenario &base, const DatasetRanges &ranges);
    DatasetRun(const DatasetRun &) = delete;
    DatasetRun &operator=(const DatasetRun &) = delete;

    const std::vector<PlannedSequence> &plan() const { return plan_; }
    bool in_shard(const PlannedSequence &p) const { return p.index % args_.shards == args_.shard - 1; }
    // The tree's paths.
    const DatasetTree &tree() const { return tree_; }
    const std::string &seqmap() const { return seqmap_; }
    const std::string &json() const { return json_; }

    // The shard's sequences, "name seed K/M" a line.
    std::string list_text() const;
    // What is left to write, found without writing (by sequence_whole()).
    DatasetNeed need() const;
    // Whether the shard has nothing to write: every sequence of it whole,
    // nothing of a killed run to remove, and the dataset's own files whole
    // where the dataset is and the tree may be written. Reads only; throws
    // DatasetRefused.
    bool complete() const;
    // The run: the plan's files, the shard's sequences not whole, then the
    // dataset's own files where it is whole. stopped() is asked between
    // sequences and while a lock is awaited. Throws DatasetRefused, and
    // std::runtime_error naming what could not be written.
    ShardDone run(const Renderer &render, const std::function<bool()> &stopped);
    // The shard's sequences as done, when complete() found nothing to do.
    ShardDone nothing_to_do() const;

    // The stats of the shard's sequences summed, from their gt.txt: with
    // one shard, the dataset's. Throws std::runtime_error naming a file.
    SequenceStats shard_stats() const;

private:
    // Each sequence's stats as the tree's dataset.json records them, where
    // it is this dataset's and holds them; else empty.
    std::vector<std::string> recorded() const;
    bool whole(const PlannedSequence &p, const std::vector<std::string> &recorded) const;
    bool dataset_whole(const std::vector<std::string> &recorded) const;
    // Whether dataset.json is this dataset's, with its stats or without.
    bool same_dataset(const std::string &text) const;
    bool has_stats(const std::string &text) const;
    // Whether a temporary file of the plan's files or of the gathered files
    // is there, as a kill leaves one.
    bool temporaries_left() const;
    std::string seqmap_text() const;
    // Whether the dataset's own files are all there and whole: dataset.json
    // with its stats, and every gathered file.
    bool finished(const std::string &json_text) const;
    void write_plan_files(class DatasetLock &lock);
    void render_shard(class DatasetLock &lock, const Renderer &render, const std::function<bool()> &stopped,
                      ShardDone &done);
    void finish_dataset(class DatasetLock &lock, bool rendered);

    DatasetArgs args_;
    DatasetTree tree_;
    std::string seqmaps_;
    std::string seqmap_;
    std::string json_;
    std::vector<PlannedSequence> plan_;
    std::string base_arguments_;
    DatasetRanges ranges_;
    // What the checks before the run found of each sequence (-1 not
    // checked, 0 not whole, 1 whole), so that need() and complete() read a
    // sequence once; forgotten once the run begins, when other shards may
    // have finished sequences meanwhile.
    mutable std::vector<signed char> found_;
    // dataset.json as every shard writes it before the dataset is whole.
    std::string before_stats_;
};

} // namespace syr
