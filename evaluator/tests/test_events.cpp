// The event log against TrackEval: on every fixture tree its rows of each
// kind count what TrackEval's files count (CLR_TP, CLR_FN, CLR_FP, IDSW,
// Frag), and on a small sequence written here each row and cause is what
// its files say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "csv_text.h"
#include "evaluator/evaluator.h"

namespace fs = std::filesystem;

namespace {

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
                // HOTA's verdict on each ground-truth row: at each threshold
                // the rows matched are TrackEval's HOTA_TP, and their mean
                // association accuracy its AssA.
                EXPECT_EQ(static_cast<long>(s.hota_rows.size()), kinds["match"] + kinds["miss"]);
                for (int a = 0; a < sye::kAlphas; ++a) {
                    const std::string alpha = std::to_string(5 * (a + 1));
                    long matched = 0;
                    double association = 0;
                    for (const sye::HotaRow &v : s.hota_rows) {
                        matched += v.score[a] >= 0 ? 1 : 0;
                        association += v.score[a] >= 0 ? v.score[a] : 0;
                    }
                    EXPECT_EQ(matched, column(*row, ("HOTA_TP___" + alpha).c_str())) << alpha;
                    const auto at = std::find(head.begin(), head.end(), "AssA___" + alpha) - head.begin();
                    const double theirs_assa = std::stod((*row)[static_cast<size_t>(at)]);
                    EXPECT_NEAR(association / static_cast<double>(std::max(1L, matched)), theirs_assa, 1e-12) << alpha;
                }
            }
        }
    }
}

// Three objects over seven frames of a one-sequence dataset (written into
// dir): gt 2, which looks like gt 1, is hidden behind it in frames 3 and 4
// (and partly outside in frame 5), and the tracker gives gt 2 a new id
// after the gap and, in frame 7, gt 1's id. gt 1 steps 2 pixels right in
// frame 4, gt 3 (unlike the others) crosses it in frame 6, untracked, and
// the camera moves in frames 2, 4 and 7. A frame's matches come first,
// each with its switch and fragment, then its misses and false positives.
sye::TrackerResult small_sequence(const fs::path &dir) {
    fs::remove_all(dir);
    const fs::path seq = dir / "SYP-train/seq";
    fs::create_directories(seq / "gt");
    const char *rect = R"({"shape": "rect", "size": [20, 20], "color": [0.5, 0.4, 0.6]})";
    std::ofstream(dir / "dataset.json") << R"({"arguments": {"difficulty": "hard"}, "sequences": [{"name": "seq",)"
                                        << R"( "scenario": {"objects": [)" << rect << "," << rect
                                        << R"(, {"shape": "rect", "size": [20, 20], "color": [0.2, 0.4, 0.6]}]}}]})";
    std::ofstream(seq / "seqinfo.ini") << "[Sequence]\nname=seq\nimDir=img1\nframeRate=25\nseqLength=7\n"
                                          "imWidth=200\nimHeight=100\nimExt=.png\n";
    std::ofstream gt(seq / "gt/gt.txt");
    for (int f = 1; f <= 7; ++f) {
        gt << f << ",1," << (f <= 3 ? 10 : 12) << ",10,20,20,1,1,1.000000\n";
        const char *vis = f == 3 || f == 4 ? "0.000000" : f == 5 ? "0.500000" : "0.750000";
        gt << f << ",2,100,75,20,20,1,1," << vis << "\n";
        if (f == 6) {
            gt << "6,3,25,15,20,20,1,1,0.600000\n";
        }
    }
    gt.close();
    std::ofstream(seq / "gt/occlusion.txt") << "3,2,1,400\n4,2,1,400\n5,2,0,150\n5,2,1,50\n6,3,1,160\n";
    std::ofstream(seq / "gt/camera.txt") << "1,0,0,1.000000\n2,3,4,1.000000\n3,3,4,1.000000\n4,4,5,1.000000\n"
                                            "5,4,5,1.000000\n6,4,5,1.000000\n7,10,5,1.000000\n";
    std::ofstream tr(dir / "tracker.txt");
    for (int f = 1; f <= 7; ++f) {
        if (f <= 6) {
            tr << f << ",5,10,10,20,20,1,-1,-1,-1\n";
        }
        if (f <= 2) {
            tr << f << ",6,100,75,20,20,1,-1,-1,-1\n";
        } else if (f >= 5 && f <= 6) {
            tr << f << ",7,100,75,20,20,1,-1,-1,-1\n";
        } else if (f == 7) {
            tr << f << ",5,100,75,20,20,1,-1,-1,-1\n";
        }
    }
    tr.close();
    sye::Options o;
    o.gt = seq.string();
    o.trackers = (dir / "tracker.txt").string();
    o.events = true;
    return sye::evaluate(o).trackers.at(0);
}

