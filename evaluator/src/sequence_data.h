// A sequence after preprocessing, as the metrics see it: per frame the
// ground-truth and tracker ids (relabelled 0..n-1) and their similarities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sye {

// Rows are ground-truth objects, columns tracker objects, row-major.
struct Matrix {
    int rows = 0, cols = 0;
    std::vector<double> data;
    Matrix() = default;
    Matrix(int r, int c, double fill = 0) : rows(r), cols(c), data(static_cast<size_t>(r) * c, fill) {}
    double &operator()(int r, int c) { return data[static_cast<size_t>(r) * cols + c]; }
    double operator()(int r, int c) const { return data[static_cast<size_t>(r) * cols + c]; }
};

struct FrameData {
    std::vector<int> gt_ids, tracker_ids;
    Matrix similarity;
};

struct SequenceData {
    std::vector<FrameData> frames;
    int num_gt_ids = 0, num_tracker_ids = 0;
    // The id in the files of each relabelled id.
    std::vector<int> gt_labels, tracker_labels;
    int64_t num_gt_dets = 0, num_tracker_dets = 0;
};

} // namespace sye
