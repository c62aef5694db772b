// The file side of the outputs: what each output's record knows of the
// files that a complete run leaves, so that a sequence on disk is checked,
// and a dataset's own files are gathered, by the records alone. Each record
// of the table in outputs.cpp lists its files and folders, checks its own
// files for the damage that it can see (cheaply: the ends of PNG files, the
// rows of the text files, JSON that parses), and may gather a file of the
// whole dataset from the sequences' files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "generator/formats/outputs.h"

namespace syr {

// A sequence's directory as the whole-checks read it.
struct SequenceOnDisk {
    std::string dir;
    const Scenario *scenario = nullptr;
    OutputSettings settings;
    // The name that its seqinfo.ini states, and its place in a dataset.
    SequenceId id;
    // What a dataset recorded of its ground truth (its stats as
    // stats_json() writes them in dataset.json), or null: where given,
    // gt.txt counts to exactly these stats.
    const std::string *recorded_stats = nullptr;
};

// Every entry that a complete run of the scenario with these settings
// leaves in its directory: files, and folders with a trailing '/',
// relative to the directory, sorted.
std::vector<std::string> sequence_files(const Scenario &scenario, const OutputSettings &settings);

// Whether the sequence is whole: its seqinfo.ini is the one that a run of
// every frame under its name writes, its directory holds exactly the
// entries of sequence_files(), and every output's own check passes. Reads
// only; never decodes an image.
bool sequence_whole(const SequenceOnDisk &sequence);

// A dataset's tree as its gathered files see it.
struct DatasetTree {
    std::string dir;   // DIR
    std::string name;  // NAME
    std::string train; // DIR/<NAME>-train, where the sequences lie
};

// A sequence of the dataset, for the files gathered from it.
struct GatheredSequence {
    SequenceId id;
    std::string dir;
    const Scenario *scenario = nullptr;
    // sequence_whole() of it, asked only where a file needs it.
    std::function<bool()> whole;
};

// A file of the whole dataset that an output gathers from the sequences'
// own files (DIR/annotations/<NAME>-train.json, DIR/preview.png).
struct GatheredFile {
    std::string path;
    // Written only once every sequence is whole; else by every shard at its
    // end, from the sequences whole then.
    bool needs_every_sequence = true;
    // Whether the file is there and whole (cheaply).
    bool (*whole)(const std::string &path) = nullptr;
    // Writes the file, replaced whole; throws std::runtime_error naming it.
    void (*gather)(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                   const OutputSettings &settings) = nullptr;
    // Whether an entry of the file's folder is a temporary file that a
    // killed writer of it left.
    bool (*temporary)(const std::string &entry, const std::string &path) = nullptr;
};

// The gathered files of the outputs that the settings ask for, in the
// order of the table.
std::vector<GatheredFile> gathered_files(const OutputSettings &settings, const DatasetTree &tree);

} // namespace syr
