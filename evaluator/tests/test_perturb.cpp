// Trackers with known faults: on the hard fixture's sequences, each fault
// scores exactly the counts that its closed form gives, and the faults
// that reach nothing (an id with no row) are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "evaluator/evaluator.h"

namespace fs = std::filesystem;

namespace {

const std::string fixtures = SY_EVAL_FIXTURES;

// Per id, its frames, from gt.txt.
std::map<int, std::vector<int>> frames_of(const std::string &sequence) {
    std::ifstream in(sequence + "/gt/gt.txt");
    std::map<int, std::vector<int>> out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        int frame = 0;
        int id = 0;
        char comma = 0;
        row >> frame >> comma >> id;
        out[id].push_back(frame);
    }
    return out;
}

// The scores of the fault's tracker, by the evaluator.
nlohmann::json scored(const std::string &sequence, const sye::Perturbation &p) {
    // One file per test: ctest runs the tests of this file side by side.
    const fs::path file =
        fs::path(testing::TempDir()) /
        (std::string("sye_perturbed_") + testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    std::ofstream(file) << p.tracker;
    sye::Options o;
    o.gt = sequence;
    o.trackers = file.string();
    const sye::MetricResults m = sye::evaluate(o).trackers.at(0).sequences.at(0).metrics;
    fs::remove(file);
    return {{"CLEAR",
             {{"CLR_TP", m.clear.TP},
              {"CLR_FN", m.clear.FN},
              {"CLR_FP", m.clear.FP},
              {"IDSW", m.clear.IDSW},
              {"Frag", m.clear.Frag}}},
            {"Identity", {{"IDTP", m.identity.IDTP}, {"IDFN", m.identity.IDFN}, {"IDFP", m.identity.IDFP}}}};
}

TEST(Perturb, EveryFaultScoresItsClosedFormCounts) {
    int swaps = 0;
    for (const char *name : {"SYP-0001", "SYP-0002"}) {
        const std::string seq = fixtures + "/hard/gt/SYP-train/" + name;
        const auto ids = frames_of(seq);
        std::vector<std::string> faults;
        for (const auto &[id, frames] : ids) {
            const int mid = frames[frames.size() / 2];
            faults.push_back("drop:" + std::to_string(id) + "," + std::to_string(mid) + ",5");
            faults.push_back("split:" + std::to_string(id) + "," + std::to_string(mid));
            for (const auto &[other, theirs] : ids) {
                if (other > id) {
                    faults.push_back("swap:" + std::to_string(id) + "," + std::to_string(other) + "," +
                                     std::to_string(mid));
                }
            }
        }
        faults.emplace_back("fp:10,1,1,4,4");
        faults.emplace_back("fp:1,300,200,40,40");
        for (const std::string &fault : faults) {
            SCOPED_TRACE(std::string(name) + " " + fault);
            sye::Perturbation p;
            try {
                p = sye::perturb(seq, fault);
            } catch (const sye::InputError &e) {
                // Only swaps of ids that overlap others are refused here.
                EXPECT_EQ(fault.rfind("swap:", 0), 0u) << e.what();
                continue;
            }
            auto expected = nlohmann::json::parse(p.expected);
            EXPECT_EQ(expected["fault"], fault);
            expected.erase("fault");
            EXPECT_EQ(scored(seq, p), expected);
            swaps += fault.rfind("swap:", 0) == 0 && expected["CLEAR"]["IDSW"] == 2 ? 1 : 0;
        }
    }
    EXPECT_GT(swaps, 5);
}

TEST(Perturb, FaultsThatCannotHoldAreRefused) {
    const std::string seq = fixtures + "/hard/gt/SYP-train/SYP-0001";
    for (const char *fault :
         {"swap:1,1,3", "drop:999,1,3", "split:1", "fp:1,0,0,0,4", "fp:999,1,1,4,4", "shift:1,2", "drop:1,x,3"}) {
        SCOPED_TRACE(fault);
        EXPECT_THROW(sye::perturb(seq, fault), sye::InputError);
    }
    // A tree with rows that evaluators leave out has no closed form here.
    EXPECT_THROW(sye::perturb(fixtures + "/min_visibility/gt/SYP-train/SYP-0001", "split:1,5"), sye::InputError);
}

// The tracker's box of id in frame, from the tracker file's text.
std::vector<double> box_of(const std::string &rows, int frame, int id) {
    std::istringstream in(rows);
    for (std::string line; std::getline(in, line);) {
        std::istringstream row(line);
        std::vector<double> v;
        for (std::string f; std::getline(row, f, ',');) {
            v.push_back(std::stod(f));
        }
        if (static_cast<int>(v[0]) == frame && static_cast<int>(v[1]) == id) {
            return {v[2], v[3], v[4], v[5]};
        }
    }
    return {};
}

// A box shifted to a known IoU, at an object's first and middle frame, on
// both sides of the matching threshold: its IoU with the object's box is
// the one asked for, and the evaluator scores the closed-form counts, a
// miss and a false positive below 0.5 (breaking a stretch in the middle).
TEST(Perturb, AShiftedBoxHasItsIouAndScoresItsClosedFormCounts) {
    int missed = 0;
    int broken = 0;
    for (const char *name : {"SYP-0001", "SYP-0002"}) {
        const std::string seq = fixtures + "/hard/gt/SYP-train/" + name;
        const auto ids = frames_of(seq);
        const sye::Perturbation truth = sye::perturb(seq, "fp:1,300,200,40,40");
        for (const auto &[id, frames] : ids) {
            for (const int frame : {frames.front(), frames[frames.size() / 2]}) {
                for (const double q : {0.0, 0.3, 0.49, 0.51, 0.8, 1.0}) {
                    const std::string fault =
                        "shift:" + std::to_string(id) + "," + std::to_string(frame) + "," + std::to_string(q);
                    SCOPED_TRACE(std::string(name) + " " + fault);
                    sye::Perturbation p;
                    try {
                        p = sye::perturb(seq, fault);
                    } catch (const sye::InputError &e) {
                        EXPECT_NE(std::string(e.what()).find("overlaps"), std::string::npos) << e.what();
                        continue;
                    }
                    const std::vector<double> was = box_of(truth.tracker, frame, id);
                    const std::vector<double> now = box_of(p.tracker, frame, id);
                    ASSERT_EQ(now.size(), 4u);
                    EXPECT_EQ(std::vector({now[1], now[2], now[3]}), std::vector({was[1], was[2], was[3]}));
                    const double d = now[0] - was[0];
                    EXPECT_NEAR((was[2] - d) / (was[2] + d), q, 1e-12);
                    auto expected = nlohmann::json::parse(p.expected);
                    expected.erase("fault");
                    EXPECT_EQ(expected["CLEAR"]["CLR_FN"], q < 0.5 ? 1 : 0);
                    EXPECT_EQ(scored(seq, p), expected);
                    missed += q < 0.5 ? 1 : 0;
                    broken += expected["CLEAR"]["Frag"].get<int>() > 0 ? 1 : 0;
                }
            }
        }
    }
    EXPECT_GT(missed, 10);
    EXPECT_GT(broken, 5);
}

TEST(Perturb, ShiftsWithoutAClosedFormAreRefused) {
    const std::string seq = fixtures + "/hard/gt/SYP-train/SYP-0001";
    for (const char *fault : {"shift:8,2,0.5", "shift:8,2,0.5000001", "shift:8,2,1.5", "shift:8,2,-0.1",
                              "shift:8,2,nan", "shift:8,1,0.7", "shift:8,100000,0.7", "shift:999,2,0.7"}) {
        SCOPED_TRACE(fault);
        EXPECT_THROW(sye::perturb(seq, fault), sye::InputError);
    }
}

// The published set (fixtures/perturbations/: the tree, a tracker a fault
// with its expected.json beside its data/): each tracker scores its
// expected counts, and each is what its fault makes.
TEST(Perturb, ThePublishedSetScoresItsExpectedCounts) {
    const std::string root = fixtures + "/perturbations";
    sye::Options o;
    o.gt = root + "/gt";
    o.trackers = root + "/trackers";
    const sye::Evaluation ev = sye::evaluate(o);
    ASSERT_EQ(ev.trackers.size(), 6u);
    for (const sye::TrackerResult &t : ev.trackers) {
        SCOPED_TRACE(t.name);
        const std::string dir = root + "/trackers/SYP-train/" + t.name;
        std::ifstream in(dir + "/expected.json");
        std::stringstream text;
        text << in.rdbuf();
        auto expected = nlohmann::json::parse(text.str());
        const std::string fault = expected["fault"];
        const sye::Perturbation p = sye::perturb(root + "/gt/SYP-train/SYP-0001", fault);
        EXPECT_EQ(p.expected, text.str());
        std::ifstream data(dir + "/data/SYP-0001.txt");
        std::stringstream rows;
        rows << data.rdbuf();
        EXPECT_EQ(p.tracker, rows.str());
        const sye::MetricResults &m = t.sequences.at(0).metrics;
        const auto &c = expected["CLEAR"];
        const auto &i = expected["Identity"];
        EXPECT_EQ(std::vector({m.clear.TP, m.clear.FN, m.clear.FP, m.clear.IDSW, m.clear.Frag}),
                  std::vector({c["CLR_TP"].get<int64_t>(), c["CLR_FN"].get<int64_t>(), c["CLR_FP"].get<int64_t>(),
                               c["IDSW"].get<int64_t>(), c["Frag"].get<int64_t>()}));
        EXPECT_EQ(std::vector({m.identity.IDTP, m.identity.IDFN, m.identity.IDFP}),
                  std::vector({i["IDTP"].get<int64_t>(), i["IDFN"].get<int64_t>(), i["IDFP"].get<int64_t>()}));
    }
}

} // namespace
