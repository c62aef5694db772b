/*
 * Matches the rows one at a time: each new row searches for the cheapest path to a free column,
 * and the matches along that path are then shifted to make room. The solver needs at least as many
 * columns as rows, so linear_sum_assignment hands it a transposed copy of a taller matrix and
 * turns the pairs back afterwards. Its buffers live per thread and are set up again by reset
 * before each solve.
 */
#include "assignment.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace sye {
namespace {

// u and v are the dual prices of rows and columns. col4row and row4col mirror each other, with -1
// for unmatched. cost is borrowed and must stay valid until solve returns.
struct Solver {
    int nr = 0, nc = 0;
    const double *cost = nullptr; // nr x nc, nr <= nc
    std::vector<double> u, v, shortest;
    std::vector<int> path, col4row, row4col, remaining;
    std::vector<char> seen_row, seen_col;

    // Buffers kept from call to call: the metrics solve many small problems.
    void reset(int rows, int cols, const double *c) {
        nr = rows;
        nc = cols;
        cost = c;
        u.assign(rows, 0.);
        v.assign(cols, 0.);
        shortest.resize(cols);
        path.assign(cols, -1);
        col4row.assign(rows, -1);
        row4col.assign(cols, -1);
        remaining.resize(cols);
        seen_row.resize(rows);
        seen_col.resize(cols);
    }

    // Dijkstra from row i over reduced costs to the nearest free column.
    // Among columns of equal distance the first in scan order wins, unless a
    // later one is free; the scan runs over the columns not yet reached, kept
    // in a list that starts in reverse order and fills each gap with its last.
    int augmenting_path(int i, double &min_value) {
        constexpr double inf = std::numeric_limits<double>::infinity();
        double min_val = 0;
        int num_remaining = nc;
        // For three columns the list starts as 2, 1, 0. This order decides between equal costs, so
        // changing it can change which pairs are chosen.
        for (int it = 0; it < nc; ++it) {
            remaining[it] = nc - it - 1;
        }
        std::fill(seen_row.begin(), seen_row.end(), 0);
        std::fill(seen_col.begin(), seen_col.end(), 0);
        std::fill(shortest.begin(), shortest.end(), inf);
        int sink = -1;
        while (sink == -1) {
            int index = -1;
            double lowest = inf;
            seen_row[i] = 1;
            const double *row = cost + static_cast<size_t>(i) * nc;
            for (int it = 0; it < num_remaining; ++it) {
                int j = remaining[it];
                // The length of the path to column j through row i: the distance so far plus the
                // pair's reduced cost.
                double r = min_val + row[j] - u[i] - v[j];
                if (r < shortest[j]) {
                    path[j] = i;
                    shortest[j] = r;
                }
                if (shortest[j] < lowest || (shortest[j] == lowest && row4col[j] == -1)) {
                    lowest = shortest[j];
                    index = it;
                }
            }
            min_val = lowest;
            // No remaining column can be reached at a finite cost, so this row cannot be matched.
            if (min_val == inf) {
                return -1;
            }
            int j = remaining[index];
            if (row4col[j] == -1) {
                sink = j;
            } else {
                // The column is taken, so the search goes on from the row that holds it, which
                // might move elsewhere.
                i = row4col[j];
            }
            seen_col[j] = 1;
            remaining[index] = remaining[--num_remaining];
        }
        min_value = min_val;
        return sink;
    }

    bool solve() {
        for (int cur = 0; cur < nr; ++cur) {
            double min_val = 0;
            int sink = augmenting_path(cur, min_val);
            if (sink < 0) {
                return false;
            }
            // The price updates keep reduced costs non-negative and those of matched pairs at
            // zero, which the next search relies on. Row cur is updated apart because it has no
            // column yet: its col4row is still -1 and cannot index shortest.
            u[cur] += min_val;
            for (int i = 0; i < nr; ++i) {
                if ((seen_row[i] != 0) && i != cur) {
                    u[i] += min_val - shortest[col4row[i]];
                }
            }
            for (int j = 0; j < nc; ++j) {
                if (seen_col[j] != 0) {
                    v[j] -= min_val - shortest[j];
                }
            }
            // Walks the path back from the free column. Each swap gives row i its new column and
            // leaves its former one in j, to be handed to the row before it on the path, until cur
            // is reached.
            int j = sink;
            while (true) {
                int i = path[j];
                row4col[j] = i;
                std::swap(col4row[i], j);
                if (i == cur) {
                    break;
                }
            }
        }
        return true;
    }
};

} // namespace

Assignment linear_sum_assignment(const Matrix &cost) {
    Assignment out;
    if (cost.rows == 0 || cost.cols == 0) {
        return out;
    }
    const bool transpose = cost.cols < cost.rows;
    int nr = cost.rows, nc = cost.cols;
    thread_local Solver solver;
    thread_local std::vector<double> transposed;
    if (transpose) {
        transposed.resize(cost.data.size());
        for (int r = 0; r < cost.rows; ++r) {
            for (int c = 0; c < cost.cols; ++c) {
                transposed[static_cast<size_t>(c) * cost.rows + r] = cost(r, c);
            }
        }
        std::swap(nr, nc);
    }
    solver.reset(nr, nc, transpose ? transposed.data() : cost.data.data());
    // Every cost is finite (similarities and counts), so a full matching exists.
    solver.solve();
    out.rows.resize(nr);
    out.cols.resize(nr);
    // The solver's rows are the cost's columns here, so the pairs are sorted by the cost's row.
    // For a 3x2 cost with col4row {2, 0}, order is {1, 0}, which gives rows {0, 2} and cols {1,
    // 0}.
    if (transpose) {
        std::vector<int> order(nr);
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return solver.col4row[a] < solver.col4row[b]; });
        for (int k = 0; k < nr; ++k) {
            out.rows[k] = solver.col4row[order[k]];
            out.cols[k] = order[k];
        }
    } else {
        for (int k = 0; k < nr; ++k) {
            out.rows[k] = k;
            out.cols[k] = solver.col4row[k];
        }
    }
    return out;
}

} // namespace sye
