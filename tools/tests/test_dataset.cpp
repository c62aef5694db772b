// sy-render --dataset as a cluster runs it: shards that add up to one run
// byte for byte, killed shards that resume, overlapping shards that leave a
// whole tree, sequences that a single run reproduces, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "program_run.h"
#include "recorded.h"

namespace fs = std::filesystem;

namespace {

using syr_test::cross_build;
using syr_test::Outcome;
using syr_test::quote;
using syr_test::slurp;

// A small dataset: ten short sequences of small frames.
const std::string small = "--frames 6 --size 96x64 --quiet";

class Dataset : public syr_test::ScratchTest {
protected:
    // Runs a shell command in the scratch directory; $SYR stands for sy-render.
    Outcome sh(std::string command) const {
        for (size_t at = command.find("$SYR"); at != std::string::npos; at = command.find("$SYR", at)) {
            command.replace(at, 4, syr_test::sy_render());
        }
        return shell(command);
    }

    // The unsharded run that every other way of making the tree must equal.
    void reference(const std::string &args = "--dataset 10 " + small) const {
        const Outcome r = sh("$SYR " + args + " --out-dir ref");
        ASSERT_EQ(r.status, 0) << r.err;
    }

    // diff -r of the tree with the reference: "" when they are the same.
    std::string differences(const std::string &tree) const { return sh("diff -r ref " + quote(tree)).out; }
};

TEST_F(Dataset, EightShardsUnderParallelEqualOneRun) {
    reference();
    const fs::path ref = dir_ / "ref";
    // The tree that evaluators read, and what describes it.
    EXPECT_EQ(slurp(ref / "seqmaps/SYP-train.txt"), "name\nSYP-0001\nSYP-0002\nSYP-0003\nSYP-0004\nSYP-0005\n"
                                                    "SYP-0006\nSYP-0007\nSYP-0008\nSYP-0009\nSYP-0010\n");
    EXPECT_NE(slurp(ref / "SYP-train/SYP-0010/seqinfo.ini").find("name=SYP-0010\n"), std::string::npos);
    EXPECT_NE(slurp(ref / "SYP-train/SYP-0010/seqinfo.ini").find("seqLength=6\n"), std::string::npos);
    const auto meta = nlohmann::json::parse(slurp(ref / "dataset.json"));
    ASSERT_EQ(meta["sequences"].size(), 10u);
    EXPECT_EQ(meta["arguments"]["dataset"], 10);
    // The documented seed rule: splitmix64(1 * 2^32 + i), low 32 bits.
    EXPECT_EQ(meta["sequences"][0]["seed"], 2743206200u);
    EXPECT_EQ(meta["sequences"][4]["seed"], 639754241u);
    // The scenes differ: each sequence draws its own.
    EXPECT_NE(meta["sequences"][0]["scenario"], meta["sequences"][1]["scenario"]);

    std::string shards;
    if (cross_build() || std::system("command -v parallel >/dev/null 2>&1") != 0) {
        // Under the emulator (or without GNU parallel): the same shards one by one.
        shards = "for k in 1 2 3 4 5 6 7 8; do $SYR --dataset 10 " + small + " --shard $k/8 --out-dir sharded; done";
    } else {
        shards = "parallel --will-cite --halt now,fail=1 $SYR --dataset 10 " + small +
                 " --shard {}/8 --out-dir sharded ::: 1 2 3 4 5 6 7 8";
    }
    const Outcome r = sh(shards);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(differences("sharded"), "");

    // Run again, a shard leaves its complete sequences alone and says so; a
    // removed one comes back with the same bytes.
    fs::remove_all(dir_ / "sharded/SYP-train/SYP-0009");
    const Outcome again = sh("$SYR --dataset 10 --frames 6 --size 96x64 --shard 1/8 --out-dir sharded --json");
    ASSERT_EQ(again.status, 0) << again.err;
    const auto summary = nlohmann::json::parse(again.out);
    EXPECT_EQ(summary["rendered"], nlohmann::json({"SYP-0009"}));
    EXPECT_EQ(summary["complete_already"], nlohmann::json({"SYP-0001"}));
    EXPECT_EQ(differences("sharded"), "");
}

// dataset.json's stats taken out (into `stats`): its whole line of totals
// and each sequence line's last member.
std::string without_stats(const std::string &json, std::string &stats) {
    std::string out;
    for (size_t at = 0; at < json.size();) {
        const size_t end = std::min(json.find('\n', at), json.size() - 1) + 1;
        std::string line = json.substr(at, end - at);
        at = end;
        if (line.rfind("\"stats\": ", 0) == 0) {
            stats += line;
            continue;
        }
        if (const size_t member = line.find(",\"stats\":{"); member != std::string::npos) {
            // {"name":...,"scenario":{...},"stats":{...}} and its ",\n".
            const size_t close = line.rfind('}');
            stats += line.substr(member, close - member) + "\n";
            line.erase(member, close - member);
        }
        out += line;
    }
    return out;
}

// One checksum over the whole tree of a small dataset: the same figure here
// and under qemu-aarch64 shows that the scenes drawn, the frames and the
// rows are the same bytes on both architectures. With --overlay --y4m file
// the tree is, byte for byte, the one made when both were on by default.
// The tree's figures leave out dataset.json's stats, which came later, so
// they still show that nothing else changed; the stats have a figure of
// their own.
TEST_F(Dataset, TreeHasTheSameChecksumOnEveryArchitecture) {
    const auto fnv = [](const std::string &bytes, uint64_t hash = 14695981039346656037ull) {
        for (const char c : bytes) {
            hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        }
        return hash;
    };
    std::string stats;
    const auto tree_hash = [&, this](const std::string &more, size_t &count) {
        const std::string tree = more.empty() ? "plain" : "full";
        const Outcome r = sh("$SYR --dataset 3 --frames 3 --size 96x64 --detections --image-format ppm "
                             "--y4m-range full --quiet --out-dir " +
                             tree + more);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(dir_ / tree)) {
            if (entry.is_regular_file()) {
                files.push_back(fs::relative(entry.path(), dir_ / tree).string());
            }
        }
        std::sort(files.begin(), files.end());
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (const std::string &file : files) {
            std::string bytes = slurp(dir_ / tree / file);
            if (file == "dataset.json") {
                bytes.erase(0, bytes.find('\n')); // the generator's version
                bytes = without_stats(bytes, stats);
            }
            hash = fnv(file + bytes, hash);
        }
        count = files.size();
        return hash;
    };
    size_t files = 0;
    const uint64_t plain = tree_hash("", files);
    EXPECT_EQ(files, 3 + 3 * 6u); // seqinfo, 3 frames, gt, det
    EXPECT_RECORDED(plain, 0x877a358be7cc6d36ull);
    const std::string plain_stats = stats;
    EXPECT_EQ(std::count(plain_stats.begin(), plain_stats.end(), '\n'), 4); // the totals and 3 sequences
    stats.clear();
    const uint64_t full = tree_hash(" --overlay --y4m file", files);
    EXPECT_EQ(files, 3 + 3 * 10u); // and 3 overlays, the y4m
    EXPECT_RECORDED(full, 0xe4a671629065acc9ull);
    // The stats come from the ground truth alone: the outputs change none.
    EXPECT_EQ(stats, plain_stats);
    EXPECT_RECORDED(fnv(plain_stats), 0x86e8147c2eb2febcull);
}

