// The files of a sequence: seqinfo.ini, seqmaps, MOTChallenge box files and
// MOTS mask files, read into rows grouped by frame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rle.h"

namespace sye {

struct SeqInfo {
    std::string name;
    long long length = 0;
    long long width = -1, height = -1; // -1: not given
};

// [Sequence] seqLength (and name, imWidth, imHeight where given).
SeqInfo parse_seqinfo(std::string_view text, const std::string &file);
struct SeqmapEntry {
    std::string name;
    long line;
};

// The sequences of a seqmap: every first field after the header line.
std::vector<SeqmapEntry> parse_seqmap(std::string_view text, const std::string &file);

struct BoxRow {
    long line;
    int id;
    double x, y, w, h;
    long long cls;         // column 8 (1 where a tracker file has no such column)
    long long zero_marked; // ground truth: column 7 toward zero, 0 or 1 (not 0)
};

// Rows by frame (index 0 is frame 1). Ground truth needs 8 to 10 columns,
// trackers 7 to 10; frames lie in 1..length, ids and sizes are not negative
// and no id appears twice in a frame.
std::vector<std::vector<BoxRow>> parse_box_file(std::string_view text, const std::string &file, long long length,
                                                bool ground_truth);

struct MaskRow {
    long line;
    int id;
    long long cls;
    Rle mask;
};

inline constexpr long long kIgnoreClass = 10;

struct MaskFile {
    std::vector<std::vector<MaskRow>> frames; // index 0 is frame 1
    std::vector<Rle> ignore;                  // ground truth: the union of a frame's class-10 masks
};

// "frame id class height width rle" rows by frame; every mask must decode to
// height x width (the sequence's, where seqinfo.ini gives it), the masks of
// a frame (a ground truth's ignore region as one) must not overlap and no id
// appears twice in a frame.
MaskFile parse_mask_file(std::string_view text, const std::string &file, const SeqInfo &info, bool ground_truth);

} // namespace sye
