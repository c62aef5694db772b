// sy-eval as its users run it: on a tree and on one sy-render run, with its
// files, its JSON and its threads, and bad input refused with one line naming
// file and line, exit 2 and no summary file written.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;
using syr_test::Outcome;
using syr_test::quote;
using syr_test::slurp;

namespace {

std::string sy_eval() {
    return std::string(SY_RENDER_EMULATOR) + " " + quote(SY_EVAL_PATH);
}

void write(const fs::path &path, const std::string &text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class SyEval : public syr_test::ScratchTest {
protected:
    // A copy of a fixture tree: gt/ and trackers/.
    fs::path tree(const std::string &name) {
        const fs::path to = dir_ / name;
        fs::create_directories(to);
        fs::copy(fs::path(SY_EVAL_FIXTURES) / name / "gt", to / "gt", fs::copy_options::recursive);
        fs::copy(fs::path(SY_EVAL_FIXTURES) / name / "trackers", to / "trackers", fs::copy_options::recursive);
        return to;
    }
    static size_t summaries_under(const fs::path &root) {
        size_t n = 0;
        for (const auto &e : fs::recursive_directory_iterator(root))
            n += e.path().filename() == "pedestrian_summary.txt" || e.path().filename() == "pedestrian_detailed.csv";
        return n;
    }
};

TEST_F(SyEval, WritesTrackEvalsFilesBesideEachTrackersDataAndTheSameOnEveryThreadCount) {
    const fs::path t = tree("hard");
    const Outcome r = shell(sy_eval() + " --json all.json hard/gt hard/trackers");
    ASSERT_EQ(r.status, 0) << r.err;
    // The tables, TrackEval's layout.
    EXPECT_NE(r.out.find("\nHOTA: noisy-pedestrian             HOTA      DetA      AssA"), std::string::npos);
    EXPECT_NE(r.out.find("\nCOMBINED                           "), std::string::npos);
    for (const char *name : {"empty", "gt", "noisy", "sort"}) {
        const fs::path out = t / "trackers/SYP-train" / name;
        const fs::path expected = fs::path(SY_EVAL_FIXTURES) / "hard/expected" / name;
        EXPECT_EQ(slurp(out / "pedestrian_summary.txt"), slurp(expected / "pedestrian_summary.txt")) << name;
        EXPECT_FALSE(slurp(out / "pedestrian_detailed.csv").empty());
    }
    auto json = nlohmann::json::parse(slurp(dir_ / "all.json"));
    EXPECT_EQ(json["benchmark"], "SYP");
    EXPECT_EQ(json["trackers"]["gt"]["COMBINED"]["HOTA"]["HOTA"].size(), 19u);
    EXPECT_EQ(json["trackers"]["gt"]["COMBINED"]["CLEAR"]["MOTA"], 1.0);
    EXPECT_EQ(json["trackers"]["noisy"]["sequences"].size(), 2u);
    // Spread over threads: the same bytes.
    const Outcome threaded =
        shell(sy_eval() + " --quiet --jobs 4 --output-dir four --json four.json hard/gt hard/trackers");
    ASSERT_EQ(threaded.status, 0) << threaded.err;
    EXPECT_EQ(slurp(dir_ / "four/noisy/pedestrian_detailed.csv"),
              slurp(t / "trackers/SYP-train/noisy/pedestrian_detailed.csv"));
    auto four = nlohmann::json::parse(slurp(dir_ / "four.json"));
    for (auto *j : {&four, &json})
        for (auto &entry : (*j)["trackers"])
            entry.erase("output_dir");
    EXPECT_EQ(four["trackers"], json["trackers"]);
}

struct BadInput {
    const char *what;
    const char *file; // under the tree, or "" to remove the seqmap's first sequence
    const char *text;
    const char *message; // after "<file>:<line>: "
    int line;
};

TEST_F(SyEval, BadInputNamesFileAndLineExitsTwoAndWritesNoSummary) {
    const char *noisy = "trackers/SYP-train/noisy/data/SYP-0002.txt";
    const BadInput cases[] = {
        {"wrong column count", noisy, "1,1,0,0,5,5,1\n1,2,0,0,5,5\n", "6 columns, where 7 to 10 are expected", 2},
        {"not a number", noisy, "1,1,0,0,5,x,1\n", "bb_height is not a finite number: 'x'", 1},
        {"NaN", noisy, "1,1,0,NaN,5,5,1\n", "bb_top is not a finite number: 'NaN'", 1},
        {"negative size", noisy, "1,1,0,0,5,-1,1\n", "a negative box size", 1},
        {"frame beyond seqLength", noisy, "41,1,0,0,5,5,1\n", "frame 41 lies outside 1..40 (seqLength)", 1},
        {"duplicate id", noisy, "3,9,0,0,5,5,1\n3,9,1,1,5,5,1\n", "id 9 appears twice in frame 3", 2},
        {"missing sequence", "gt/seqmaps/SYP-train.txt", "name\nSYP-0001\nSYP-0003\n", "sequence SYP-0003 is missing",
         3},
        {"bad ground truth", "gt/SYP-train/SYP-0001/gt/gt.txt", "1,1,0,0,5,5,1\n", "7 columns, where 8 to 10", 1},
    };
    for (const BadInput &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "hard");
        const fs::path t = tree("hard");
        write(t / c.file, c.text);
        // The failing tracker sorts after others that are fine: none of them
        // gets a summary either.
        const Outcome r = shell(sy_eval() + " hard/gt hard/trackers");
        EXPECT_EQ(r.status, 2);
        const std::string head =
            "sy-eval: hard/" + std::string(c.file) + ":" + std::to_string(c.line) + ": " + c.message;
        EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(summaries_under(t), 0u);
    }
}

TEST_F(SyEval, MasksWhoseRunsMissTheImageSizeAreRefused) {
    const fs::path t = tree("mots");
    write(t / "trackers/SYP-train/noisy/data/SYP-0001.txt", "1 2001 2 120 160 0;\n");
    const Outcome r = shell(sy_eval() + " --mots mots/gt mots/trackers");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("sy-eval: mots/trackers/SYP-train/noisy/data/SYP-0001.txt:1: RLE covers", 0), 0u) << r.err;
    EXPECT_EQ(summaries_under(t), 0u);
}