// dataset.json has no stats until every sequence is whole: then the shard
// that finishes the dataset, whichever it is, writes them, with the bytes
// of one run. A tree whose dataset.json has no stats (begun before they
// were counted, or whose last shard stopped before it wrote them) is the
// same dataset, and a run over it, whole, completes them.
TEST_F(Dataset, TheShardThatFinishesTheDatasetWritesTheStats) {
    reference();
    std::string stats;
    const std::string before = without_stats(slurp(dir_ / "ref/dataset.json"), stats);
    ASSERT_NE(stats, "");
    const std::string full = slurp(dir_ / "ref/dataset.json");
    const auto meta = nlohmann::json::parse(full);
    for (const std::vector<int> &order : {std::vector<int>{1, 2, 3}, std::vector<int>{3, 1, 2}}) {
        const std::string tree = "order" + std::to_string(order[0]);
        for (size_t n = 0; n < order.size(); ++n) {
            const int k = order[n];
            std::string command = "$SYR --dataset 10 " + small;
            command += " --shard " + std::to_string(k) + "/3 --json --out-dir " + tree;
            const Outcome r = sh(command);
            ASSERT_EQ(r.status, 0) << r.err;
            // The bytes of one run once the last shard is done, and of a
            // tree without stats until then.
            EXPECT_EQ(slurp(dir_ / tree / "dataset.json") == full, n + 1 == order.size()) << tree << " " << k;
            EXPECT_EQ(without_stats(slurp(dir_ / tree / "dataset.json"), stats = ""), before) << tree << " " << k;
            // A shard's summary has its own sequences' stats.
            int64_t rows = 0;
            for (int i = k - 1; i < 10; i += 3) {
                rows += meta["sequences"][i]["stats"]["rows"].get<int64_t>();
            }
            EXPECT_EQ(nlohmann::json::parse(r.out)["stats"]["rows"], rows) << tree << " " << k;
            EXPECT_EQ(nlohmann::json::parse(r.out)["stats"]["sequences"], k == 1 ? 4 : 3) << tree << " " << k;
        }
        EXPECT_EQ(differences(tree), "") << tree;
    }
    ASSERT_EQ(sh("cp -r ref run && rm -r run/SYP-train/SYP-0002").status, 0);
    std::ofstream(dir_ / "run/dataset.json") << before;
    ASSERT_EQ(sh("cp -r run whole && cp -r ref/SYP-train/SYP-0002 whole/SYP-train/").status, 0);
    // Resumed with a sequence missing, and run over the whole tree.
    const Outcome r = sh("$SYR --dataset 10 " + small + " --json --out-dir run");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(nlohmann::json::parse(r.out)["rendered"], nlohmann::json({"SYP-0002"}));
    EXPECT_EQ(differences("run"), "");
    const Outcome w = sh("$SYR --dataset 10 " + small + " --shard 2/3 --out-dir whole");
    ASSERT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(differences("whole"), "");
}

// A level's ranges, the stats of every sequence and their totals, and a
// single run that draws the scene of one of its sequences from its seed,
// counting the same stats from the rows it writes.
TEST_F(Dataset, DifficultyDrawsTheRangesAndEverySequenceHasItsStats) {
    const std::string args = "--difficulty hard --frames 5 --size 96x64 --quiet";
    const Outcome r = sh("$SYR --dataset 3 " + args + " --json --out-dir hard");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto meta = nlohmann::json::parse(slurp(dir_ / "hard/dataset.json"));
    EXPECT_EQ(meta["arguments"]["difficulty"], "hard");
    EXPECT_EQ(meta["ranges"]["objects"], nlohmann::json({12, 30}));
    EXPECT_EQ(meta["ranges"]["speed"], nlohmann::json({-12, 12}));
    // The totals, in dataset.json and the shard's summary alike.
    EXPECT_EQ(nlohmann::json::parse(r.out)["stats"], meta["stats"]);
    EXPECT_EQ(meta["stats"]["sequences"], 3);
    int64_t rows = 0;
    for (const auto &one : meta["sequences"]) {
        EXPECT_EQ(one["stats"]["frames"], 5);
        EXPECT_GE(one["stats"]["ids"], 12);
        rows += one["stats"]["rows"].get<int64_t>();
    }
    EXPECT_EQ(meta["stats"]["rows"], rows);
    // Sequence 2 again, from its seed alone.
    const std::string seed = std::to_string(meta["sequences"][1]["seed"].get<uint32_t>());
    const Outcome one = sh("$SYR " + args + " --seed " + seed + " --no-overlay --no-y4m --json --out-dir SYP-0002");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(sh("diff -r hard/SYP-train/SYP-0002 SYP-0002").out, "");
    EXPECT_EQ(nlohmann::json::parse(one.out)["stats"], meta["sequences"][1]["stats"]);
    // A dataset file's ranges override the level's; without --difficulty
    // the arguments do not name one.
    std::ofstream(dir_ / "narrow.json") << R"({"dataset": {"objects": [1, 1]}})";
    ASSERT_EQ(sh("$SYR --dataset 1 " + args + " --scenario narrow.json --out-dir narrow").status, 0);
    const auto narrow = nlohmann::json::parse(slurp(dir_ / "narrow/dataset.json"));
    EXPECT_EQ(narrow["ranges"]["objects"], nlohmann::json({1, 1}));
    EXPECT_EQ(narrow["ranges"]["speed"], nlohmann::json({-12, 12}));
    EXPECT_EQ(narrow["sequences"][0]["stats"]["ids"], 1);
    ASSERT_EQ(sh("$SYR --dataset 1 --frames 2 --size 32x32 --quiet --out-dir plain").status, 0);
    EXPECT_FALSE(nlohmann::json::parse(slurp(dir_ / "plain/dataset.json"))["arguments"].contains("difficulty"));
}

