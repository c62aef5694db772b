// The assignment's pairs for integer cost matrices full of tied optima,
// against the pairs SciPy's linear_sum_assignment gave for them (lsa_ties.txt,
// written by evaluator/tests/make-fixtures).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "assignment.h"

namespace {

// Each case takes four lines: the matrix size, the costs in row-major order, the expected rows and
// the expected columns. Pairs are compared position by position, so their order counts as well as
// the choice among equal optima.
TEST(Assignment, TiesPickScipysPairs) {
    std::ifstream in(std::string(SY_EVAL_FIXTURES) + "/lsa_ties.txt");
    ASSERT_TRUE(in);
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream head(line);
        int rows = 0, cols = 0;
        head >> rows >> cols;
        sye::Matrix cost(rows, cols);
        std::getline(in, line);
        std::istringstream values(line);
        for (double &v : cost.data)
            values >> v;
        std::string row_line, col_line;
        std::getline(in, row_line);
        std::getline(in, col_line);
        std::istringstream picked_rows(row_line), picked_cols(col_line);
        sye::Assignment a = sye::linear_sum_assignment(cost);
        const int n = std::min(rows, cols);
        // A 3 x 5 matrix must give 3 pairs. This stops the test before the loop could index past a
        // shorter result.
        ASSERT_EQ(static_cast<int>(a.rows.size()), n);
        for (int k = 0; k < n; ++k) {
            // If the fixture lists fewer than n indices, the -1 stays and matches no valid index.
            int r = -1, c = -1;
            picked_rows >> r;
            picked_cols >> c;
            EXPECT_EQ(a.rows[k], r) << "case " << cases << " pair " << k;
            EXPECT_EQ(a.cols[k], c) << "case " << cases << " pair " << k;
        }
        ++cases;
    }
    // Guards against a fixture cut short, which would otherwise pass with fewer comparisons.
    EXPECT_EQ(cases, 300);
}

// A matrix without rows gives no pairs, and a single cell is assigned even at a negative cost.
TEST(Assignment, EmptyAndOneByOne) {
    EXPECT_TRUE(sye::linear_sum_assignment(sye::Matrix(0, 3)).rows.empty());
    sye::Matrix one(1, 1, -2.5);
    auto a = sye::linear_sum_assignment(one);
    ASSERT_EQ(a.rows.size(), 1u);
    EXPECT_EQ(a.cols[0], 0);
}

} // namespace
