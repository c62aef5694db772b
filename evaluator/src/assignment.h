// The linear sum assignment: a minimum-cost matching of rows to columns of a
// rectangular matrix, by shortest augmenting paths (Crouse, "On implementing
// 2D rectangular assignment algorithms", 2016), with the choices among equal
// costs that SciPy's linear_sum_assignment makes, so that tied optima pick
// the same pairs as TrackEval does.
#pragma once

#include <vector>

#include "sequence_data.h"

namespace sye {

struct Assignment {
    std::vector<int> rows, cols; // pairs, rows ascending
};

// Minimises the total of cost over min(rows, cols) pairs.
Assignment linear_sum_assignment(const Matrix &cost);

} // namespace sye