// The truth beyond boxes in a dataset: each sequence's files, and one COCO
// file over all of them with ids unique across the sequences, written by
// whichever shard completes the tree; a resumed run finds the tree whole.
TEST_F(Dataset, TruthBeyondBoxesInEverySequenceAndOneCocoFile) {
    const std::string args = "--dataset 3 --frames 3 --size 96x64 --quiet --masks --coco --id-maps --flow";
    for (const char *shard : {"1/2", "2/2"}) {
        const Outcome r = sh("$SYR " + args + " --shard " + shard + " --out-dir tree");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::exists(dir_ / "tree/annotations/SYP-train.json"), std::string(shard) == "2/2");
    }
    const fs::path tree = dir_ / "tree";
    const auto meta = nlohmann::json::parse(slurp(tree / "dataset.json"));
    for (const char *key : {"masks", "coco", "id_maps", "flow"}) {
        EXPECT_EQ(meta["arguments"][key], true) << key;
    }
    const auto all = nlohmann::json::parse(slurp(tree / "annotations/SYP-train.json"));
    ASSERT_EQ(all["images"].size(), 9u);
    std::set<int64_t> images;
    std::set<int64_t> annotations;
    size_t per_sequence = 0;
    for (const char *seq : {"SYP-0001", "SYP-0002", "SYP-0003"}) {
        const fs::path dir = tree / "SYP-train" / seq;
        const auto own = nlohmann::json::parse(slurp(dir / "annotations/instances.json"));
        per_sequence += own["annotations"].size();
        EXPECT_TRUE(fs::exists(dir / "gt/gt_mots.txt"));
        EXPECT_TRUE(fs::exists(dir / "ids/000003.png"));
        EXPECT_TRUE(fs::exists(dir / "flow/000002.flo"));
        EXPECT_FALSE(fs::exists(dir / "flow/000003.flo"));
    }
    for (const auto &image : all["images"]) {
        images.insert(image["id"].get<int64_t>());
        EXPECT_TRUE(fs::exists(tree / image["file_name"].get<std::string>())) << image["file_name"];
    }
    for (const auto &a : all["annotations"]) {
        annotations.insert(a["id"].get<int64_t>());
        EXPECT_TRUE(images.count(a["image_id"].get<int64_t>()) != 0);
    }
    EXPECT_EQ(images.size(), 9u);
    EXPECT_EQ(annotations.size(), per_sequence);
    EXPECT_EQ(all["annotations"].size(), per_sequence);
    const Outcome again = sh("$SYR " + args + " --out-dir tree --json");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(nlohmann::json::parse(again.out)["complete_already"].size(), 3u);
}

TEST_F(Dataset, ListPrintsThePlanOfAShard) {
    const Outcome r = sh("$SYR --dataset 10 --shard 2/4 --list");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "SYP-0002 4250506607 2/4\nSYP-0006 2906750698 2/4\nSYP-0010 2237762523 2/4\n");
    EXPECT_FALSE(fs::exists(dir_ / "SYP-train"));
}

// A dataset is for evaluators and training: no overlays and no stream
// unless asked for. dataset.json records which, and a run that says
// nothing of them resumes a tree as it was made, so trees made when both
// were on by default (the bytes of --overlay --y4m file, as the checksum
// above shows) keep them.
TEST_F(Dataset, OverlaysAndStreamOnlyWhenAskedOrRecorded) {
    const std::string args = "--dataset 3 --frames 4 --size 64x48 --quiet";
    struct Case {
        std::string more;
        bool overlay;
        bool y4m;
    };
    const std::vector<Case> cases = {
        {"", false, false},
        {" --overlay", true, false},
        {" --y4m file", false, true},
        {" --overlay --y4m file", true, true},
    };
    for (const Case &c : cases) {
        fs::remove_all(dir_ / "ref");
        reference(args + c.more);
        const fs::path one = dir_ / "ref/SYP-train/SYP-0003";
        EXPECT_TRUE(fs::exists(one / "img1/000004.png")) << c.more;
        EXPECT_EQ(fs::exists(one / "overlay"), c.overlay) << c.more;
        EXPECT_EQ(fs::exists(one / "sequence.y4m"), c.y4m) << c.more;
        const auto meta = nlohmann::json::parse(slurp(dir_ / "ref/dataset.json"));
        EXPECT_EQ(meta["arguments"]["overlay"], c.overlay) << c.more;
        EXPECT_EQ(meta["arguments"]["y4m"], c.y4m) << c.more;
        // Resumed with no word of either, a lost sequence comes back as the
        // tree was made.
        ASSERT_EQ(sh("rm -rf run && cp -r ref run && rm -r run/SYP-train/SYP-0002").status, 0);
        const Outcome r = sh("$SYR " + args + " --json --out-dir run");
        ASSERT_EQ(r.status, 0) << c.more << "\n" << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["rendered"], nlohmann::json({"SYP-0002"})) << c.more;
        EXPECT_EQ(differences("run"), "") << c.more;
    }
    // Asked otherwise than the tree records, it is another dataset.
    const Outcome other = sh("$SYR " + args + " --no-y4m --out-dir ref");
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("holds another dataset"), std::string::npos) << other.err;
    // Outside a dataset both stay on.
    ASSERT_EQ(sh("$SYR --frames 2 --size 32x32 --quiet --out-dir single").status, 0);
    EXPECT_TRUE(fs::exists(dir_ / "single/overlay/000002.png"));
    EXPECT_TRUE(fs::exists(dir_ / "single/sequence.y4m"));
}