TEST(EventLog, RowsAndCausesAreWhatTheFilesSay) {
    const fs::path dir = fs::path(testing::TempDir()) / "sye_events";
    const std::string log = small_sequence(dir).sequences.at(0).events;
    // In the scene (the image's coordinates plus the camera's), gt 1's box
    // centre moves by (3, 4), (0, 0), (3, 1), (0, 0), (0, 0), (6, 0) from
    // frame 2 on, and gt 2, still in the image, by the camera's steps:
    // velocity changes of 5 in frame 3 (within the last five frames up to
    // frame 6) and of 6 in frame 7.
    EXPECT_EQ(log, "frame,kind,gt_id,tracker_id,iou,previous_tracker_id,visibility,occluder_id,occluder_share,"
                   "frames_seen,gap_before,occluder_lookalike,crossing,camera_shift,border_distance,speed_change\n"
                   "1,match,1,5,1.000000,,1.000000,,,1,0,,0,0,9,\n"
                   "1,match,2,6,1.000000,,0.750000,,,1,0,,0,0,6,\n"
                   "2,match,1,5,1.000000,,1.000000,,,2,0,,0,5,9,\n"
                   "2,match,2,6,1.000000,,0.750000,,,2,0,,0,5,6,\n"
                   "3,match,1,5,1.000000,,1.000000,,,3,0,,0,0,9,5\n"
                   "3,miss,2,,,,0.000000,1,1.000000,0,0,1,0,0,6,5\n"
                   "4,match,1,5,0.818182,,1.000000,,,4,0,,0,1.414214,9,5\n"
                   "4,miss,2,,,,0.000000,1,1.000000,0,0,1,0,1.414214,6,5\n"
                   "5,match,1,5,0.818182,,1.000000,,,5,0,,0,0,9,5\n"
                   "5,match,2,7,1.000000,,0.500000,0,0.750000,1,2,,0,0,6,5\n"
                   "5,idsw,2,7,1.000000,6,0.500000,0,0.750000,1,2,,0,0,6,5\n"
                   "5,frag,2,7,1.000000,6,0.500000,0,0.750000,1,2,,0,0,6,5\n"
                   "6,match,1,5,0.818182,,1.000000,,,6,0,,1,0,9,5\n"
                   "6,match,2,7,1.000000,,0.750000,,,2,2,,0,0,6,5\n"
                   "6,miss,3,,,,0.600000,1,1.000000,1,0,0,1,0,14,\n"
                   "7,match,2,5,1.000000,,0.750000,,,3,2,,0,6,6,6\n"
                   "7,idsw,2,5,1.000000,7,0.750000,,,3,2,,0,6,6,6\n"
                   "7,miss,1,,,,1.000000,,,7,0,,0,6,9,6\n");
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
    const std::vector<std::pair<std::pair<const char *, const char *>, V>> table = {
        {{"visibility", "0-0.25"}, {2, 2, 0}},      {{"visibility", "0.25-0.5"}, {0, 0, 0}},
        {{"visibility", "0.5-0.75"}, {2, 1, 1}},    {{"visibility", "0.75-1"}, {11, 1, 1}},
        {{"gap_before", "0"}, {10, 2, 0}},          {{"gap_before", "1-5"}, {3, 0, 2}},
        {{"occluder", "none"}, {11, 1, 1}},         {{"occluder", "image border"}, {1, 0, 1}},
        {{"occluder", "object"}, {3, 3, 0}},        {{"occluder_lookalike", "no"}, {1, 1, 0}},
        {{"occluder_lookalike", "yes"}, {2, 2, 0}}, {{"crossing", "no"}, {13, 3, 2}},
        {{"crossing", "yes"}, {2, 1, 0}},           {{"camera_shift", "0-1"}, {9, 2, 1}},
        {{"camera_shift", "1-3"}, {2, 1, 0}},       {{"camera_shift", "3-6"}, {2, 0, 0}},
        {{"camera_shift", "6+"}, {2, 1, 1}},        {{"border_distance", "0-10"}, {14, 3, 2}},
        {{"border_distance", "10-50"}, {1, 1, 0}},  {{"speed_change", "0-1"}, {0, 0, 0}},
        {{"speed_change", "3+"}, {10, 3, 2}},
    };
    for (const auto &[where, expected] : table) {
        EXPECT_EQ(counts(where.first, where.second), expected) << where.first << " " << where.second;
    }
    EXPECT_EQ(a["sequences"]["COMBINED"], a["sequences"]["seq"]);
    EXPECT_EQ(a["difficulties"]["hard"], a["sequences"]["seq"]);
    EXPECT_DOUBLE_EQ(a["sequences"]["seq"]["gap_before"]["1-5"]["id_switches_per_1000_rows"].get<double>(),
                     2000.0 / 3.0);
    // HOTA in a bucket, by hand: gt 2 and tracker 7 are matched in frames 5
    // and 6 at every threshold, an association accuracy of 2 / (7 + 2 - 2)
    // for each. Frame 5's row is the image border's only one; the 0.5-0.75
    // visibility bucket adds gt 3's miss in frame 6.
    const auto hota = [&](const char *cause, const char *bucket) {
        const auto &b = a["sequences"]["seq"][cause][bucket];
        return std::vector<double>{b["HOTA"].get<double>(), b["DetA"].get<double>(), b["AssA"].get<double>()};
    };
    const auto near = [](const std::vector<double> &got, const std::vector<double> &want) {
        for (size_t k = 0; k < want.size(); ++k) {
            EXPECT_NEAR(got[k], want[k], 1e-9) << k;
        }
    };
    near(hota("occluder", "image border"), {100 * std::sqrt(2.0 / 7), 100, 100 * 2.0 / 7});
    near(hota("visibility", "0.5-0.75"), {100 * std::sqrt(0.5 * 2.0 / 7), 50, 100 * 2.0 / 7});
    ASSERT_EQ(a["worst_id_switches"].size(), 2u);
    EXPECT_EQ(a["worst_id_switches"][0]["text"],
              "frame 5: gt 2 took tracker 7, a new id (it had tracker 6), seen for 1 frame at visibility 0.500000 "
              "since its return after 2 frames unseen behind gt 1, a look-alike");
    EXPECT_EQ(a["worst_id_switches"][1]["text"],
              "frame 7: gt 2 took tracker 5, which had followed gt 1 (it had tracker 7), seen for 3 frames at "
              "visibility 0.750000 since its return after 2 frames unseen behind gt 1, a look-alike");
    EXPECT_NE(sye::attribution_text(t).find("  seq frame 5: gt 2 took tracker 7"), std::string::npos);
    fs::remove_all(dir);
}

} // namespace
