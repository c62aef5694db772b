// sy-render as its users run it: the files of a run, the ground truth, the
// stream, reproducibility, and the answers to bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "program_run.h"
#include "recorded.h"

#include "generator/formats/png_reader.h"
#include "generator/formats/y4m.h"

namespace fs = std::filesystem;

namespace {

using syr_test::Outcome;
using syr_test::quote;
using syr_test::slurp;

// A scratch directory of the test's own with an out/ in it.
class SyRender : public syr_test::ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        fs::create_directories(dir_ / "out");
    }

    // The command line of sy-render with the given arguments.
    static std::string command(const std::vector<std::string> &args) {
        std::string cmd = syr_test::sy_render();
        for (const std::string &a : args) {
            cmd += " " + quote(a);
        }
        return cmd;
    }

    // Runs sy-render in the scratch directory with the given arguments.
    // shell runs first, in the same shell (limits, traps); redirect follows
    // the command (">/dev/full").
    Outcome run(const std::vector<std::string> &args, const std::string &shell = "",
                const std::string &redirect = "") const {
        return ScratchTest::shell(shell + command(args) + " " + redirect);
    }

    // The output directories made under prefix (a directory of its own),
    // in order of their names; hidden working directories included.
    std::vector<fs::path> outputs_of(const std::string &prefix) const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(dir_ / prefix)) {
            found.push_back(entry.path());
        }
        std::sort(found.begin(), found.end());
        return found;
    }
    // The one output directory made under prefix.
    fs::path output_of(const std::string &prefix) const {
        const std::vector<fs::path> found = outputs_of(prefix);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? fs::path() : found[0];
    }

    void write_file(const std::string &name, const std::string &text) const { std::ofstream(dir_ / name) << text; }
};

std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<long> fields(const std::string &line) {
    std::vector<long> out;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');) {
        out.push_back(std::strtol(f.c_str(), nullptr, 10));
    }
    return out;
}

// The numbered files of a directory: all must be NNNNNN<ext>, 1 to n.
size_t count_numbered(const fs::path &dir, const std::string &ext) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    for (size_t i = 0; i < names.size(); ++i) {
        char want[32];
        std::snprintf(want, sizeof want, "%06zu%s", i + 1, ext.c_str());
        EXPECT_EQ(names[i], want) << dir;
    }
    return names.size();
}

std::map<std::string, std::string> read_ini(const fs::path &path) {
    std::map<std::string, std::string> keys;
    const std::vector<std::string> lines = lines_of(slurp(path));
    EXPECT_FALSE(lines.empty()) << path;
    if (!lines.empty()) {
        EXPECT_EQ(lines[0], "[Sequence]") << path;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        const size_t eq = lines[i].find('=');
        EXPECT_NE(eq, std::string::npos) << lines[i];
        keys[lines[i].substr(0, eq)] = lines[i].substr(eq + 1);
    }
    return keys;
}

// Width, height, bit depth and colour type from a PNG's header.
struct PngHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colour = -1; // 0 grey, 2 RGB
};

PngHeader read_png_header(const fs::path &path) {
    const std::string data = slurp(path);
    PngHeader h;
    if (data.size() < 33 || data.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || data.compare(12, 4, "IHDR") != 0) {
        return h;
    }
    const auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) {
            v = (v << 8) | static_cast<uint8_t>(data[at + i]);
        }
        return v;
    };
    h.width = be32(16);
    h.height = be32(20);
    h.depth = static_cast<uint8_t>(data[24]);
    h.colour = static_cast<uint8_t>(data[25]);
    return h;
}

// Width, height and the offset of the samples of a binary netpbm file.
struct Netpbm {
    std::string magic;
    int width = 0;
    int height = 0;
    std::string samples;
};

Netpbm read_netpbm(const fs::path &path) {
    const std::string data = slurp(path);
    Netpbm img;
    std::istringstream in(data);
    int maxval = 0;
    in >> img.magic >> img.width >> img.height >> maxval;
    in.get();
    img.samples = in ? data.substr(static_cast<size_t>(in.tellg())) : std::string();
    return img;
}

// Every row of a row file has `count` comma-separated fields and whole
// lines, in frame order up to `frames`. Ground truth has rows in every frame
// (the objects stay in view); detections may miss a whole frame.
enum class Frames { every, some };
void expect_whole_rows(const fs::path &path, size_t count, long frames, Frames which = Frames::every) {
    const std::string text = slurp(path);
    ASSERT_TRUE(text.empty() || text.back() == '\n') << path << " ends inside a row";
    long last = 0;
    for (const std::string &line : lines_of(text)) {
        ASSERT_EQ(fields(line).size(), count) << path << ": " << line;
        const long frame = fields(line)[0];
        EXPECT_TRUE(frame == last || frame == last + 1 || (which == Frames::some && frame > last))
            << path << ": " << line;
        last = frame;
    }
    if (which == Frames::every) {
        EXPECT_EQ(last, frames) << path;
    } else {
        EXPECT_LE(last, frames) << path;
    }
}

size_t y4m_frame_size(int w, int h, bool luma) {
    const size_t luma_size = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t chroma = luma ? static_cast<size_t>((w + 1) / 2) * static_cast<size_t>((h + 1) / 2) : luma_size;
    return 6 + luma_size + (2 * chroma);
}