// The line that tells what a run will write, on standard error: the plan
// and the summary on standard output stay as they are. PPM frames, their
// headers and the stream have exact sizes: a 96x64 PPM frame is 18445
// bytes, five 4 KiB blocks, so a sequence of 3 is 15 blocks of frames, one
// of gt.txt and one of seqinfo.ini (69632 bytes), and with overlays and the
// stream (55314 bytes and its header: 14 blocks) 188416 bytes.
TEST_F(Dataset, RunsSayWhatTheyWillWriteAndWhatIsFree) {
    const std::string args = "--dataset 2 --frames 3 --size 96x64 --image-format ppm";
    const Outcome list = sh("$SYR " + args + " --list");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "SYP-0001 2743206200 1/1\nSYP-0002 4250506607 1/1\n");
    EXPECT_EQ(list.err, "sy-render: about 139 kB for 2 sequences (70 kB each)\n");
    const Outcome full = sh("$SYR " + args + " --overlay --y4m file --list --out-dir d");
    EXPECT_EQ(full.err.substr(0, full.err.find(',')), "sy-render: about 377 kB for 2 sequences (188 kB each)");
    EXPECT_NE(full.err.find(" free on '.'\n"), std::string::npos) << full.err;
    EXPECT_FALSE(fs::exists(dir_ / "d"));

    const Outcome run = sh("$SYR " + args + " --json --out-dir d");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["rendered"], nlohmann::json({"SYP-0001", "SYP-0002"}));
    EXPECT_EQ(run.err.substr(0, run.err.find(',')), "sy-render: about 139 kB for 2 sequences (70 kB each)");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // What is complete needs nothing.
    fs::remove_all(dir_ / "d/SYP-train/SYP-0001");
    const Outcome resumed = sh("$SYR " + args + " --json --out-dir d");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.err.substr(0, resumed.err.find(',')),
              "sy-render: about 70 kB for 1 sequence (1 complete already)");
    EXPECT_NE(resumed.err.find(" free on 'd'\n"), std::string::npos) << resumed.err;
    EXPECT_EQ(sh("$SYR " + args + " --quiet --out-dir d").err, "");
}

// A file system that plainly cannot hold the dataset (a tmpfs of 1 MiB, in
// a mount namespace of the test's own) refuses the run before anything is
// written; --force starts it, and it ends as a full disk ends a run.
TEST_F(Dataset, TooSmallADiskRefusesTheRunUnlessForced) {
    const std::string unshare = geteuid() == 0 ? "unshare -m sh -c " : "unshare -rm sh -c ";
    const std::string mount = "mount -t tmpfs -o size=1m tmpfs small";
    fs::create_directories(dir_ / "small");
    if (sh(unshare + quote(mount)).status != 0) {
        GTEST_SKIP() << "no tmpfs mount here (needs root in a user or mount namespace)";
    }
    const std::string run = syr_test::sy_render() + " --dataset 5 --frames 20 --size 320x240 --out-dir small/data";
    const Outcome r = sh(unshare + quote(mount + " && { " + run + "; echo $?; find small; }"));
    EXPECT_EQ(r.out, "2\nsmall\n") << r.err;
    EXPECT_EQ(r.err, "sy-render: --out-dir: 'small/data' needs about 18 MB for 5 sequences (3.6 MB each), but only "
                     "1.0 MB is free on 'small' (--force starts anyway)\n");
    const Outcome forced = sh(unshare + quote(mount + " && { " + run + " --force --quiet; echo $?; ls small/data; }"));
    EXPECT_EQ(forced.out, "1\nSYP-train\ndataset.json\nseqmaps\n") << forced.err;
    EXPECT_NE(forced.err.find("No space left on device"), std::string::npos) << forced.err;
}

TEST_F(Dataset, KilledShardResumes) {
    reference("--dataset 4 --frames 60 --size 200x150 --quiet");
    const std::string args = "--dataset 4 --frames 60 --size 200x150 --quiet --out-dir run";
    // Stopped mid-way by SIGTERM: the sequence in progress is left as
    // <name>.incomplete (or the run was quicker than the signal).
    const Outcome stopped = sh("timeout -s TERM 0.3 $SYR " + args);
    EXPECT_TRUE(stopped.status == 143 || stopped.status == 124 || stopped.status == 0) << stopped.err;
    // What a SIGKILL leaves: a hidden working directory, and an earlier
    // interrupted copy under a counted name.
    fs::create_directories(dir_ / "run/SYP-train/.SYP-0002.partial-Ab3dE9/img1");
    std::ofstream(dir_ / "run/SYP-train/.SYP-0002.partial-Ab3dE9/img1/000001.png") << "half";
    fs::create_directories(dir_ / "run/SYP-train/SYP-0004_2.incomplete/gt");
    std::ofstream(dir_ / "run/.dataset.json.tmp-x1y2z3") << "{";
    const Outcome resumed = sh("$SYR " + args);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(differences("run"), "");
}

