// The evaluation library: MOTChallenge and MOTS trees read as TrackEval reads
// them, its preprocessing, and its HOTA, CLEAR, Identity and Count metrics per
// sequence and combined, with the numbers TrackEval gives. It depends on
// neither the renderer nor the generator; sy-eval and the Python package's
// evaluate() are its front ends.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sye {

// Bad input: a message naming the file and, where there is one, the line.
class InputError : public std::runtime_error {
public:
    InputError(const std::string &file, long line, const std::string &message);
    const std::string &file() const { return file_; }
    long line() const { return line_; }

private:
    std::string file_;
    long line_;
};

// A number as TrackEval holds it: some fields are Python ints in some cases
// and floats in others, and its files print the two differently.
struct Num {
    double value = 0;
    bool integer = true;
};

inline constexpr int kAlphas = 19;

struct HotaResult {
    // Per threshold alpha = 0.05, 0.10, ..., 0.95.
    double HOTA[kAlphas]{}, DetA[kAlphas]{}, AssA[kAlphas]{}, DetRe[kAlphas]{}, DetPr[kAlphas]{}, AssRe[kAlphas]{},
        AssPr[kAlphas]{}, LocA[kAlphas]{}, OWTA[kAlphas]{};
    double TP[kAlphas]{}, FN[kAlphas]{}, FP[kAlphas]{};
    Num hota0, loca0, hota_loca0;
};

struct ClearResult {
    int64_t TP = 0, FN = 0, FP = 0, IDSW = 0, MT = 0, PT = 0, ML = 0, Frag = 0, Frames = 0;
    Num MOTA, MOTP, MODA, Re, Pr, MTR, PTR, MLR, sMOTA, F1, FP_per_frame, MOTAL, MOTP_sum;
    bool Frag_float = false; // TrackEval's Frag is a float but where a sequence returns early
};

struct IdentityResult {
    int64_t IDTP = 0, IDFN = 0, IDFP = 0;
    Num IDF1, IDR, IDP;
};

struct CountResult {
    int64_t Dets = 0, GT_Dets = 0, IDs = 0, GT_IDs = 0;
};

struct MetricResults {
    HotaResult hota;
    ClearResult clear;
    IdentityResult identity;
    CountResult count;
};

// HOTA's verdict on one ground-truth row: at each threshold, the
// association accuracy of the pair that it is matched in (its share of the
// pair's alignment, as AssA averages it over the matches), or -1 where it
// is not matched.
struct HotaRow {
    int frame = 0; // from 1
    int gt_id = 0; // as the file has it
    double score[kAlphas]{};
};

struct SequenceResult {
    std::string name;
    MetricResults metrics;
    // With Options::events, the sequence's event log (events.csv), HOTA's
    // verdict on each of its ground-truth rows in frame order, and the
    // level of the dataset it belongs to (dataset.json's; empty: none).
    std::string events;
    std::vector<HotaRow> hota_rows;
    std::string difficulty;
};

struct TrackerResult {
    std::string name;
    std::string output_dir;                // where its summary files go
    std::vector<SequenceResult> sequences; // sorted by name, as TrackEval orders them
    MetricResults combined;
};

enum class Format { mot, mots };

struct Options {
    // A dataset's root (with seqmaps/), or one sequence's folder (with
    // seqinfo.ini), as sy-render writes them.
    std::string gt;
    // The trackers' root (<trackers>/<BENCH>-<split>/<tracker>/data/), or
    // for one sequence a tracker file.
    std::string trackers;
    std::string benchmark; // empty: the one seqmap that gt/seqmaps holds
    std::string split = "train";
    std::vector<std::string> tracker_names; // empty: every tracker found
    std::string output_dir;                 // empty: beside each tracker's data/
    Format format = Format::mot;
    int jobs = 1;
    // Also each sequence's event log: every event of CLEAR's matching, with
    // the causes that the ground truth's folder states (box trees).
    bool events = false;
};

struct Evaluation {
    std::string benchmark, split;
    std::vector<TrackerResult> trackers;
};

// Reads, preprocesses and scores; throws InputError on bad input.
Evaluation evaluate(const Options &options);

// TrackEval's output files for a tracker, as text.
std::string summary_text(const TrackerResult &tracker);
std::string detailed_text(const TrackerResult &tracker);
// The terminal table, TrackEval's layout.
std::string table_text(const TrackerResult &tracker);
// Everything, as one JSON document.
std::string json_text(const Evaluation &evaluation);

// With Options::events: the tracker's rows, misses and id switches, and
// HOTA, DetA and AssA over the ground-truth rows, in the buckets of each
// cause (visibility quarters, the gap that an object came back from, what
// hides it and whether it looks alike, crossings, the camera's shift, the
// distance to the border, changes of speed), per sequence, COMBINED and
// per difficulty level, and its worst id switches (the longest hidden
// first) each in one line; as JSON and as a text report.
std::string attribution_json(const TrackerResult &tracker);
std::string attribution_text(const TrackerResult &tracker);

// A tracker with a known fault, made from a sequence's ground truth: its
// file's text, and as JSON the CLEAR (CLR_TP, CLR_FN, CLR_FP, IDSW, Frag)
// and Identity (IDTP, IDFN, IDFP) counts that follow in closed form.
struct Perturbation {
    std::string tracker, expected;
};
// The fault that fault_text names, one of: swap:A,B,F (ids A and B trade their boxes
// from frame F on), drop:ID,F,K (ID's rows of frames F..F+K-1 are left
// out), split:ID,F (ID's rows from frame F on take a new id), fp:F,X,Y,W,H
// (a box of a new id in frame F that overlaps no object at IoU 0.5),
// shift:ID,F,IOU (ID's box of frame F moved right to that IoU with its own,
// matched where IOU is 0.5 or more, and neither it nor its moved box
// overlapping another object at IoU 0.5).
// sequence is a folder with seqinfo.ini and gt/gt.txt, every row of which
// is a considered pedestrian, no two boxes of a frame alike (and the
// swapped ids overlapping no other object at IoU 0.5). Throws InputError.
Perturbation perturb(const std::string &sequence, const std::string &fault_text);

// A dataset's counterfactual twin: a sequence without one factor of its
// scene (dataset.json's "twin_of" and "without").
struct TwinPair {
    std::string sequence, twin, factor;
};
// The twins that gt's dataset.json names; none where it has none (or no
// dataset.json). Throws InputError for a dataset.json that is not one.
std::vector<TwinPair> read_twins(const std::string &gt);
// What each factor costs the tracker: HOTA, DetA, AssA, MOTA, IDF1 (in
// percent) and IDSW on the twin less on its sequence, per pair and as the
// mean over each factor's pairs; as JSON and as a table.
std::string twin_costs_json(const TrackerResult &tracker, const std::vector<TwinPair> &twins);
std::string twin_costs_text(const TrackerResult &tracker, const std::vector<TwinPair> &twins);

} // namespace sye