// The MOTChallenge layout, for each image format and kind of frame.
TEST_F(SyRender, RunsWriteTheMotLayout) {
    struct Case {
        std::vector<std::string> args;
        std::string ext;
        std::string overlay_ext;
        bool luma;
        int fps;
    };
    const std::vector<Case> cases = {
        {{}, ".png", ".png", false, 25},
        {{"--format", "luma", "--fps", "30"}, ".png", ".png", true, 30},
        {{"--image-format", "ppm"}, ".ppm", ".ppm", false, 25},
        {{"--image-format", "ppm", "--format", "luma", "--detections"}, ".pgm", ".ppm", true, 25},
    };
    const int frames = 12;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &k = cases[i];
        const std::string name = "seq" + std::to_string(i);
        std::vector<std::string> args = {"--out-dir", name, "--frames", std::to_string(frames), "--size", "96x64"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << name << ": " << r.err;
        EXPECT_EQ(r.out, "sy-render: 12 frames of 96x64 " + std::string(k.luma ? "luma" : "Y/Cb/Cr") + " in " + name +
                             r.out.substr(r.out.find(" (")))
            << name;
        EXPECT_NE(r.out.find(" frames/s)\n"), std::string::npos) << r.out;
        const fs::path out = dir_ / name;

        const std::map<std::string, std::string> ini = read_ini(out / "seqinfo.ini");
        const std::map<std::string, std::string> want = {
            {"name", name},      {"imDir", "img1"}, {"frameRate", std::to_string(k.fps)},
            {"seqLength", "12"}, {"imWidth", "96"}, {"imHeight", "64"},
            {"imExt", k.ext}};
        EXPECT_EQ(ini, want) << name;

        EXPECT_EQ(count_numbered(out / "img1", k.ext), size_t{frames}) << name;
        EXPECT_EQ(count_numbered(out / "overlay", k.overlay_ext), size_t{frames}) << name;
        if (k.ext == ".png") {
            const PngHeader frame = read_png_header(out / "img1/000012.png");
            const PngHeader overlay = read_png_header(out / "overlay/000012.png");
            EXPECT_EQ(frame.width, 96u);
            EXPECT_EQ(frame.height, 64u);
            EXPECT_EQ(frame.depth, 8);
            EXPECT_EQ(frame.colour, k.luma ? 0 : 2) << name;
            EXPECT_EQ(overlay.colour, 2) << name << ": overlays show the identity colours";
        } else {
            const Netpbm frame = read_netpbm(out / ("img1/000001" + k.ext));
            EXPECT_EQ(frame.magic, k.luma ? "P5" : "P6") << name;
            EXPECT_EQ(frame.samples.size(), size_t{96} * 64 * (k.luma ? 1 : 3)) << name;
            const Netpbm overlay = read_netpbm(out / "overlay/000001.ppm");
            EXPECT_EQ(overlay.magic, "P6") << name;
            // A luma run's overlay is in colour: its identity colours differ
            // between the planes somewhere.
            bool coloured = false;
            for (size_t p = 0; p + 2 < overlay.samples.size(); p += 3) {
                coloured = coloured || overlay.samples[p] != overlay.samples[p + 1];
            }
            EXPECT_TRUE(coloured) << name;
        }
        expect_whole_rows(out / "gt/gt.txt", 9, frames);
        const bool detections = std::find(k.args.begin(), k.args.end(), "--detections") != k.args.end();
        EXPECT_EQ(fs::exists(out / "det/det.txt"), detections) << name;
        if (fs::exists(out / "det/det.txt")) {
            expect_whole_rows(out / "det/det.txt", 10, frames, Frames::some);
            for (const std::string &line : lines_of(slurp(out / "det/det.txt"))) {
                const std::vector<long> f = fields(line);
                EXPECT_EQ(f[1], -1) << line;
                EXPECT_EQ(std::vector<long>(f.begin() + 7, f.end()), std::vector<long>(3, -1)) << line;
            }
        }
        const std::string y4m = slurp(out / "sequence.y4m");
        const std::string header = "YUV4MPEG2 W96 H64 F" + std::to_string(k.fps) + ":1 Ip A1:1 " +
                                   (k.luma ? "C420jpeg" : "C444") + " XCOLORRANGE=LIMITED\n";
        EXPECT_EQ(y4m.substr(0, header.size()), header) << name;
        EXPECT_EQ(y4m.size(), header.size() + frames * y4m_frame_size(96, 64, k.luma)) << name;
        // Nothing else: no scratch files, no working directory left beside it.
        size_t entries = 0;
        for (const auto &entry : fs::recursive_directory_iterator(out)) {
            entries += entry.path().filename().string()[0] == '.' ? 100 : 1;
        }
        EXPECT_EQ(entries, 4u + 2 * frames + 2 + (fs::exists(out / "det") ? 2 : 0)) << name;
    }
    size_t top = 0;
    for (const auto &entry : fs::directory_iterator(dir_)) {
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        ++top;
    }
    EXPECT_EQ(top, cases.size() + 1); // and out/
}

// The default output directory is named by the local time; runs in the
// same second get distinct names, and each is whole.
TEST_F(SyRender, RunsInTheSameSecondAllSucceed) {
    const std::string one = command({"--out", "out/run_", "--frames", "1", "--size", "16x16", "--no-y4m", "--quiet"});
    const Outcome r = run({"--version"}, "(" + one + " & " + one + " & " + one + " & wait); ");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<fs::path> found = outputs_of("out");
    ASSERT_EQ(found.size(), 3u) << r.err;
    for (const fs::path &d : found) {
        const std::string name = d.filename().string();
        EXPECT_EQ(name.rfind("run_", 0), 0u) << name;
        EXPECT_EQ(read_ini(d / "seqinfo.ini").at("name"), name);
        EXPECT_EQ(count_numbered(d / "img1", ".png"), 1u);
    }
    const Outcome single = run({"--out", "out/run_", "--frames", "1", "--size", "16x16", "--format", "luma"});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(single.out.rfind("sy-render: 1 frame of 16x16 luma in out/run_", 0), 0u) << single.out;
    const Outcome json = run({"--out", "out/run_", "--frames", "1", "--size", "16x16", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json summary = nlohmann::json::parse(json.out);
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 1);
    const std::string made = summary.at("directory");
    EXPECT_TRUE(fs::is_directory(dir_ / made)) << made;
    EXPECT_EQ(summary.at("frames"), 1);
    EXPECT_GT(summary.at("frames_per_second").get<double>(), 0.0);
    for (const auto &[kind, file] : summary.at("files").items()) {
        std::string path = file;
        if (const size_t pattern = path.find("%06d"); pattern != std::string::npos) {
            path.replace(pattern, 4, "000001");
        }
        EXPECT_TRUE(fs::is_regular_file(dir_ / made / path)) << kind << ": " << path;
    }
    EXPECT_EQ(summary.at("files").size(), 5u);
    EXPECT_EQ(outputs_of("out").size(), 5u);
    EXPECT_EQ(r.out.rfind("sy-render ", 0), 0u) << r.out;
}

// Plain luma frames without noise: each object's painted pixels can be found
// exactly and compared with its line of the ground truth.
TEST_F(SyRender, GroundTruthBoxesHoldThePaintedPixels) {
    write_file("plain.json", R"({
      "size": [160, 100], "frames": 6, "format": "luma",
      "background": {"color": [0, 0.5, 0.5], "noise": 0, "tile": 0},
      "objects": [
        {"shape": "rect", "position": [5, 6], "size": [20, 10], "color": [1, 0.5, 0.5], "speed": [3, 2]},
        {"shape": "circle", "position": [110, 10], "radius": 12, "color": [0.6, 0.5, 0.5], "speed": [-2, 1]},
        {"shape": "polygon", "position": [10, 60], "vertices": [[0, 0], [30, 0], [30, 20], [15, 8], [0, 20]],
         "color": [0.3, 0.5, 0.5], "speed": [2, -1], "scale_rate": 0.05}
      ]})");
    const Outcome r = run(
        {"--scenario", "plain.json", "--out", "out/", "--quiet", "--no-y4m", "--no-overlay", "--image-format", "ppm"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    const fs::path out = output_of("out");
    EXPECT_FALSE(fs::exists(out / "sequence.y4m"));
    EXPECT_FALSE(fs::exists(out / "overlay"));
    const std::vector<std::string> gt = lines_of(slurp(out / "gt/gt.txt"));
    ASSERT_EQ(gt.size(), 18u);
    const std::array<int, 3> level = {255, 153, 77};
    for (const std::string &line : gt) {
        const std::vector<long> f = fields(line);
        char name[32];
        std::snprintf(name, sizeof name, "img1/%06ld.pgm", f[0]);
        const Netpbm img = read_netpbm(out / name);
        ASSERT_EQ(img.magic, "P5");
        // Extent of the object's samples, 1-based.
        long x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        for (int y = 0; y < img.height; ++y) {
            for (int x = 0; x < img.width; ++x) {
                if (static_cast<uint8_t>(img.samples[(static_cast<size_t>(y) * static_cast<size_t>(img.width)) +
                                                     static_cast<size_t>(x)]) == level[f[1] - 1]) {
                    x0 = std::min<long>(x0, x + 1);
                    y0 = std::min<long>(y0, y + 1);
                    x1 = std::max<long>(x1, x + 1);
                    y1 = std::max<long>(y1, y + 1);
                }
            }
        }
        // The box is the tight box of the painted pixels, both ends included.
        ASSERT_GE(x1, 0) << line;
        EXPECT_EQ(x0, f[2]) << line;
        EXPECT_EQ(y0, f[3]) << line;
        EXPECT_EQ(x1, f[2] + f[4] - 1) << line;
        EXPECT_EQ(y1, f[3] + f[5] - 1) << line;
        EXPECT_EQ(line.substr(line.rfind(',') + 1), "1.000000") << line;
    }
}

TEST_F(SyRender, VisibilityCountsWhatLaterObjectsCover) {
    write_file("cover.json", R"({
      "size": [200, 100], "frames": 1,
      "objects": [
        {"shape": "rect", "position": [10, 10], "size": [100, 40]},
        {"shape": "rect", "position": [60, 10], "size": [100, 40]},
        {"shape": "rect", "position": [10, 60], "size": [40, 20]}
      ]})");
    const Outcome r = run({"--scenario", "cover.json", "--out", "out/", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> gt = lines_of(slurp(output_of("out") / "gt/gt.txt"));
    ASSERT_EQ(gt.size(), 3u);
    // Object 1 paints columns 11..109 and rows 11..49 (0-based), 99 x 39
    // pixels; object 2 covers its columns 61..109, 49 of the 99.
    EXPECT_EQ(gt[0], "1,1,12,12,99,39,1,1,0.505051");
    EXPECT_EQ(gt[1], "1,2,62,12,99,39,1,1,1.000000");
    EXPECT_EQ(gt[2], "1,3,12,62,39,19,1,1,1.000000");
}

// Runs given the same --out-dir at once: one renders it, the others are
// refused before any work as if it existed already, and nothing is left
// behind but the one complete sequence.
TEST_F(SyRender, RunsRacingForOneOutDirLeaveOneSequence) {
    const std::string one = command({"--out-dir", "seq", "--frames", "30", "--size", "160x120", "--quiet"});
    std::string script;
    for (int i = 0; i < 3; ++i) {
        script += one + " 2>err" + std::to_string(i) + ".txt & p" + std::to_string(i) + "=$!; ";
    }
    script += "for p in $p0 $p1 $p2; do wait $p; echo $?; done; exit 0; ";
    const Outcome r = run({"--version"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> statuses = lines_of(r.out);
    statuses.resize(3);
    std::sort(statuses.begin(), statuses.end());
    EXPECT_EQ(statuses, (std::vector<std::string>{"0", "2", "2"})) << r.out;
    size_t refused = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string err = slurp(dir_ / ("err" + std::to_string(i) + ".txt"));
        refused += err == "sy-render: --out-dir: 'seq' already exists\n" ? 1 : 0;
        EXPECT_TRUE(err.empty() || err == "sy-render: --out-dir: 'seq' already exists\n") << err;
        fs::remove(dir_ / ("err" + std::to_string(i) + ".txt"));
    }
    EXPECT_EQ(refused, 2u);
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir_)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"out", "seq"}));
    EXPECT_EQ(read_ini(dir_ / "seq/seqinfo.ini").at("seqLength"), "30");
    EXPECT_EQ(count_numbered(dir_ / "seq/img1", ".png"), 30u);
}