// A sequence's name alone proves nothing: whatever lies there and is not
// the whole sequence is rendered again, and a whole one in any output
// format is left as it is. Each output's check sees the damage to its own
// files, and the dataset's own files come out as one run writes them.
TEST_F(Dataset, OnlyWholeSequencesCountAsDone) {
    const std::string base = "--dataset 3 --frames 4 --size 64x48 --detections --quiet";
    const std::string args = base + " --overlay --y4m file --preview --coco --masks --id-maps --flow";
    reference(args);
    struct Case {
        const char *what;
        std::string damage; // a shell command in the tree's SYP-train
    };
    const std::vector<Case> cases = {
        {"an empty directory", "rm -r SYP-0002 && mkdir SYP-0002"},
        {"a file", "rm -r SYP-0002 && echo x > SYP-0002"},
        {"a frame missing", "rm SYP-0002/img1/000003.png"},
        {"an empty frame", ": > SYP-0002/overlay/000004.png"},
        {"a frame cut short", "truncate -s -1 SYP-0002/img1/000002.png"},
        {"an extra frame", "cp SYP-0002/img1/000004.png SYP-0002/img1/000005.png"},
        {"an extra file", "echo x > SYP-0002/gt/notes.txt"},
        {"a shorter seqinfo.ini", "sed -i s/seqLength=4/seqLength=3/ SYP-0002/seqinfo.ini"},
        {"a stream cut short", "truncate -s -1 SYP-0002/sequence.y4m"},
        {"a row cut short", "truncate -s -1 SYP-0002/gt/gt.txt"},
        {"gt.txt cut at a row boundary", "sed -i '$d' SYP-0002/gt/gt.txt"},
        {"a mask row of a frame beyond the last", "echo '5 2001 2 48 64 a' >> SYP-0002/gt/gt_mots.txt"},
        {"no detections", "rm SYP-0002/det/det.txt"},
        {"no preview", "rm SYP-0002/preview.png"},
        {"a preview cut short", "truncate -s -12 SYP-0002/preview.png"},
        {"an id map cut short", "truncate -s -1 SYP-0002/ids/000004.png"},
        {"a flow file cut short", "truncate -s -1 SYP-0002/flow/000001.flo"},
        {"a COCO file cut short", "truncate -s -2 SYP-0002/annotations/instances.json"},
        {"a COCO file that does not parse", "sed -i 's/\"iscrowd\"/\"iscrowd/' SYP-0002/annotations/instances.json"},
        // A single run of another scene under the sequence's name, with the
        // dataset's outputs: only its rows tell it from the sequence.
        {"a single run of another scene",
         "rm -r SYP-0002 && $SYR --frames 4 --size 64x48 --detections --quiet --preview --coco --masks --id-maps "
         "--flow --out-dir SYP-0002"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(sh("rm -rf run && cp -r ref run && cd run/SYP-train && " + c.damage).status, 0) << c.what;
        const Outcome r = sh("$SYR " + args + " --json --out-dir run");
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        const auto summary = nlohmann::json::parse(r.out);
        EXPECT_EQ(summary["rendered"], nlohmann::json({"SYP-0002"})) << c.what;
        EXPECT_EQ(differences("run"), "") << c.what;
        EXPECT_EQ(sh("ls -A run/SYP-train").out, "SYP-0001\nSYP-0002\nSYP-0003\n") << c.what;
    }
    for (const char *more : {"--image-format ppm --overlay --y4m file", "--image-format ppm --format luma"}) {
        const std::string run = "$SYR " + base + " " + more;
        ASSERT_EQ(sh(run + " --out-dir again").status, 0) << more;
        const Outcome r = sh(run + " --json --out-dir again");
        ASSERT_EQ(r.status, 0) << more << "\n" << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out)["rendered"], nlohmann::json::array()) << more;
        fs::remove_all(dir_ / "again");
    }
}

// The end of a dataset: once its last sequence is whole, the COCO file of
// the whole dataset, its preview, its KITTI tree and dataset.json's
// stats.
// Killed (SIGKILL)
// at moments of that end drawn from a seeded stream, then run again, the
// tree is the one that an unkilled run makes, temporaries and all; so is a
// tree that a kill left with the stats and without the other files, as the
// stats were once written first.
TEST_F(Dataset, KilledAtTheEndResumesToTheWholeTree) {
    const std::string args = "--dataset 12 --frames 10 --size 96x64 --quiet --coco --preview --kitti";
    reference(args);
    EXPECT_EQ(slurp(dir_ / "ref/kitti/label_02/0011.txt"), slurp(dir_ / "ref/SYP-train/SYP-0012/label_02/0000.txt"));
    const std::string seqmap = slurp(dir_ / "ref/kitti/evaluate_tracking.seqmap.training");
    EXPECT_EQ(seqmap.substr(0, 50), "0000 empty 000000 000010\n0001 empty 000000 000010\n");
    EXPECT_EQ(std::count(seqmap.begin(), seqmap.end(), '\n'), 12);
    std::string stats;
    const std::string before = without_stats(slurp(dir_ / "ref/dataset.json"), stats);
    // Every sequence whole, and nothing of the end written yet.
    ASSERT_EQ(sh("cp -r ref end && rm -r end/annotations end/preview.png end/kitti").status, 0);
    std::ofstream(dir_ / "end/dataset.json", std::ios::trunc) << before;
    ASSERT_EQ(sh("cp -r end timed").status, 0);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(sh("$SYR " + args + " --out-dir timed").status, 0);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(differences("timed"), "");
    std::mt19937 draws(36);
    std::uniform_real_distribution<double> moment(0.0, took.count());
    for (int k = 0; k < 16; ++k) {
        const std::string tree = "kill" + std::to_string(k);
        char delay[32];
        std::snprintf(delay, sizeof delay, "%.4f", moment(draws));
        std::string kill = "cp -r end ";
        kill += tree;
        kill += " && { $SYR ";
        kill += args;
        kill += " --out-dir ";
        kill += tree;
        kill += " & pid=$!; sleep ";
        kill += delay;
        kill += "; kill -9 $pid; wait $pid; true; }";
        ASSERT_EQ(sh(kill).status, 0);
        std::string resume = "$SYR ";
        resume += args;
        resume += " --out-dir ";
        resume += tree;
        const Outcome r = sh(resume);
        ASSERT_EQ(r.status, 0) << delay << "\n" << r.err;
        EXPECT_EQ(differences(tree), "") << "killed after " << delay << " s";
    }
    // What kills leave beside the files, and the end of an earlier order.
    ASSERT_EQ(sh("cp -r ref old && rm -r old/annotations/SYP-train.json old/preview.png && "
                 "head -c 999 ref/annotations/SYP-train.json > old/annotations/.SYP-train.json.tmp-Ab12Cd && "
                 "head -c 99 ref/preview.png > old/.preview.4242.png && : > old/.preview.png.tmp-x1y2z3 && "
                 "rm old/kitti/evaluate_tracking.seqmap.training && "
                 ": > old/kitti/.evaluate_tracking.seqmap.training.tmp-Q7w8E9")
                  .status,
              0);
    const Outcome old = sh("$SYR " + args + " --json --out-dir old");
    ASSERT_EQ(old.status, 0) << old.err;
    EXPECT_EQ(nlohmann::json::parse(old.out)["rendered"], nlohmann::json::array());
    EXPECT_EQ(differences("old"), "");
    // A dataset COCO file cut short is written again too, and a KITTI tree
    // that lost a label file.
    ASSERT_EQ(sh("truncate -s -1 old/annotations/SYP-train.json && rm old/kitti/label_02/0003.txt").status, 0);
    ASSERT_EQ(sh("$SYR " + args + " --out-dir old").status, 0);
    EXPECT_EQ(differences("old"), "");
}

