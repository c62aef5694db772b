// What a factor costs, from a dataset's twins: a tracker that finds
// nothing on a sequence and everything on its twin gains 100 points of
// each score on the twin, whatever the factor.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "evaluator/evaluator.h"

namespace fs = std::filesystem;

namespace {

// Builds a small dataset on disk, scores one tracker on a sequence and its twin, and checks that
// the gap is booked under the twin's factor. Both sequences get the same ground truth from
// write_sequence, so any gap comes from the tracker files alone. The pairs from read_twins and the
// evaluator's result meet in twin_costs_json and twin_costs_text.
void write_sequence(const fs::path &root, const std::string &name) {
    const fs::path dir = root / "gt/SYP-train" / name;
    fs::create_directories(dir / "gt");
    std::ofstream(dir / "seqinfo.ini") << "[Sequence]\nname=" << name
                                       << "\nimDir=img1\nframeRate=25\nseqLength=3\nimWidth=100\nimHeight=100\n"
                                          "imExt=.png\n";
    std::ofstream gt(dir / "gt/gt.txt");
    // The boxes stand still and lie apart (10..30 and 50..70), so each can match only itself. The
    // rows must also pass as tracker rows, since the test copies this file as tracker output.
    for (int f = 1; f <= 3; ++f) {
        gt << f << ",1,10,10,20,20,1,1,1.000000\n" << f << ",2,50,50,20,20,1,1,1.000000\n";
    }
}

TEST(TwinCosts, AreTheTwinsScoresLessTheSequences) {
    const fs::path root = fs::path(testing::TempDir()) / "sye_twins";
    // A failed ASSERT returns before the cleanup at the end and can leave an old tree behind.
    fs::remove_all(root);
    write_sequence(root, "SYP-0001");
    write_sequence(root, "SYP-0001-no-camera");
    fs::create_directories(root / "gt/seqmaps");
    std::ofstream(root / "gt/seqmaps/SYP-train.txt") << "name\nSYP-0001\nSYP-0001-no-camera\n";
    // Only the second entry names a twin_of, so the two sequences make one pair.
    std::ofstream(root / "gt/dataset.json")
        << R"({"sequences": [{"name": "SYP-0001", "seed": 1, "scenario": {}},)"
        << R"({"name": "SYP-0001-no-camera", "seed": 1, "twin_of": "SYP-0001", "without": "camera", "scenario": {}}]})";
    const fs::path data = root / "trackers/SYP-train/t/data";
    fs::create_directories(data);
    // The file must exist but stays empty: a tracker that found nothing.
    std::ofstream(data / "SYP-0001.txt").close();
    // Ground truth as tracker output: every box and id is right.
    fs::copy_file(root / "gt/SYP-train/SYP-0001-no-camera/gt/gt.txt", data / "SYP-0001-no-camera.txt");

    const std::vector<sye::TwinPair> twins = sye::read_twins((root / "gt").string());
    ASSERT_EQ(twins.size(), 1u);
    EXPECT_EQ(twins[0].sequence, "SYP-0001");
    EXPECT_EQ(twins[0].twin, "SYP-0001-no-camera");
    EXPECT_EQ(twins[0].factor, "camera");
    sye::Options o;
    o.gt = (root / "gt").string();
    o.trackers = (root / "trackers").string();
    const sye::TrackerResult t = sye::evaluate(o).trackers.at(0);
    const auto costs = nlohmann::json::parse(sye::twin_costs_json(t, twins));
    const auto &camera = costs["factors"]["camera"];
    EXPECT_EQ(camera["pairs"], 1);
    for (const char *score : {"HOTA", "DetA", "AssA", "MOTA", "IDF1"}) {
        // Twin less sequence, in points: 100 - 0.
        EXPECT_DOUBLE_EQ(camera[score].get<double>(), 100.0) << score;
    }
    // No switches on either side: the empty file has no matches and the copy keeps its ids.
    EXPECT_EQ(camera["IDSW"], 0.0);
    // The text table shows the factor, the number of pairs and the signed first score, so its
    // spacing is tested too.
    EXPECT_NE(sye::twin_costs_text(t, twins).find("camera            1  +100.000"), std::string::npos)
        << sye::twin_costs_text(t, twins);

    // A tree without twins has none; a dataset.json that is none is named.
    fs::remove(root / "gt/dataset.json");
    EXPECT_TRUE(sye::read_twins((root / "gt").string()).empty());
    // An array cut off before its bracket, so it fails as JSON.
    std::ofstream(root / "gt/dataset.json") << "[1, 2";
    EXPECT_THROW(sye::read_twins((root / "gt").string()), sye::InputError);
    fs::remove_all(root);
}

} // namespace
