// The causes that a sequence's own files state for each object in each
// frame: what events.csv writes beside every ground-truth row. Each field
// comes from a file a user can read (gt/gt.txt, gt/occlusion.txt,
// gt/camera.txt, seqinfo.ini, the dataset's dataset.json), so that a row of
// the log can be checked by hand.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "readers.h"

namespace sye {

// events.csv's cause columns, in order.
extern const char *const cause_columns;

// What a dataset's dataset.json says of its sequences: the level it was
// rendered at, and per sequence the look of each object (by id), a key
// equal for objects that look alike.
struct DatasetFacts {
    std::string difficulty; // empty where none was given
    std::map<std::string, std::vector<std::string>> looks;
};

// The dataset.json of gt (a dataset's root, or one sequence's folder two
// levels below it); empty facts where there is none. Throws InputError
// for a dataset.json that is not one.
DatasetFacts read_dataset_facts(const std::string &gt, bool single_sequence);

class SequenceCauses {
public:
    SequenceCauses() = default;
    // gt_file is the sequence's gt/gt.txt; looks its objects' look keys
    // (none outside a dataset). Throws InputError naming a file that
    // cannot be read.
    SequenceCauses(const std::string &gt_file, const SeqInfo &info, const std::vector<std::string> *looks);
    // The cause fields of object id in frame (1-based), comma-separated in
    // cause_columns' order; empty fields where nothing is known.
    std::string fields(int frame, int id) const;

private:
    struct Row {
        int frame = 0, id = 0;
        std::string visibility;
        double seen = 0; // visibility as a number
        double left = 0, top = 0, width = 0, height = 0;
    };
    struct Hidden {
        int frame = 0, id = 0, occluder = 0;
        long long pixels = 0;
    };
    struct Shift {
        bool known = false;
        double x = 0, y = 0;
    };
    // Sets occluder to the one that hides the most (-1: none).
    std::string occluder_fields(int frame, int id, int &occluder) const;
    std::string seen_fields(std::vector<Row>::const_iterator row) const;
    std::string lookalike(int a, int b) const;
    bool crossing(const Row &row) const;
    std::string border(const Row &row) const;
    std::string speed_change(std::vector<Row>::const_iterator row) const;
    std::string camera_shift(int frame) const;

    std::vector<Row> rows_;          // sorted by (id, frame)
    std::vector<const Row *> frame_; // the same rows by (frame, id)
    std::vector<Hidden> hidden_;     // sorted by (frame, id, occluder)
    bool occlusion_ = false;         // gt/occlusion.txt was there
    std::vector<Shift> camera_;      // by frame (1-based); empty without gt/camera.txt
    long long width_ = -1, height_ = -1;
    const std::vector<std::string> *looks_ = nullptr;
};

} // namespace sye