// A sequence's COCO file that parses but is not one that a run writes
// stops the dataset's COCO file with a message that names it.
TEST_F(Dataset, ABadCocoFileIsNamed) {
    const std::string args = "--dataset 2 --frames 3 --size 48x32 --quiet --coco";
    ASSERT_EQ(sh("$SYR " + args + " --shard 1/2 --out-dir d").status, 0);
    // Whole to the check (it parses, and its last image is frame 3), yet
    // its images hold no ids.
    std::ofstream(dir_ / "d/SYP-train/SYP-0001/annotations/instances.json", std::ios::trunc)
        << R"({"images":[{"frame_id":3}],"annotations":[],"categories":[]})"
        << "\n";
    const Outcome r = sh("$SYR " + args + " --shard 2/2 --out-dir d");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("sy-render: 'd/SYP-train/SYP-0001/annotations/instances.json' is not a COCO file"),
              std::string::npos)
        << r.err;
}

// A finished dataset has nothing to write: run again where it cannot be
// written (a read-only mount of it, in a mount namespace of the test's
// own), it makes nothing, takes no lock and says it is complete.
TEST_F(Dataset, CompleteDatasetNeedsNoWrite) {
    const std::string args = "--dataset 3 --frames 3 --size 48x32 --quiet";
    reference(args);
    const std::string ro = "mount --bind ref ro && mount -o remount,ro,bind ro";
    // Root's own, or (as another user) one in a user namespace.
    const std::string unshare = geteuid() == 0 ? "unshare -m sh -c " : "unshare -rm sh -c ";
    fs::create_directories(dir_ / "ro");
    fs::remove(dir_ / "ref/.sy-render.lock"); // as a tree copied from elsewhere may be
    if (sh(unshare + quote(ro)).status != 0) {
        GTEST_SKIP() << "no read-only bind mount here (needs root in a user or mount namespace)";
    }
    const Outcome r =
        sh(unshare + quote(ro + " && " + syr_test::sy_render() + " " + args + " --json --out-dir ro && touch ro/x"));
    EXPECT_EQ(r.status, 1) << r.err; // touch: the mount was read-only
    const auto summary = nlohmann::json::parse(r.out.empty() ? "{}" : r.out);
    EXPECT_EQ(summary["complete_already"], nlohmann::json({"SYP-0001", "SYP-0002", "SYP-0003"})) << r.err;
    // So is a tree from before dataset.json held stats: they are added
    // where the tree can be written, and it is complete where it cannot.
    std::string stats;
    const std::string with_stats = slurp(dir_ / "ref/dataset.json");
    std::ofstream(dir_ / "ref/dataset.json", std::ios::trunc) << without_stats(with_stats, stats);
    const Outcome old = sh(unshare + quote(ro + " && " + syr_test::sy_render() + " " + args + " --out-dir ro"));
    EXPECT_EQ(old.status, 0) << old.err;
    EXPECT_EQ(slurp(dir_ / "ref/dataset.json"), without_stats(with_stats, stats));
    // With work to do, it says what it cannot write.
    fs::remove_all(dir_ / "ref/SYP-train/SYP-0003");
    const Outcome work = sh(unshare + quote(ro + " && " + syr_test::sy_render() + " " + args + " --out-dir ro"));
    EXPECT_EQ(work.status, 1);
    EXPECT_NE(work.err.find("Read-only file system"), std::string::npos) << work.err;
}

TEST_F(Dataset, OverlappingShardsLeaveAWholeTree) {
    reference("--dataset 3 --frames 30 --size 160x120 --quiet");
    // The same sequences given to two processes at once, by mistake.
    const std::string one = "$SYR --dataset 3 --frames 30 --size 160x120 --quiet --out-dir both";
    const Outcome r = sh(one + " & " + one + " --shard 1/1; a=$?; wait $!; b=$?; echo $a $b");
    EXPECT_EQ(r.out, "0 0\n") << r.err;
    EXPECT_EQ(differences("both"), "");

    // Where no lock kept them apart (a file system without locks), the
    // second to finish finds the name taken: the sequence is done, the
    // copy in place stays as it is, and nothing of the second is left.
    // The name is taken once the run has begun the sequence (its hidden
    // working directory is there), however long it took to get that far.
    const Outcome late = sh("$SYR --dataset 1 --frames 150 --size 320x240 --quiet --out-dir late & "
                            "for i in $(seq 200); do ls -d late/SYP-train/.SYP-0001.partial-* >/dev/null 2>&1 && "
                            "break; sleep 0.05; done; mkdir -p late/SYP-train/SYP-0001/theirs; wait $!; echo $?");
    EXPECT_EQ(late.out, "0\n") << late.err;
    EXPECT_TRUE(fs::is_directory(dir_ / "late/SYP-train/SYP-0001/theirs")) << late.err;
    EXPECT_EQ(sh("ls -A late/SYP-train").out, "SYP-0001\n");
}

