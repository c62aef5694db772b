// The event log against TrackEval: on every fixture tree its rows of each
// kind count what TrackEval's files count (CLR_TP, CLR_FN, CLR_FP, IDSW,
// Frag), and on a small sequence written here each row and cause is what
// its files say.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "evaluator/evaluator.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::vector<std::string>> csv_rows(const std::string &text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        size_t at = 0;
        for (size_t end = line.find(','); end != std::string::npos; at = end + 1, end = line.find(',', at)) {
            row.push_back(line.substr(at, end - at));
        }
        row.push_back(line.substr(at));
        rows.push_back(row);
    }
    return rows;
}

TEST(EventLog, CountsAreTrackEvalsClearCounts) {
    for (const char *tree : {"easy", "medium", "hard", "mot17", "mot20", "min_visibility", "ties", "mots"}) {
        SCOPED_TRACE(tree);
        const std::string root = std::string(SY_EVAL_FIXTURES) + "/" + tree;
        sye::Options o;
        o.gt = root + "/gt";
        o.trackers = root + "/trackers";
        o.format = std::string(tree) == "mots" ? sye::Format::mots : sye::Format::mot;
        o.events = true;
        o.jobs = 2;
        for (const sye::TrackerResult &t : sye::evaluate(o).trackers) {
            const auto theirs = csv_rows(slurp(root + "/expected/" + t.name + "/pedestrian_detailed.csv"));
            const auto &head = theirs[0];
            const auto column = [&](const std::vector<std::string> &row, const char *name) {
                const auto at = std::find(head.begin(), head.end(), name) - head.begin();
                return static_cast<long>(std::stod(row[static_cast<size_t>(at)]));
            };
            for (const sye::SequenceResult &s : t.sequences) {
                SCOPED_TRACE(t.name + " " + s.name);
                std::map<std::string, long> kinds;
                const auto rows = csv_rows(s.events);
                ASSERT_FALSE(rows.empty());
                for (size_t r = 1; r < rows.size(); ++r) {
                    ++kinds[rows[r].at(1)];
                }
                const auto row =
                    std::find_if(theirs.begin(), theirs.end(), [&](const auto &x) { return x[0] == s.name; });
                ASSERT_NE(row, theirs.end());
                EXPECT_EQ(kinds["match"], column(*row, "CLR_TP"));
                EXPECT_EQ(kinds["miss"], column(*row, "CLR_FN"));
                EXPECT_EQ(kinds["fp"], column(*row, "CLR_FP"));
                EXPECT_EQ(kinds["idsw"], column(*row, "IDSW"));
                EXPECT_EQ(kinds["frag"], column(*row, "Frag"));
            }
        }
    }
}

// Two objects over seven frames (written into dir): gt 2 is hidden behind gt 1 in frames 3
// and 4 (and partly outside in frame 5), and the tracker gives gt 2 a new
// id after the gap and, in frame 7, gt 1's id. A frame's matches come
// first, each with its switch and fragment, then its misses and false
// positives.
// The small sequence below, scored with events.
sye::TrackerResult small_sequence(const fs::path &dir) {
    fs::remove_all(dir);
    fs::create_directories(dir / "seq/gt");
    std::ofstream(dir / "seq/seqinfo.ini") << "[Sequence]\nname=seq\nimDir=img1\nframeRate=25\nseqLength=7\n"
                                              "imWidth=200\nimHeight=100\nimExt=.png\n";
    std::ofstream gt(dir / "seq/gt/gt.txt");
    for (int f = 1; f <= 7; ++f) {
        gt << f << ",1,10,10,20,20,1,1,1.000000\n";
        const char *vis = f == 3 || f == 4 ? "0.000000" : f == 5 ? "0.500000" : "0.750000";
        gt << f << ",2,100,10,20,20,1,1," << vis << "\n";
    }
    gt.close();
    std::ofstream(dir / "seq/gt/occlusion.txt") << "3,2,1,400\n4,2,1,400\n5,2,0,150\n5,2,1,50\n";
    std::ofstream tr(dir / "tracker.txt");
    for (int f = 1; f <= 7; ++f) {
        if (f <= 6) {
            tr << f << ",5,10,10,20,20,1,-1,-1,-1\n";
        }
        if (f <= 2) {
            tr << f << ",6,100,10,20,20,1,-1,-1,-1\n";
        } else if (f >= 5 && f <= 6) {
            tr << f << ",7,100,10,20,20,1,-1,-1,-1\n";
        } else if (f == 7) {
            tr << f << ",5,100,10,20,20,1,-1,-1,-1\n";
        }
    }
    tr.close();
    sye::Options o;
    o.gt = (dir / "seq").string();
    o.trackers = (dir / "tracker.txt").string();
    o.events = true;
    return sye::evaluate(o).trackers.at(0);
}

