// sy-eval's numbers against TrackEval's own output files for the same trees:
// every field of every sequence and COMBINED, integers equal and floats
// within 1e-12 relative, and the summary file as TrackEval wrote it. The
// "ties" tree (boxes on a coarse grid) ties the matchings of every frame:
// another choice among the optima than SciPy's changes its scores.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "csv_text.h"
#include "evaluator/evaluator.h"

namespace {

bool is_integer_text(const std::string &s) {
    return s.find_first_of(".e") == std::string::npos;
}

struct Case {
    const char *name;
    sye::Format format;
};

void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class Parity : public ::testing::TestWithParam<Case> {};

TEST_P(Parity, EveryFieldMatchesTrackEval) {
    const Case c = GetParam();
    const std::string root = std::string(SY_EVAL_FIXTURES) + "/" + c.name;
    sye::Options o;
    o.gt = root + "/gt";
    o.trackers = root + "/trackers";
    o.format = c.format;
    o.jobs = 3;
    const sye::Evaluation ev = sye::evaluate(o);
    ASSERT_GE(ev.trackers.size(), 2u);
    double worst = 0;
    for (const sye::TrackerResult &t : ev.trackers) {
        SCOPED_TRACE(t.name);
        const std::string expected_dir = root + "/expected/" + t.name;
        EXPECT_EQ(sye::summary_text(t), slurp(expected_dir + "/pedestrian_summary.txt"));
        const auto ours = csv_rows(sye::detailed_text(t));
        const auto theirs = csv_rows(slurp(expected_dir + "/pedestrian_detailed.csv"));
        ASSERT_EQ(ours.size(), theirs.size());
        ASSERT_EQ(ours[0], theirs[0]); // the columns
        for (size_t r = 1; r < ours.size(); ++r) {
            ASSERT_EQ(ours[r].size(), theirs[r].size());
            EXPECT_EQ(ours[r][0], theirs[r][0]);
            for (size_t k = 1; k < ours[r].size(); ++k) {
                SCOPED_TRACE(theirs[r][0] + " " + theirs[0][k]);
                const double a = std::stod(ours[r][k]), b = std::stod(theirs[r][k]);
                if (is_integer_text(theirs[r][k]) || theirs[0][k].find("_TP") != std::string::npos ||
                    theirs[0][k].find("_FN") != std::string::npos || theirs[0][k].find("_FP") != std::string::npos) {
                    EXPECT_EQ(a, b);
                } else {
                    const double rel = a == b ? 0 : std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b));
                    worst = std::max(worst, rel);
                    EXPECT_LE(rel, 1e-12) << ours[r][k] << " vs " << theirs[r][k];
                }
            }
        }
    }
    RecordProperty("max_relative_error", std::to_string(worst));
}

INSTANTIATE_TEST_SUITE_P(Trees, Parity,
                         ::testing::Values(Case{"easy", sye::Format::mot}, Case{"medium", sye::Format::mot},
                                           Case{"hard", sye::Format::mot}, Case{"mot17", sye::Format::mot},
                                           Case{"mot20", sye::Format::mot}, Case{"min_visibility", sye::Format::mot},
                                           Case{"mots", sye::Format::mots}, Case{"ties", sye::Format::mot}),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