TEST_F(Dataset, EachSequenceIsASingleRunOfItsScenarioAndSeed) {
    reference("--dataset 3 --frames 8 --size 128x96 --detections --quiet");
    const auto meta = nlohmann::json::parse(slurp(dir_ / "ref/dataset.json"));
    const auto &third = meta["sequences"][2];
    std::ofstream(dir_ / "third.json") << third["scenario"].dump();
    // A dataset's sequence has neither overlays nor stream by default.
    const Outcome r = sh("$SYR --scenario third.json --detections --no-overlay --no-y4m --quiet --seed " +
                         std::to_string(third["seed"].get<uint32_t>()) + " --out-dir single");
    ASSERT_EQ(r.status, 0) << r.err;
    // The same files with the same bytes, but for the name in seqinfo.ini.
    const std::string diff = sh("diff -r ref/SYP-train/SYP-0003 single").out;
    EXPECT_EQ(diff, "diff -r ref/SYP-train/SYP-0003/seqinfo.ini single/seqinfo.ini\n2c2\n< name=SYP-0003\n---\n> "
                    "name=single\n");
}

TEST_F(Dataset, ScenarioFileSetsTheRanges) {
    std::ofstream(dir_ / "ranges.json") << R"({"size": [80, 60], "frames": 3, "format": "luma",
        "dataset": {"objects": [4, 4], "object_size": [10, 10], "speed": [0, 0], "growth": [0, 0],
                    "background_tile": [0, 0]}})";
    const Outcome r = sh("$SYR --dataset 2 --scenario ranges.json --name Toy_1 --quiet --out-dir toy");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto meta = nlohmann::json::parse(slurp(dir_ / "toy/dataset.json"));
    for (const auto &s : meta["sequences"]) {
        const auto &objects = s["scenario"]["objects"];
        ASSERT_EQ(objects.size(), 4u);
        for (const auto &o : objects) {
            EXPECT_EQ(o["speed"], nlohmann::json({0, 0}));
            EXPECT_EQ(o["scale_rate"], 0.0);
        }
        EXPECT_EQ(s["scenario"]["background"]["tile"], 0);
        EXPECT_EQ(s["scenario"]["format"], "luma");
    }
    EXPECT_TRUE(fs::is_directory(dir_ / "toy/Toy_1-train/Toy_1-0002/img1"));
    EXPECT_EQ(slurp(dir_ / "toy/seqmaps/Toy_1-train.txt"), "name\nToy_1-0001\nToy_1-0002\n");
}

// The knobs added later: look-alikes, a camera and a luma drift. Each
// sequence has its gt/camera.txt, dataset.json names the ranges that are
// not at their defaults, a sequence renders again from its scenario and
// seed, and the tree counts as complete when run again.
TEST_F(Dataset, CameraAndLookAlikesFromTheRanges) {
    std::ofstream(dir_ / "camera.json") << R"({"size": [96, 64], "frames": 5,
        "dataset": {"objects": [3, 3], "lookalikes": [2, 3], "luma_drift": [-0.3, 0.3], "camera_pan": [-9, 9],
                    "camera_shake": [0, 2], "camera_gain": [0.6, 1.4]}})";
    const Outcome r = sh("$SYR --dataset 2 --scenario camera.json --quiet --out-dir ref");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto meta = nlohmann::json::parse(slurp(dir_ / "ref/dataset.json"));
    EXPECT_EQ(meta["ranges"]["camera_pan"], nlohmann::json({-9, 9}));
    EXPECT_EQ(meta["ranges"]["lookalikes"], nlohmann::json({2, 3}));
    EXPECT_EQ(meta["ranges"]["camera_shake"], nlohmann::json({0, 2}));
    for (int i = 1; i <= 2; ++i) {
        const std::string rows = slurp(dir_ / ("ref/SYP-train/SYP-000" + std::to_string(i) + "/gt/camera.txt"));
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 5) << rows;
        EXPECT_EQ(rows.rfind("1,", 0), 0u) << rows;
    }
    const auto &second = meta["sequences"][1];
    EXPECT_TRUE(second["scenario"].contains("camera"));
    EXPECT_EQ(second["scenario"]["objects"][1]["color"], second["scenario"]["objects"][0]["color"]);
    std::ofstream(dir_ / "second.json") << second["scenario"].dump();
    const Outcome single = sh("$SYR --scenario second.json --no-overlay --no-y4m --quiet --seed " +
                              std::to_string(second["seed"].get<uint32_t>()) + " --out-dir single");
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(sh("diff -r ref/SYP-train/SYP-0002 single").out,
              "diff -r ref/SYP-train/SYP-0002/seqinfo.ini single/seqinfo.ini\n2c2\n< name=SYP-0002\n---\n> "
              "name=single\n");
    // Complete: a second run writes nothing, so it leaves no lock file.
    fs::remove(dir_ / "ref/.sy-render.lock");
    ASSERT_EQ(sh("$SYR --dataset 2 --scenario camera.json --quiet --out-dir ref").status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "ref/.sy-render.lock"));
}