// One sy-render run and its gt.txt as the tracker: 100 everywhere, also
// with --gt-min-visibility, whose rows TrackEval and sy-eval then ignore
// together with the tracker boxes on them.
TEST_F(SyEval, ASingleRunsGroundTruthScoresOneHundredAlsoWithAMinimumVisibility) {
    for (const char *option : {"", "--gt-min-visibility 0.9"}) {
        SCOPED_TRACE(option);
        const std::string dir = *option ? "marked" : "plain";
        const Outcome made = shell(syr_test::sy_render() + " --frames 12 --size 160x120 --difficulty hard --seed 3 " +
                                   "--quiet --no-overlay --no-y4m --image-format ppm " + option + " --out-dir " + dir);
        ASSERT_EQ(made.status, 0) << made.err;
        // As a tracker writes it: the box, a confidence, no class (TrackEval
        // refuses tracker rows of any class but pedestrian).
        std::string rows;
        for (const std::string &line : lines_of(slurp(dir_ / dir / "gt/gt.txt"))) {
            size_t sixth = 0;
            for (int k = 0; k < 6; ++k)
                sixth = line.find(',', sixth) + 1;
            rows += line.substr(0, sixth) + "1,-1,-1,-1\n";
        }
        write(dir_ / (dir + ".txt"), rows);
        const Outcome r = shell(sy_eval() + " --quiet " + dir + " " + dir + ".txt");
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string summary = slurp(dir_ / "pedestrian_summary.txt");
        const std::string values = summary.substr(summary.find("\r\n") + 2);
        EXPECT_EQ(values.rfind("100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 100 ", 0), 0u)
            << summary;
        if (*option) {
            // The marked rows are there, and the tracker's boxes on them are dropped.
            EXPECT_NE(slurp(dir_ / dir / "gt/gt.txt").find(",0,8,"), std::string::npos);
        }
    }
    // An empty tracker file found nothing: a valid result.
    write(dir_ / "none.txt", "");
    const Outcome r = shell(sy_eval() + " --quiet --no-files --json - plain none.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto json = nlohmann::json::parse(r.out);
    EXPECT_EQ(json["trackers"]["none"]["COMBINED"]["CLEAR"]["CLR_TP"], 0);
    EXPECT_GT(json["trackers"]["none"]["COMBINED"]["CLEAR"]["CLR_FN"], 0);
}

TEST_F(SyEval, UsageErrorsExitTwo) {
    for (const char *args : {"", "one", "--jobs x a b", "--bogus a b", "missing missing"}) {
        SCOPED_TRACE(args);
        const Outcome r = shell(sy_eval() + " " + args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

} // namespace
