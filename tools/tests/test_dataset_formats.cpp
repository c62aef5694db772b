// A dataset's trees for the evaluators of other benchmarks: DIR/kitti/,
// DIR/bdd100k/<NAME>-train/ and DIR/annotations/<NAME>-vis.json, gathered
// from the sequences' own files by the shard that finds every sequence
// whole, and written again by a resume where they are missing or cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

using syr_test::Outcome;
using syr_test::quote;
using syr_test::slurp;

class DatasetFormats : public syr_test::ScratchTest {
protected:
    Outcome render(const std::string &args) const { return shell(syr_test::sy_render() + " " + args); }
};

const std::string args = "--dataset 3 --frames 4 --size 96x64 --quiet --kitti --bdd100k --vis";
const std::vector<std::string> names = {"SYP-0001", "SYP-0002", "SYP-0003"};

TEST_F(DatasetFormats, EveryTreeHoldsEverySequenceOnceTheLastShardEnds) {
    for (const char *shard : {"1/2", "2/2"}) {
        const Outcome r = render(args + " --shard " + shard + " --out-dir tree");
        ASSERT_EQ(r.status, 0) << r.err;
        // The trees name every sequence, so only the shard that finds
        // them all whole writes them.
        const bool last = std::string(shard) == "2/2";
        EXPECT_EQ(fs::exists(dir_ / "tree/kitti/evaluate_tracking.seqmap.training"), last);
        EXPECT_EQ(fs::exists(dir_ / "tree/bdd100k/SYP-train"), last);
        EXPECT_EQ(fs::exists(dir_ / "tree/annotations/SYP-vis.json"), last);
    }
    const fs::path tree = dir_ / "tree";
    const auto meta = nlohmann::json::parse(slurp(tree / "dataset.json"));
    for (const char *key : {"kitti", "bdd100k", "vis"}) {
        EXPECT_EQ(meta["arguments"][key], true) << key;
    }
    // KITTI: sequence k's labels and frames under its four digits, and the
    // seqmap of their lengths.
    EXPECT_EQ(slurp(tree / "kitti/evaluate_tracking.seqmap.training"),
              "0000 empty 000000 000004\n0001 empty 000000 000004\n0002 empty 000000 000004\n");
    std::set<std::string> bdd;
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        const fs::path seq = tree / "SYP-train" / names[k];
        const std::string kitti = "000" + std::to_string(k);
        EXPECT_EQ(fs::canonical(tree / "kitti/label_02" / (kitti + ".txt")), fs::canonical(seq / "label_02/0000.txt"));
        // Frame n as KITTI names it, n - 1 in six digits.
        const fs::path images = tree / "kitti/image_02" / kitti;
        EXPECT_TRUE(fs::is_symlink(images));
        EXPECT_EQ(fs::canonical(images / "000000.png"), fs::canonical(seq / "img1/000001.png"));
        EXPECT_EQ(fs::canonical(images / "000003.png"), fs::canonical(seq / "img1/000004.png"));
        EXPECT_FALSE(fs::exists(images / "000004.png"));
        EXPECT_EQ(fs::canonical(tree / "bdd100k/SYP-train" / (names[k] + ".json")),
                  fs::canonical(seq / "bdd100k/labels.json"));
        const auto labels = nlohmann::json::parse(slurp(seq / "bdd100k/labels.json"));
        EXPECT_EQ(labels[0]["videoName"], names[k]);
        bdd.insert(names[k] + ".json");
    }
    std::set<std::string> entries;
    for (const auto &e : fs::directory_iterator(tree / "bdd100k/SYP-train")) {
        entries.insert(e.path().filename().string());
    }
    EXPECT_EQ(entries, bdd); // a folder that the evaluator reads whole
    // VIS: a video per sequence, every track its own id, file names from
    // DIR/<NAME>-train/.
    const auto vis = nlohmann::json::parse(slurp(tree / "annotations/SYP-vis.json"));
    ASSERT_EQ(vis["videos"].size(), 3u);
    std::set<int64_t> tracks;
    size_t per_sequence = 0;
    for (size_t k = 0; k < names.size(); ++k) {
        const auto &v = vis["videos"][k];
        EXPECT_EQ(v["id"], k + 1);
        EXPECT_EQ(v["file_names"][0], names[k] + "/img1/000001.png");
        EXPECT_TRUE(fs::exists(tree / "SYP-train" / v["file_names"][3].get<std::string>()));
        per_sequence +=
            nlohmann::json::parse(slurp(tree / "SYP-train" / names[k] / "annotations/vis.json"))["annotations"].size();
    }
    for (const auto &a : vis["annotations"]) {
        tracks.insert(a["id"].get<int64_t>());
    }
    EXPECT_EQ(tracks.size(), per_sequence);
    EXPECT_EQ(vis["annotations"].size(), per_sequence);
}

// A resume writes again each tree that is missing, cut or holds a stray
// file, and renders again a sequence whose own files of these formats are
// not whole.
TEST_F(DatasetFormats, AResumeMendsEachTree) {
    ASSERT_EQ(render(args + " --out-dir ref").status, 0);
    struct Case {
        const char *name;
        const char *damage;
        std::vector<std::string> rendered; // the sequences whose own files it spoils
    };
    const Case cases[] = {
        {"no KITTI seqmap", "rm tree/kitti/evaluate_tracking.seqmap.training", {}},
        {"a KITTI label missing", "rm tree/kitti/label_02/0001.txt", {}},
        {"a KITTI link missing", "rm tree/kitti/image_02/0002", {}},
        {"a KITTI label of another sequence",
         "ln -sfn ../../SYP-train/SYP-0001/label_02/0000.txt tree/kitti/label_02/0002.txt",
         {}},
        {"no BDD100K folder", "rm -r tree/bdd100k", {}},
        {"a BDD100K file missing", "rm tree/bdd100k/SYP-train/SYP-0002.json", {}},
        {"a BDD100K link of another sequence", "ln -sf SYP-0001.json tree/bdd100k/SYP-train/SYP-0003.json", {}},
        {"a stray BDD100K temporary", "echo x > tree/bdd100k/SYP-train/.SYP-0001.json.tmp-Ab12Cd", {}},
        {"the VIS file cut", "truncate -s -1 tree/annotations/SYP-vis.json", {}},
        {"a sequence's frame link missing", "rm tree/SYP-train/SYP-0002/image_02/0000/000001.png", {"SYP-0002"}},
        {"a sequence's VIS file cut", "truncate -s -1 tree/SYP-train/SYP-0003/annotations/vis.json", {"SYP-0003"}},
        {"a sequence's BDD100K file cut", "truncate -s -2 tree/SYP-train/SYP-0002/bdd100k/labels.json", {"SYP-0002"}},
        {"a sequence's BDD100K file of another name",
         "sed -i s/SYP-0001/SYP-0009/ tree/SYP-train/SYP-0001/bdd100k/labels.json",
         {"SYP-0001"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(shell("rm -rf tree && cp -a ref tree && " + std::string(c.damage)).status, 0);
        const Outcome r = render(args + " --json --out-dir tree");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["rendered"], nlohmann::json(c.rendered));
        EXPECT_EQ(shell("diff -r --no-dereference ref tree").out, "");
    }
}

} // namespace