// Twins are sequences of the tree like the others: listed after them in
// the seqmap, described in dataset.json by what they are the twin of, split
// among shards, each a single run of its scenario and seed; the sequences
// themselves keep every byte.
TEST_F(Dataset, TwinsAreSequencesOfTheirOwnAndLeaveTheOthersAlone) {
    const std::string args = "--dataset 2 --difficulty hard " + small + " --occlusion";
    reference(args + " --twins events,camera");
    EXPECT_EQ(slurp(dir_ / "ref/seqmaps/SYP-train.txt"),
              "name\nSYP-0001\nSYP-0002\nSYP-0001-no-camera\nSYP-0001-no-events\nSYP-0002-no-camera\n"
              "SYP-0002-no-events\n");
    const auto meta = nlohmann::json::parse(slurp(dir_ / "ref/dataset.json"));
    EXPECT_EQ(meta["arguments"]["twins"], nlohmann::json({"camera", "events"}));
    const auto &twin = meta["sequences"][3];
    EXPECT_EQ(twin["name"], "SYP-0001-no-events");
    EXPECT_EQ(twin["twin_of"], "SYP-0001");
    EXPECT_EQ(twin["without"], "events");
    EXPECT_EQ(twin["seed"], meta["sequences"][0]["seed"]);
    EXPECT_FALSE(meta["sequences"][0].contains("twin_of"));

    ASSERT_EQ(sh("$SYR " + args + " --out-dir plain").status, 0);
    for (const char *seq : {"SYP-0001", "SYP-0002"}) {
        EXPECT_EQ(sh(std::string("diff -r ref/SYP-train/") + seq + " plain/SYP-train/" + seq).out, "") << seq;
    }
    const Outcome shards = sh("for k in 1 2 3; do $SYR " + args +
                              " --twins camera,events --shard $k/3 --out-dir "
                              "sharded || exit 1; done");
    ASSERT_EQ(shards.status, 0) << shards.err;
    EXPECT_EQ(differences("sharded"), "");

    std::ofstream(dir_ / "twin.json") << twin["scenario"].dump();
    const Outcome single = sh("$SYR --scenario twin.json --occlusion --no-overlay --no-y4m --quiet --seed " +
                              std::to_string(twin["seed"].get<uint32_t>()) + " --out-dir single");
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(sh("diff -r ref/SYP-train/SYP-0001-no-events single").out,
              "diff -r ref/SYP-train/SYP-0001-no-events/seqinfo.ini single/seqinfo.ini\n2c2\n< "
              "name=SYP-0001-no-events\n---\n> name=single\n");
    // Another set of twins is another dataset.
    const Outcome other = sh("$SYR " + args + " --twins depth --out-dir ref");
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("holds another dataset"), std::string::npos) << other.err;
}

TEST_F(Dataset, BadInputIsExitTwoNamingIt) {
    std::ofstream(dir_ / "inverted.json") << R"({"dataset": {"noise": [0.5, 0.1]}})";
    std::ofstream(dir_ / "unknown.json") << R"({"dataset": {"colour": [0, 1]}})";
    std::ofstream(dir_ / "objects.json") << R"({"objects": [], "dataset": {}})";
    struct Case {
        std::string args;
        std::string message;
        const char *env = ""; // set for the run
    };
    const std::vector<Case> cases = {
        {"--dataset 4 --shard 0/4 --out-dir d", "--shard: K 0 is out of range (1..4)"},
        {"--dataset 4 --shard 5/4 --out-dir d", "--shard: K 5 is out of range (1..4)"},
        {"--dataset 4 --shard 3 --out-dir d", "--shard: '3' is not K/M"},
        {"--dataset 4 --shard 1/0 --out-dir d", "--shard: M 0 is out of range"},
        {"--dataset 4 --shard a/4 --out-dir d", "--shard: 'a' is not a number"},
        {"--dataset 0 --out-dir d", "--dataset: 0 is out of range (1..100000)"},
        {"--dataset 4 --scenario inverted.json --out-dir d",
         "scenario 'inverted.json': dataset.noise: min 0.5 is above max 0.1"},
        {"--dataset 4 --scenario unknown.json --out-dir d", "scenario 'unknown.json': dataset.\"colour\": unknown"},
        {"--dataset 4 --scenario objects.json --out-dir d", "scenario 'objects.json': objects: unknown field"},
        {"--shard 1/2 --out-dir d", "--shard needs --dataset N"},
        {"--twins camera --out-dir d", "--twins needs --dataset N"},
        {"--dataset 2 --twins camera,shadows --out-dir d", "--twins: 'shadows' is not lookalikes, camera, depth or "
                                                           "events"},
        {"--dataset 2 --twins depth,depth --out-dir d", "--twins: 'depth' is named twice"},
        {"--dataset 4", "--dataset needs --out-dir DIR"},
        {"--dataset 4 --objects 3 --out-dir d", "--objects cannot be used with --dataset"},
        {"--dataset 4 --name a/b --out-dir d", "--name: 'a/b' may hold only letters, digits and '_'"},
        {"--dataset 4 --out-dir d", "SY_SHARDS_PER_HOST must be a whole number from 1 to 1024, not 'two'",
         "SY_SHARDS_PER_HOST=two "},
    };
    for (const Case &c : cases) {
        const Outcome r = sh(std::string(c.env) + "$SYR " + c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << "\n" << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "d")) << c.args;
    }
    // A directory that holds another dataset is not mixed with this one.
    ASSERT_EQ(sh("$SYR --dataset 2 --frames 2 --size 32x32 --quiet --out-dir d").status, 0);
    const Outcome other = sh("$SYR --dataset 2 --frames 3 --size 32x32 --quiet --out-dir d");
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(other.err.find("holds another dataset"), std::string::npos) << other.err;
    EXPECT_FALSE(fs::exists(dir_ / "d/SYP-train/SYP-0001/img1/000003.png"));
    // Refused, it writes nothing at all: no other name's folders either.
    const std::string before = sh("find d | sort").out;
    const Outcome renamed = sh("$SYR --dataset 2 --frames 2 --size 32x32 --quiet --name FOO --out-dir d");
    EXPECT_EQ(renamed.status, 2);
    EXPECT_NE(renamed.err.find("holds another dataset"), std::string::npos) << renamed.err;
    EXPECT_EQ(sh("find d | sort").out, before);
}

} // namespace