// Every file under dir, by its name relative to dir, in order.
std::vector<fs::path> files_under(const fs::path &dir) {
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files.push_back(fs::relative(entry.path(), dir));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A numbered folder's files as a run writes them: folder/000001<ext> to
// folder/<count><ext>.
struct Numbered {
    std::string folder;
    int count;
    std::string ext;
};

// The files that each output of a run wrote, as the README's layout names
// them, sorted as files_under() gives them.
std::vector<fs::path> layout(const std::vector<Numbered> &numbered, const std::vector<std::string> &single) {
    std::vector<fs::path> files(single.begin(), single.end());
    for (const Numbered &n : numbered) {
        for (int k = 1; k <= n.count; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "/%06d", k);
            files.emplace_back(n.folder + name + n.ext);
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(SyRender, SameSeedGivesTheSameBytes) {
    const std::vector<std::string> common = {"--frames", "4", "--size", "128x96", "--objects", "7", "--quiet"};
    auto with = [&](const std::string &seed, const std::string &dir) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--seed", seed, "--out-dir", dir});
        return run(args);
    };
    ASSERT_EQ(with("9", "a").status, 0);
    ASSERT_EQ(with("9", "b").status, 0);
    ASSERT_EQ(with("10", "c").status, 0);
    const std::vector<fs::path> files = files_under(dir_ / "a");
    EXPECT_EQ(files.size(), (4u * 2u) + 3u);
    EXPECT_EQ(files_under(dir_ / "b"), files);
    for (const fs::path &name : files) {
        // seqinfo.ini names its own directory.
        if (name != "seqinfo.ini") {
            EXPECT_EQ(slurp(dir_ / "a" / name), slurp(dir_ / "b" / name)) << name;
        }
    }
    EXPECT_NE(slurp(dir_ / "a/img1/000001.png"), slurp(dir_ / "c/img1/000001.png"));
    EXPECT_NE(slurp(dir_ / "a/gt/gt.txt"), slurp(dir_ / "c/gt/gt.txt"));
}

// Whether sy-render can start its worker threads here. Under qemu-aarch64
// with a mismatched dynamic loader thread creation never returns; a short
// run with a time limit finds out, so that the test skips rather than hangs.
bool workers_start(const std::string &cmd) {
    return std::system(("timeout 60 " + cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Worker threads change nothing in the output: a random run with overlays,
// detections and the stream, in each image format, is the same tree byte
// for byte with --jobs 1 (no threads) and --jobs 4.
TEST_F(SyRender, JobsGiveTheSameBytes) {
    if (!workers_start(command(
            {"--jobs", "2", "--frames", "2", "--size", "32x32", "--quiet", "--out-dir", (dir_ / "probe").string()}))) {
        GTEST_SKIP() << "sy-render cannot start threads here (qemu-user with a mismatched loader)";
    }
    for (const std::string format : {"png", "ppm"}) {
        auto with = [&](const std::string &jobs) {
            return run({"--jobs", jobs, "--frames", "12", "--size", "160x120", "--objects", "30", "--seed", "3",
                        "--detections", "--image-format", format, "--quiet", "--out-dir", format + jobs});
        };
        const Outcome one = with("1");
        ASSERT_EQ(one.status, 0) << one.err;
        const Outcome four = with("4");
        ASSERT_EQ(four.status, 0) << four.err;
        const fs::path a = dir_ / (format + "1");
        const fs::path b = dir_ / (format + "4");
        const std::vector<fs::path> files = files_under(a);
        const std::string ext = "." + format;
        EXPECT_EQ(files, layout({{"img1", 12, ext}, {"overlay", 12, ext}},
                                {"seqinfo.ini", "gt/gt.txt", "det/det.txt", "sequence.y4m"}))
            << format;
        EXPECT_EQ(files_under(b), files) << format;
        for (const fs::path &name : files) {
            // seqinfo.ini names its own directory.
            if (name != "seqinfo.ini") {
                EXPECT_EQ(slurp(a / name), slurp(b / name)) << format << " " << name;
            }
        }
    }
}

// One checksum over every file of a seeded run, in the library's own image
// format and as PNG: the same figures here and under qemu-aarch64 show
// that both architectures write the same bytes.
TEST_F(SyRender, SeededRunHasTheSameChecksumOnEveryArchitecture) {
    // Each run's directory is called seq, which its seqinfo.ini names.
    auto tree_hash = [&](const std::string &format) {
        fs::create_directory(dir_ / format);
        const fs::path seq = dir_ / format / "seq";
        const Outcome r = run({"--frames", "3", "--size", "160x120", "--objects", "12", "--seed", "5", "--out-dir",
                               seq.string(), "--quiet", "--image-format", format, "--y4m-range", "full"});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<fs::path> files = files_under(seq);
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        for (const fs::path &file : files) {
            for (const char c : file.string() + slurp(seq / file)) {
                hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
            }
        }
        const std::string ext = "." + format;
        EXPECT_EQ(files, layout({{"img1", 3, ext}, {"overlay", 3, ext}}, {"seqinfo.ini", "gt/gt.txt", "sequence.y4m"}));
        return hash;
    };
    EXPECT_RECORDED(tree_hash("ppm"), 0xf17a4d6dbee8663bull);
    EXPECT_RECORDED(tree_hash("png"), 0xc1860e62782ff6e1ull);
}

// The truth beyond boxes of a seeded run, one checksum per output, equal
// here and under qemu-aarch64; the files of a default run are unchanged by
// them, and rows below --gt-min-visibility differ only in columns 7 and 8.
TEST_F(SyRender, TruthBeyondBoxesHasTheSameChecksumOnEveryArchitecture) {
    const std::vector<std::string> common = {"--frames", "3",      "--size", "160x120",        "--objects",
                                             "12",       "--seed", "5",      "--quiet",        "--no-overlay",
                                             "--no-y4m", "--jobs", "1",      "--image-format", "ppm"};
    auto with = [&](const std::string &dir, std::vector<std::string> more) {
        more.insert(more.begin(), common.begin(), common.end());
        more.insert(more.end(), {"--out-dir", dir});
        const Outcome r = run(more);
        EXPECT_EQ(r.status, 0) << r.err;
    };
    with("plain", {});
    with("truth", {"--masks", "--coco", "--id-maps", "--flow", "--gt-min-visibility", "0.96"});
    const fs::path plain = dir_ / "plain";
    const fs::path truth = dir_ / "truth";
    const auto hash_of = [&](const std::string &prefix) {
        uint64_t hash = 14695981039346656037ull; // FNV-1a
        size_t n = 0;
        for (const fs::path &file : files_under(truth)) {
            if (file.string().rfind(prefix, 0) == 0) {
                ++n;
                for (const char c : file.string() + slurp(truth / file)) {
                    hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
                }
            }
        }
        EXPECT_GT(n, 0u) << prefix;
        return hash;
    };
    EXPECT_RECORDED(hash_of("gt/gt_mots.txt"), 0x25a3cbdb8c218d63ull);
    EXPECT_RECORDED(hash_of("annotations/"), 0xb3775f321cdf9a29ull);
    EXPECT_RECORDED(hash_of("ids/"), 0x0dac5a5c8fc3fd94ull);
    EXPECT_RECORDED(hash_of("flow/"), 0xa22b6d8bacc20ab5ull);
    EXPECT_RECORDED(hash_of("gt/gt.txt"), 0x13a9f9ab73e882a0ull);
    // Each output of the truth beyond boxes adds its own files, and only
    // those.
    std::vector<fs::path> added;
    const std::vector<fs::path> plain_files = files_under(plain);
    const std::vector<fs::path> truth_files = files_under(truth);
    std::set_difference(truth_files.begin(), truth_files.end(), plain_files.begin(), plain_files.end(),
                        std::back_inserter(added));
    EXPECT_EQ(added,
              layout({{"ids", 3, ".png"}, {"flow", 2, ".flo"}}, {"gt/gt_mots.txt", "annotations/instances.json"}));
    EXPECT_TRUE(std::includes(truth_files.begin(), truth_files.end(), plain_files.begin(), plain_files.end()));
    for (int f = 1; f <= 3; ++f) {
        const std::string name = "img1/00000" + std::to_string(f) + ".ppm";
        EXPECT_EQ(slurp(plain / name), slurp(truth / name));
    }
    // The rows keep their place; those less visible than 0.96 are not
    // considered and of class 8 (distractor), and nothing else changes.
    const std::vector<std::string> a = lines_of(slurp(plain / "gt/gt.txt"));
    const std::vector<std::string> b = lines_of(slurp(truth / "gt/gt.txt"));
    ASSERT_EQ(a.size(), b.size());
    size_t ignored = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double visibility = std::stod(a[i].substr(a[i].rfind(',') + 1));
        std::string want = a[i];
        if (visibility < 0.96) {
            const size_t seventh = want.rfind(",1,1,");
            want.replace(seventh, 5, ",0,8,");
            ++ignored;
        }
        EXPECT_EQ(b[i], want);
    }
    EXPECT_GT(ignored, 0u);
    EXPECT_LT(ignored, a.size());
    // Worker threads write the same bytes.
    if (workers_start(command(
            {"--jobs", "2", "--frames", "2", "--size", "32x32", "--quiet", "--out-dir", (dir_ / "probe").string()}))) {
        with("threaded", {"--masks", "--coco", "--id-maps", "--flow", "--gt-min-visibility", "0.96", "--jobs", "4"});
        for (const fs::path &name : files_under(truth)) {
            if (name != "seqinfo.ini") {
                EXPECT_EQ(slurp(truth / name), slurp(dir_ / "threaded" / name)) << name;
            }
        }
    }
    const Outcome bad = run({"--gt-min-visibility", "1.5", "--out-dir", "bad"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--gt-min-visibility: '1.5' is not a number from 0 to 1"), std::string::npos) << bad.err;
}

// The README's pictures of docs/ are the overlays that the commands beside
// them make, pixel for pixel, so they show what the renderer draws today.
TEST_F(SyRender, ReadmePicturesAreWhatTheirCommandsMake) {
    const std::string docs = SY_DOCS_DIR;
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string frame;
    };
    const std::vector<Case> cases = {
        {"overlay", {"--frames", "60"}, "000060"},
        {"lookalike_crossing", {"--scenario", docs + "/lookalike_crossing.json"}, "000018"},
        {"camera_pan", {"--scenario", docs + "/camera_pan.json"}, "000030"},
    };
    for (const auto &[name, args, frame] : cases) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--no-y4m", "--quiet", "--out-dir", name});
        const Outcome r = run(all);
        ASSERT_EQ(r.status, 0) << r.err;
        syr::RgbPicture made;
        syr::RgbPicture shown;
        ASSERT_TRUE(syr::read_png_rgb((dir_ / name / "overlay" / (std::string(frame) + ".png")).string(), made));
        ASSERT_TRUE(syr::read_png_rgb(docs + "/" + name + ".png", shown)) << name;
        EXPECT_EQ(made.width, shown.width) << name;
        EXPECT_TRUE(made.pixels == shown.pixels) << name;
    }
}

TEST(Y4mRange, StudioSwingEnds) {
    struct Case {
        uint8_t full;
        uint8_t luma;
        uint8_t chroma;
    };
    for (const Case &k : {Case{0, 16, 16}, Case{1, 17, 16}, Case{127, 125, 127}, Case{128, 126, 128},
                          Case{129, 127, 129}, Case{254, 234, 239}, Case{255, 235, 240}}) {
        EXPECT_EQ(syr::limited_luma(k.full), k.luma) << int{k.full};
        EXPECT_EQ(syr::limited_chroma(k.full), k.chroma) << int{k.full};
    }
}

// The limited-range stream holds the mapped samples of the full-range one,
// sample by sample; luma frames are the PGM frames' samples with neutral
// chroma. The stream on standard output is the same.
TEST_F(SyRender, Y4mStreamsMapEverySampleToStudioRange) {
    for (const std::string format : {"yc", "luma"}) {
        const bool luma = format == "luma";
        const std::vector<std::string> common = {"--frames", "3",           "--size", "33x17",   "--objects",
                                                 "6",        "--format",    format,   "--quiet", "--image-format",
                                                 "ppm",      "--no-overlay"};
        auto with = [&](const std::string &dir, const std::vector<std::string> &more) {
            std::vector<std::string> args = common;
            args.insert(args.end(), {"--out-dir", format + dir});
            args.insert(args.end(), more.begin(), more.end());
            return run(args);
        };
        ASSERT_EQ(with("full", {"--y4m-range", "full"}).status, 0);
        ASSERT_EQ(with("limited", {}).status, 0);
        const Outcome piped = with("piped", {"--y4m", "-"});
        ASSERT_EQ(piped.status, 0) << piped.err;
        const std::string full = slurp(dir_ / (format + "full/sequence.y4m"));
        const std::string limited = slurp(dir_ / (format + "limited/sequence.y4m"));
        EXPECT_EQ(piped.out, limited) << format;
        EXPECT_FALSE(fs::exists(dir_ / (format + "piped/sequence.y4m")));

        const std::string colour = luma ? "C420jpeg" : "C444";
        const std::string head = "YUV4MPEG2 W33 H17 F25:1 Ip A1:1 " + colour + " XCOLORRANGE=";
        ASSERT_EQ(full.substr(0, head.size() + 5), head + "FULL\n");
        ASSERT_EQ(limited.substr(0, head.size() + 8), head + "LIMITED\n");
        const size_t frame = y4m_frame_size(33, 17, luma);
        ASSERT_EQ(full.size(), head.size() + 5 + 3 * frame);
        ASSERT_EQ(limited.size(), head.size() + 8 + 3 * frame);
        for (size_t f = 0; f < 3; ++f) {
            const std::string in = full.substr(head.size() + 5 + (f * frame), frame);
            const std::string out = limited.substr(head.size() + 8 + (f * frame), frame);
            ASSERT_EQ(in.substr(0, 6), "FRAME\n");
            ASSERT_EQ(out.substr(0, 6), "FRAME\n");
            for (size_t i = 6; i < frame; ++i) {
                const auto v = static_cast<uint8_t>(in[i]);
                const bool is_luma = i < 6 + (33 * 17);
                ASSERT_EQ(static_cast<uint8_t>(out[i]), is_luma
                                                            ? 16 + ((219 * v) + 127) / 255
                                                            : 128 + ((224 * (v - 128)) + (v >= 128 ? 127 : -127)) / 255)
                    << format << " frame " << f << " sample " << i;
            }
            if (luma) {
                char name[32];
                std::snprintf(name, sizeof name, "img1/%06zu.pgm", f + 1);
                EXPECT_EQ(in.substr(6, 33 * 17), read_netpbm(dir_ / (format + "full") / name).samples) << name;
                EXPECT_EQ(in.substr(6 + (33 * 17)), std::string(2 * 17 * 9, '\x80'));
            }
        }
    }
}

TEST_F(SyRender, HelpAndVersion) {
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char *option :
         {"--frames",     "--size",       "--fps",     "--seed",      "--format",
          "--objects",    "--scenario",   "--out",     "--out-dir",   "--image-format",
          "--no-overlay", "--detections", "--y4m -",   "--y4m-range", "--no-y4m",
          "--json",       "--quiet",      "--version", "--help",      "BT.601, full range as in JFIF"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("sy-render ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1);
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
}

// What is asked for on standard output must arrive: a full device there is
// a failed run, said on standard error.
TEST_F(SyRender, FailedStandardOutputIsExitOne) {
    for (const std::vector<std::string> &args : {std::vector<std::string>{"--help"},
                                                 {"--version"},
                                                 {"--frames", "1", "--size", "16x16", "--out", "out/"},
                                                 {"--frames", "1", "--size", "16x16", "--out", "out/", "--json"}}) {
        const Outcome r = run(args, "", ">/dev/full");
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_NE(r.err.find("sy-render: cannot write standard output"), std::string::npos) << args[0] << r.err;
    }
}

// A standard descriptor that the caller closed is not the next file's: the
// stream and the summary never land in gt.txt or the dataset's lock file,
// and writing to the closed one fails as it must.
TEST_F(SyRender, ClosedStandardDescriptorsAreNoFilesOfTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::string redirect;
        int status;
        std::string dir; // what the run leaves
        bool says;       // whether standard error carries the failure
    };
    const std::vector<std::string> small = {"--frames", "3", "--size", "64x48", "--no-overlay"};
    const std::vector<Case> cases = {
        // More than the stream's buffer holds, so that it is written while
        // gt.txt is open.
        {{"--frames", "150", "--y4m", "-", "--out-dir", "stream"}, ">&-", 1, "stream.incomplete", true},
        // After a summary that could not be written, the sequence is complete.
        {{"--out-dir", "summary"}, ">&-", 1, "summary", true},
        {{"--y4m", "-", "--out-dir", "errors"}, "2>&-", 1, "errors", false},
        {{"--out-dir", "stdin"}, "<&- >/dev/null", 0, "stdin", false},
        {{"--dataset", "2", "--out-dir", "data"}, ">&-", 1, "data", true},
    };
    for (const Case &k : cases) {
        std::vector<std::string> args = small;
        args.insert(args.end(), k.args.begin(), k.args.end());
        const Outcome r = run(args, "", k.redirect);
        const std::string what = k.dir + " " + k.redirect;
        EXPECT_EQ(r.status, k.status) << what << ": " << r.err;
        EXPECT_EQ(r.err.find("sy-render: cannot write standard output") != std::string::npos, k.says)
            << what << ": " << r.err;
        ASSERT_TRUE(fs::is_directory(dir_ / k.dir)) << what << ": " << r.err;
        if (k.dir == "data") {
            EXPECT_EQ(fs::file_size(dir_ / "data/.sy-render.lock"), 0u);
            for (const char *seq : {"SYP-0001", "SYP-0002"}) {
                expect_whole_rows(dir_ / "data/SYP-train" / seq / "gt/gt.txt", 9, 3, Frames::some);
            }
            continue;
        }
        const long done = std::stol(read_ini(dir_ / k.dir / "seqinfo.ini").at("seqLength"));
        // Not a frame reached the closed standard output.
        EXPECT_EQ(done, k.dir == "stream.incomplete" ? 0 : 3) << what;
        expect_whole_rows(dir_ / k.dir / "gt/gt.txt", 9, done);
    }
}

TEST_F(SyRender, BadInputGetsOneLineNamingTheProblem) {
    write_file("broken.json", "{\"size\": [64, 48], \"objects\": [");
    write_file("list.json", "[1, 2]");
    const std::string one = R"({"size": [64, 48], "frames": 2, "objects": [)";
    write_file("color.json", one + R"({"shape": "rect", "position": [1, 1], "size": [5, 5], "color": [0, 2, 0]}]})");
    write_file("typo.json", one + R"({"shape": "rect", "position": [1, 1], "size": [5, 5], "colour": [0, 0, 0]}]})");
    write_file("radius.json", one + R"({"shape": "circle", "position": [1, 1]}]})");
    write_file("shape.json", one + R"({"shape": "blob", "position": [1, 1]}]})");
    write_file("speed.json", one + R"({"shape": "rect", "position": [1, 1], "size": [5, 5], "speed": [1.5, 0]}]})");
    write_file("scale.json", one + R"({"shape": "rect", "position": [1, 1], "size": [5, 5], "scale_rate": -1}]})");
    write_file("few.json", one + R"({"shape": "polygon", "position": [1, 1], "vertices": [[0, 0], [4, 4]]}]})");
    write_file("size.json", R"({"size": [8, 48], "objects": []})");
    write_file("frames.json", R"({"frames": "ten", "objects": []})");
    write_file("top.json", R"({"objects": [], "extra": 1})");
    write_file("nul.json", std::string("{\"objects\": []}\0{", 17));
    const std::string long_prefix(51, 'p');
    fs::create_directory(dir_ / "taken");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"frames"}, 2, "unexpected argument 'frames'"},
        {{"--frames"}, 2, "--frames: missing value"},
        {{"--frames", "0"}, 2, "--frames: 0 is out of range (1..100000)"},
        {{"--frames", "100001"}, 2, "--frames: 100001 is out of range (1..100000)"},
        {{"--frames", "12x"}, 2, "--frames: '12x' is not a number"},
        {{"--size", "640"}, 2, "--size: '640' is not WxH"},
        {{"--size", "8x480"}, 2, "--size: width 8 is out of range (16..8192)"},
        {{"--size", "640x9000"}, 2, "--size: height 9000 is out of range (16..8192)"},
        {{"--fps", "0"}, 2, "--fps: 0 is out of range (1..1000)"},
        {{"--image-format", "gif"}, 2, "--image-format: 'gif' is not png or ppm"},
        {{"--y4m", "out.y4m"}, 2, "--y4m: 'out.y4m' is not - (standard output)"},
        {{"--y4m-range", "tv"}, 2, "--y4m-range: 'tv' is not limited or full"},
        {{"--out-dir", "taken"}, 2, "--out-dir: 'taken' already exists"},
        {{"--out-dir", "new", "--out", "x/"}, 2, "--out and --out-dir cannot be used together"},
        // Beside the directory goes its hidden working one, 16 bytes longer.
        {{"--out-dir", std::string(240, 'd')},
         2,
         "--out-dir: the directory's name has 240 bytes, at most 239 are allowed"},
        {{"--out-dir", std::string(256, 'd') + "/x"}, 2, "--out-dir: a name in its path has 256 bytes, at most 255"},
        {{"--dataset", "1", "--out-dir", "d/" + std::string(256, 'd')},
         2,
         "--out-dir: the directory's name has 256 bytes, at most 255 are allowed"},
        {{"--y4m", "-", "--json"}, 2, "--y4m - and --json cannot be used together"},
        {{"--seed", "-1"}, 2, "--seed: -1 is out of range (0..4294967295)"},
        {{"--format", "rgb"}, 2, "--format: 'rgb' is not yc or luma"},
        {{"--objects", "0"}, 2, "--objects: 0 is out of range (1..1000)"},
        {{"--quiet=yes"}, 2, "--quiet: takes no value"},
        {{"--objects", "3", "--scenario", "color.json"}, 2, "--objects and --scenario cannot be used together"},
        {{"--difficulty", "extreme"}, 2, "--difficulty: 'extreme' is not easy, medium or hard"},
        {{"--difficulty", "easy", "--objects", "3"}, 2, "--objects and --difficulty cannot be used together"},
        // With it a scenario file is a dataset's, as with --dataset.
        {{"--difficulty", "hard", "--scenario", "color.json"}, 2, "scenario 'color.json': objects:"},
        {{"--events"}, 2, "--events needs --objects N: a scenario file or a dataset sets these for itself"},
        {{"--camera"}, 2, "--camera needs --objects N"},
        {{"--detector", "perfect"}, 2, "--detector: 'perfect' is not ideal, good, noisy, bursty or crowded"},
        {{"--detector", "good", "--detector", "good"}, 2, "--detector: 'good' is given twice"},
        {{"--provenance"}, 2, "--provenance needs --detections or --detector NAME"},
        {{"--frame-step", "0"}, 2, "--frame-step: 0 is out of range (1..1000)"},
        {{"--frame-step", "2", "--flow"}, 2, "--flow cannot be used with --frame-step"},
        {{"--drop", "1.5", "--detections"}, 2, "--drop: '1.5' is not a number from 0 to 1"},
        {{"--drop", "0.5"}, 2, "--drop needs --detections or --detector NAME"},
        {{"--detect-every", "3"}, 2, "--detect-every needs --detections or --detector NAME"},
        {{"--out", long_prefix}, 2, "--out: the prefix has 51 characters, at most 50 are allowed"},
        {{"--scenario", "missing.json"}, 2, "scenario 'missing.json': No such file or directory"},
        {{"--scenario", "broken.json"}, 2, "scenario 'broken.json': not JSON"},
        {{"--scenario", "list.json"}, 2, "scenario 'list.json': the top level must be a JSON object"},
        {{"--scenario", "color.json"}, 2, "scenario 'color.json': objects[0].color: must lie in 0..1"},
        {{"--scenario", "typo.json"}, 2, "scenario 'typo.json': objects[0].colour: unknown field"},
        {{"--scenario", "radius.json"}, 2, "scenario 'radius.json': objects[0].radius: missing for a circle"},
        {{"--scenario", "shape.json"}, 2, "scenario 'shape.json': objects[0].shape: 'blob' is not one of"},
        {{"--scenario", "speed.json"}, 2, "scenario 'speed.json': objects[0].speed: must be an integer"},
        {{"--scenario", "scale.json"}, 2, "scenario 'scale.json': objects[0].scale_rate: the scale"},
        {{"--scenario", "few.json"},
         2,
         "scenario 'few.json': objects[0].vertices: at least 3 vertices are needed, this one has 2"},
        {{"--scenario", "size.json"}, 2, "scenario 'size.json': size: must lie in 16..8192"},
        {{"--scenario", "frames.json"}, 2, "scenario 'frames.json': frames: must be an integer"},
        {{"--scenario", "top.json"}, 2, "scenario 'top.json': extra: unknown field"},
        {{"--scenario", "nul.json"}, 2, "scenario 'nul.json': not JSON (a NUL byte at line 1, column 16)"},
        {{"--out", "no/such/dir/"}, 1, "cannot make an output directory with the prefix 'no/such/dir/'"},
        // JSON text cannot carry the name as it is.
        {{"--json", "--out-dir", "x\xffy"}, 2, "--out-dir: 'x\xffy' is not UTF-8, which --json cannot name"},
        {{"--json", "--out", "p\xc3/"}, 2, "--out: 'p\xc3/' is not UTF-8, which --json cannot name"},
        {{"--dataset", "2", "--json", "--out-dir", "d\xff"}, 2, "--out-dir: 'd\xff' is not UTF-8"},
    };
    for (const Case &k : cases) {
        const Outcome r = run(k.args);
        const std::string what = k.args[0] + (k.args.size() > 1 ? " " + k.args[1] : "");
        EXPECT_EQ(r.status, k.status) << what << ": " << r.err;
        EXPECT_NE(r.err.find("sy-render: " + k.message), std::string::npos) << what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << what;
    }
    // Nothing was made for any of them: only the scenario files are here.
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
    size_t entries = 0;
    for (const auto &entry : fs::directory_iterator(dir_)) {
        const fs::path name = entry.path().filename();
        EXPECT_TRUE(entry.path().extension() == ".json" || name == "out" || name == "taken") << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 15u);
    EXPECT_TRUE(fs::is_empty(dir_ / "taken"));
}

// Named detectors and provenance: each profile's file beside det.txt, which
// they leave as it is, and one provenance line for each detection line,
// numbered as the file's lines, naming an object of that frame's gt.txt
// with the IoU of the boxes.
TEST_F(SyRender, DetectorsWriteTheirFilesAndTheirProvenance) {
    const std::vector<std::string> base = {"--frames", "12",           "--size",         "160x120",
                                           "--no-y4m", "--no-overlay", "--image-format", "ppm",
                                           "--quiet",  "--detections"};
    std::vector<std::string> plain = base;
    plain.insert(plain.end(), {"--out-dir", "plain"});
    ASSERT_EQ(run(plain).status, 0);
    std::vector<std::string> named = base;
    named.insert(named.end(), {"--detector", "noisy", "--detector", "ideal", "--provenance", "--out-dir", "named"});
    ASSERT_EQ(run(named).status, 0);
    EXPECT_EQ(slurp(dir_ / "named/det/det.txt"), slurp(dir_ / "plain/det/det.txt"));
    std::vector<std::vector<long>> gt;
    for (const std::string &line : lines_of(slurp(dir_ / "named/gt/gt.txt"))) {
        gt.push_back(fields(line));
    }
    for (const char *name : {"det", "noisy", "ideal"}) {
        SCOPED_TRACE(name);
        const std::string det = slurp(dir_ / "named/det" / (std::string(name) + ".txt"));
        expect_whole_rows(dir_ / "named/det" / (std::string(name) + ".txt"), 10, 12, Frames::some);
        const std::vector<std::string> lines = lines_of(det);
        const std::vector<std::string> origins =
            lines_of(slurp(dir_ / "named/det" / (std::string(name) + "_provenance.txt")));
        ASSERT_EQ(lines.size(), origins.size());
        ASSERT_FALSE(lines.empty());
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::vector<long> d = fields(lines[i]);
            char kind[32] = {};
            long number = 0;
            long id = 0;
            double iou = 0.0;
            ASSERT_EQ(std::sscanf(origins[i].c_str(), "%ld,%31[a-z_],%ld,%lf", &number, kind, &id, &iou), 4)
                << origins[i];
            EXPECT_EQ(number, static_cast<long>(i) + 1);
            // The IoU with each object of the frame, from gt.txt's boxes.
            double named_iou = -1.0;
            double best = 0.0;
            for (const std::vector<long> &g : gt) {
                if (g[0] != d[0]) {
                    continue;
                }
                const long w = std::min(d[2] + d[4], g[2] + g[4]) - std::max(d[2], g[2]);
                const long h = std::min(d[3] + d[5], g[3] + g[5]) - std::max(d[3], g[3]);
                const long shared = w > 0 && h > 0 ? w * h : 0;
                const double v =
                    static_cast<double>(shared) / static_cast<double>((d[4] * d[5]) + (g[4] * g[5]) - shared);
                best = std::max(best, v);
                if (g[1] == id) {
                    named_iou = v;
                }
            }
            if (std::string(kind) == "tp" || std::string(kind) == "duplicate") {
                EXPECT_NEAR(iou, named_iou, 5e-7) << lines[i] << " / " << origins[i];
            } else {
                EXPECT_EQ(id, -1) << origins[i];
                EXPECT_NEAR(iou, best, 5e-7) << lines[i] << " / " << origins[i];
            }
            if (std::string(name) == "ideal") {
                EXPECT_EQ(std::string(kind), "tp");
                EXPECT_EQ(iou, 1.0);
            }
        }
    }
    // The ideal detector is the ground truth.
    EXPECT_EQ(lines_of(slurp(dir_ / "named/det/ideal.txt")).size(), gt.size());
}

// Every K-th world frame: the files number the frames shown, each with the
// rows of its world frame in the run that shows them all; seqinfo.ini and
// gt/timestamps.txt state the timing; dropped frames and those that the
// detectors skip have no detections.
TEST_F(SyRender, FrameStepShowsTheWorldsFramesAndStatesTheirTiming) {
    const std::vector<std::string> base = {
        "--frames", "40",       "--objects",    "9",       "--events",     "--camera",       "--seed", "4", "--size",
        "160x120",  "--no-y4m", "--no-overlay", "--quiet", "--detections", "--image-format", "ppm"};
    std::vector<std::string> all = base;
    all.insert(all.end(), {"--out-dir", "all"});
    ASSERT_EQ(run(all).status, 0);
    std::vector<std::string> third = base;
    third.insert(third.end(), {"--frame-step", "3", "--drop", "0.3", "--detect-every", "2", "--out-dir", "third"});
    ASSERT_EQ(run(third).status, 0);
    const auto by_frame = [](const std::string &text) {
        std::map<long, std::vector<std::string>> rows;
        for (const std::string &line : lines_of(text)) {
            rows[fields(line)[0]].push_back(line.substr(line.find(',')));
        }
        return rows;
    };
    const auto every = by_frame(slurp(dir_ / "all/gt/gt.txt"));
    const auto shown = by_frame(slurp(dir_ / "third/gt/gt.txt"));
    ASSERT_EQ(shown.size(), 14u); // (40 - 1) / 3 + 1
    for (const auto &[n, rows] : shown) {
        EXPECT_EQ(rows, every.at(1 + ((n - 1) * 3))) << "frame " << n;
    }
    const auto camera_all = by_frame(slurp(dir_ / "all/gt/camera.txt"));
    for (const auto &[n, rows] : by_frame(slurp(dir_ / "third/gt/camera.txt"))) {
        EXPECT_EQ(rows, camera_all.at(1 + ((n - 1) * 3))) << "frame " << n;
    }
    const auto info = read_ini(dir_ / "third/seqinfo.ini");
    EXPECT_EQ(info.at("frameRate"), "8");
    EXPECT_EQ(info.at("seqLength"), "14");
    EXPECT_EQ(count_numbered(dir_ / "third/img1", ".ppm"), 14u);
    const std::vector<std::string> times = lines_of(slurp(dir_ / "third/gt/timestamps.txt"));
    ASSERT_EQ(times.size(), 14u);
    EXPECT_EQ(times[1], "2,120000");
    EXPECT_EQ(times[13], "14,1560000");
    std::set<long> dropped;
    for (const std::string &line : lines_of(slurp(dir_ / "third/det/dropped.txt"))) {
        dropped.insert(std::stol(line));
    }
    EXPECT_FALSE(dropped.empty());
    std::set<long> detected;
    for (const std::string &line : lines_of(slurp(dir_ / "third/det/det.txt"))) {
        detected.insert(fields(line)[0]);
    }
    for (const long n : detected) {
        EXPECT_EQ((n - 1) % 2, 0) << n;
        EXPECT_EQ(dropped.count(n), 0u) << n;
    }
    EXPECT_GE(detected.size(), 3u);
    EXPECT_EQ(read_ini(dir_ / "all/seqinfo.ini").at("frameRate"), "25");
    EXPECT_FALSE(fs::exists(dir_ / "all/gt/timestamps.txt"));
}

// The longest names that --out-dir takes: a single run's leaves room for
// its working directory beside it, a dataset's has none beside it.
TEST_F(SyRender, LongestOutDirNamesAreTaken) {
    const std::string single(239, 's');
    const std::string dataset(255, 'd');
    const std::vector<std::string> small = {"--frames", "1", "--size", "16x16", "--quiet", "--no-y4m"};
    for (const auto &[extra, name] : {std::pair{std::vector<std::string>{}, single},
                                      std::pair{std::vector<std::string>{"--dataset", "1"}, dataset}}) {
        std::vector<std::string> args = small;
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--out-dir", name});
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_directory(dir_ / name)) << name.size();
    }
}