TEST(EventLog, RowsAndCausesAreWhatTheFilesSay) {
    const fs::path dir = fs::path(testing::TempDir()) / "sye_events";
    const std::string log = small_sequence(dir).sequences.at(0).events;
    EXPECT_EQ(log, "frame,kind,gt_id,tracker_id,iou,previous_tracker_id,visibility,occluder_id,occluder_share,"
                   "frames_seen,gap_before\n"
                   "1,match,1,5,1.000000,,1.000000,,,1,0\n"
                   "1,match,2,6,1.000000,,0.750000,,,1,0\n"
                   "2,match,1,5,1.000000,,1.000000,,,2,0\n"
                   "2,match,2,6,1.000000,,0.750000,,,2,0\n"
                   "3,match,1,5,1.000000,,1.000000,,,3,0\n"
                   "3,miss,2,,,,0.000000,1,1.000000,0,0\n"
                   "4,match,1,5,1.000000,,1.000000,,,4,0\n"
                   "4,miss,2,,,,0.000000,1,1.000000,0,0\n"
                   "5,match,1,5,1.000000,,1.000000,,,5,0\n"
                   "5,match,2,7,1.000000,,0.500000,0,0.750000,1,2\n"
                   "5,idsw,2,7,1.000000,6,0.500000,0,0.750000,1,2\n"
                   "5,frag,2,7,1.000000,6,0.500000,0,0.750000,1,2\n"
                   "6,match,1,5,1.000000,,1.000000,,,6,0\n"
                   "6,match,2,7,1.000000,,0.750000,,,2,2\n"
                   "7,match,2,5,1.000000,,0.750000,,,3,2\n"
                   "7,idsw,2,5,1.000000,7,0.750000,,,3,2\n"
                   "7,miss,1,,,,1.000000,,,7,0\n");
    fs::remove_all(dir);
}

// The same sequence's rows in the buckets of each cause, counted by hand
// from the log above, and its switches explained.
TEST(EventLog, AttributionCountsTheLogsRowsByCause) {
    const fs::path dir = fs::path(testing::TempDir()) / "sye_attribution";
    const sye::TrackerResult t = small_sequence(dir);
    const auto a = nlohmann::json::parse(sye::attribution_json(t));
    const auto counts = [&](const char *cause, const char *bucket) {
        const auto &b = a["sequences"]["seq"][cause][bucket];
        return std::vector<long>{b["rows"].get<long>(), b["misses"].get<long>(), b["id_switches"].get<long>()};
    };
    using V = std::vector<long>;
    EXPECT_EQ(counts("visibility", "0-0.25"), (V{2, 2, 0}));
    EXPECT_EQ(counts("visibility", "0.25-0.5"), (V{0, 0, 0}));
    EXPECT_EQ(counts("visibility", "0.5-0.75"), (V{1, 0, 1}));
    EXPECT_EQ(counts("visibility", "0.75-1"), (V{11, 1, 1}));
    EXPECT_EQ(counts("gap_before", "0"), (V{9, 1, 0}));
    EXPECT_EQ(counts("gap_before", "1-5"), (V{3, 0, 2}));
    EXPECT_EQ(counts("occluder", "none"), (V{11, 1, 1}));
    EXPECT_EQ(counts("occluder", "image border"), (V{1, 0, 1}));
    EXPECT_EQ(counts("occluder", "object"), (V{2, 2, 0}));
    EXPECT_EQ(a["sequences"]["COMBINED"], a["sequences"]["seq"]);
    EXPECT_DOUBLE_EQ(a["sequences"]["seq"]["gap_before"]["1-5"]["id_switches_per_1000_rows"].get<double>(),
                     2000.0 / 3.0);
    ASSERT_EQ(a["worst_id_switches"].size(), 2u);
    EXPECT_EQ(a["worst_id_switches"][0]["text"],
              "frame 5: gt 2 took tracker 7, a new id (it had tracker 6), seen for 1 frame at visibility 0.500000 "
              "since its return after 2 frames unseen behind gt 1");
    EXPECT_EQ(a["worst_id_switches"][1]["text"],
              "frame 7: gt 2 took tracker 5, which had followed gt 1 (it had tracker 7), seen for 3 frames at "
              "visibility 0.750000 since its return after 2 frames unseen behind gt 1");
    EXPECT_NE(sye::attribution_text(t).find("  seq frame 5: gt 2 took tracker 7"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