// A write that fails half-way says so, and renames what was done to
// <name>.incomplete, where every file holds whole frames. The file-size
// limit makes the growing stream fail (with the signal ignored, the write
// reports EFBIG), whoever runs the test.
TEST_F(SyRender, FailedWriteLeavesAnIncompleteDirectory) {
    // On one thread, and with frames in flight on workers when the stream
    // fails: no frame after the last whole one leaves a file.
    for (const std::string jobs : {"1", "4"}) {
        const std::string name = "seq" + jobs;
        const Outcome r =
            run({"--frames", "12", "--size", "64x48", "--out-dir", name, "--quiet", "--no-overlay", "--jobs", jobs},
                "trap '' XFSZ; ulimit -f 64; ");
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("sy-render: cannot write '" + name + ".incomplete/sequence.y4m'"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("the output in '" + name + ".incomplete' is incomplete"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / name));
        const fs::path out = dir_ / (name + ".incomplete");
        const long done = std::stol(read_ini(out / "seqinfo.ini").at("seqLength"));
        EXPECT_GT(done, 0);
        EXPECT_LE(done, 12);
        EXPECT_EQ(read_ini(out / "seqinfo.ini").at("name"), name);
        expect_whole_rows(out / "gt/gt.txt", 9, done);
        EXPECT_EQ(count_numbered(out / "img1", ".png"), static_cast<size_t>(done)) << jobs;
        // The stream is cut back to its last whole frame.
        const size_t head = std::string("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED\n").size();
        const size_t size = fs::file_size(out / "sequence.y4m");
        EXPECT_LT(size, head + (12 * y4m_frame_size(64, 48, false)));
        EXPECT_EQ((size - head) % y4m_frame_size(64, 48, false), 0u) << size;
    }
}

// A small tmpfs of the test's own, mounted while it lives (root only).
class SmallDisk {
public:
    SmallDisk(const fs::path &path, const std::string &size) : path_(path) {
        fs::create_directories(path_);
        mounted_ = geteuid() == 0 && mount("tmpfs", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    ~SmallDisk() {
        if (mounted_) {
            umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }

private:
    fs::path path_;
    bool mounted_ = false;
};

// A disk that fills up part-way, whichever file meets it first and with or
// without workers: the run is renamed to <name>.incomplete (never left
// hidden, even when the disk has no room left for seqinfo.ini), and every
// file in it holds the same whole frames, as many as seqinfo.ini says.
TEST_F(SyRender, FullDiskLeavesAnIncompleteDirectoryThatAgrees) {
    for (const std::string size : {"512k", "1m", "1536k", "2m"}) {
        for (const std::string jobs : {"1", "4"}) {
            std::string what = size;
            what += " --jobs ";
            what += jobs;
            const SmallDisk disk(dir_ / "disk", size);
            if (!disk.mounted()) {
                GTEST_SKIP() << "needs root to mount a tmpfs";
            }
            const Outcome r = run({"--frames", "300", "--size", "96x64", "--out-dir", "disk/seq", "--detections",
                                   "--quiet", "--jobs", jobs});
            EXPECT_EQ(r.status, 1) << what << ": " << r.err;
            EXPECT_NE(r.err.find("No space left on device; the output in 'disk/seq.incomplete' is incomplete\n"),
                      std::string::npos)
                << what << ": " << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << ": " << r.err;
            std::vector<std::string> left;
            for (const auto &entry : fs::directory_iterator(dir_ / "disk")) {
                left.push_back(entry.path().filename().string());
            }
            ASSERT_EQ(left, std::vector<std::string>{"seq.incomplete"}) << what;
            const fs::path out = dir_ / "disk/seq.incomplete";
            const long done = std::stol(read_ini(out / "seqinfo.ini").at("seqLength"));
            EXPECT_GT(done, 0) << what;
            EXPECT_LT(done, 300) << what;
            EXPECT_EQ(count_numbered(out / "img1", ".png"), static_cast<size_t>(done)) << what;
            EXPECT_EQ(count_numbered(out / "overlay", ".png"), static_cast<size_t>(done)) << what;
            expect_whole_rows(out / "gt/gt.txt", 9, done);
            expect_whole_rows(out / "det/det.txt", 10, done, Frames::some);
            const size_t head = std::string("YUV4MPEG2 W96 H64 F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED\n").size();
            EXPECT_EQ(fs::file_size(out / "sequence.y4m"), head + (done * y4m_frame_size(96, 64, false))) << what;
            fs::remove_all(out);
        }
    }
}

// A run stopped by a signal finishes the frame it is on, keeps every file
// of the frames done, and says so: each file parses, with whole rows.
TEST_F(SyRender, StoppedRunLeavesWholeFrames) {
    struct Case {
        const char *signal;
        int status;
    };
    for (const Case &k : {Case{"INT", 130}, Case{"TERM", 143}}) {
        const std::string name = std::string("seq") + k.signal;
        write_file("long.json", R"({"size": [48, 32], "frames": 100000, "objects": [
          {"shape": "rect", "position": [5, 6], "size": [20, 10], "speed": [1, 1], "noise": 0.1}]})");
        // Until the third frame is on disk in the working directory (at most
        // three minutes, for a sanitizer build on a loaded machine), then
        // the signal; the run has far more frames than it could finish.
        // ThreadSanitizer's deferred delivery has been seen to lose the
        // signal, so it is sent again while the run goes on.
        const std::string script = command({"--scenario", "long.json", "--out-dir", name, "--detections"}) +
                                   " 2>err.txt & pid=$!; n=0; until ls ." + name +
                                   ".partial-*/img1/000003.png >/dev/null 2>&1 || [ $n -gt 3600 ]; do sleep 0.05; "
                                   "n=$((n+1)); done; kill -" +
                                   k.signal + " $pid; " + syr_test::resend(k.signal) + "echo $s; exit 0; ";
        const Outcome r = run({"--version"}, script);
        const std::string err = slurp(dir_ / "err.txt");
        ASSERT_EQ(r.status, 0) << err;
        EXPECT_EQ(r.out, std::to_string(k.status) + "\n") << err;
        const fs::path out = dir_ / (name + ".incomplete");
        ASSERT_TRUE(fs::is_directory(out)) << r.err;
        EXPECT_FALSE(fs::exists(dir_ / name));
        const std::map<std::string, std::string> ini = read_ini(out / "seqinfo.ini");
        const long done = std::stol(ini.at("seqLength"));
        EXPECT_GE(done, 3);
        EXPECT_LT(done, 100000);
        EXPECT_EQ(ini.at("name"), name);
        EXPECT_EQ(count_numbered(out / "img1", ".png"), static_cast<size_t>(done));
        EXPECT_EQ(count_numbered(out / "overlay", ".png"), static_cast<size_t>(done));
        expect_whole_rows(out / "gt/gt.txt", 9, done);
        expect_whole_rows(out / "det/det.txt", 10, done, Frames::some);
        const std::string head = "YUV4MPEG2 W48 H32 F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED\n";
        EXPECT_EQ(fs::file_size(out / "sequence.y4m"),
                  head.size() + static_cast<size_t>(done) * y4m_frame_size(48, 32, false));
        EXPECT_NE(err.find(std::string("sy-render: stopped by SIG") + k.signal + " after " + std::to_string(done) +
                           " of 100000 frames; the output in '" + name + ".incomplete' is incomplete"),
                  std::string::npos)
            << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

} // namespace
