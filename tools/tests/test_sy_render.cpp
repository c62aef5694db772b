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
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "ground_truth.h"
#include "scenario.h"
#include "sypolygon.hpp"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// A scratch directory of the test's own, removed afterwards.
class SyRender : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::absolute(fs::path("scratch") / (std::string(info->test_suite_name()) + "." + info->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override {
        if (!HasFailure()) {
            fs::remove_all(dir_);
        }
    }

    // Runs sy-render in the scratch directory with the given arguments.
    // shell runs first, in the same shell (limits, traps).
    Outcome run(const std::vector<std::string> &args, const std::string &shell = "") const {
        std::string cmd =
            "cd " + quote(dir_.string()) + " && " + shell + SY_RENDER_EMULATOR + " " + quote(SY_RENDER_PATH);
        for (const std::string &a : args) {
            cmd += " " + quote(a);
        }
        cmd += " 2>" + quote((dir_ / "stderr.txt").string());
        Outcome r;
        std::FILE *pipe = popen(cmd.c_str(), "r");
        if (pipe == nullptr) {
            return r;
        }
        std::array<char, 4096> buf{};
        size_t n = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
            r.out.append(buf.data(), n);
        }
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = slurp(dir_ / "stderr.txt");
        fs::remove(dir_ / "stderr.txt");
        return r;
    }

    // The one output directory made under prefix (a directory of its own).
    fs::path output_of(const std::string &prefix) const {
        std::vector<fs::path> found;
        for (const auto &entry : fs::directory_iterator(dir_ / prefix)) {
            found.push_back(entry.path());
        }
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? fs::path() : found[0];
    }

    void write_file(const std::string &name, const std::string &text) const { std::ofstream(dir_ / name) << text; }

    fs::path dir_;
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

size_t count_files(const fs::path &dir, const std::string &prefix, const std::string &ext) {
    return static_cast<size_t>(std::count_if(fs::directory_iterator(dir), fs::directory_iterator(), [&](const auto &e) {
        const std::string name = e.path().filename().string();
        return name.rfind(prefix, 0) == 0 && e.path().extension() == ext;
    }));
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
    img.samples = data.substr(static_cast<size_t>(in.tellg()));
    return img;
}

TEST_F(SyRender, DefaultScenarioWritesEveryFileOfEveryFrame) {
    const Outcome r = run({"--out", "out/"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path out = output_of("out");
    EXPECT_NE(r.out.find(out.filename().string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("100 frames"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("frames/s"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
    EXPECT_TRUE(r.err.empty()) << r.err; // no terminal, so no progress bar

    EXPECT_EQ(count_files(out, "frame_", ".ppm"), 100u);
    EXPECT_EQ(count_files(out, "overlay_", ".ppm"), 100u);
    for (const char *name : {"frame_0001.ppm", "frame_0100.ppm", "overlay_0001.ppm", "overlay_0100.ppm"}) {
        const Netpbm img = read_netpbm(out / name);
        EXPECT_EQ(img.magic, "P6") << name;
        EXPECT_EQ(img.width, 640) << name;
        EXPECT_EQ(img.height, 480) << name;
        EXPECT_EQ(img.samples.size(), size_t{640} * 480 * 3) << name;
    }
    // The overlay draws over the frame, so the two differ.
    EXPECT_NE(slurp(out / "frame_0050.ppm"), slurp(out / "overlay_0050.ppm"));

    const std::vector<std::string> gt = lines_of(slurp(out / "gt.txt"));
    ASSERT_EQ(gt.size(), 800u);
    bool occluded = false;
    for (size_t i = 0; i < gt.size(); ++i) {
        const std::vector<long> f = fields(gt[i]);
        ASSERT_EQ(f.size(), 9u) << gt[i];
        EXPECT_EQ(f[0], static_cast<long>(i / 8 + 1)) << gt[i];
        EXPECT_EQ(f[1], static_cast<long>(i % 8 + 1)) << gt[i];
        EXPECT_EQ(f[6], 1);
        EXPECT_EQ(f[7], 1);
        const double visibility = std::strtod(gt[i].substr(gt[i].rfind(',') + 1).c_str(), nullptr);
        EXPECT_GE(visibility, 0.0);
        EXPECT_LE(visibility, 1.0);
        occluded = occluded || visibility < 0.9;
    }
    EXPECT_TRUE(occluded) << "an object of the built-in scenario passes behind another";
    const auto y4m = fs::file_size(out / "sequence.y4m");
    const std::string header = "YUV4MPEG2 W640 H480 F25:1 Ip A1:1 C444 XCOLORRANGE=FULL\n";
    EXPECT_EQ(y4m, header.size() + size_t{100} * (size_t{6} + size_t{640} * 480 * 3));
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
    const Outcome r = run({"--scenario", "plain.json", "--out", "out/", "--quiet", "--no-y4m", "--no-overlay"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    const fs::path out = output_of("out");
    EXPECT_FALSE(fs::exists(out / "sequence.y4m"));
    EXPECT_EQ(count_files(out, "overlay_", ".pgm"), 0u);
    const std::vector<std::string> gt = lines_of(slurp(out / "gt.txt"));
    ASSERT_EQ(gt.size(), 18u);
    const std::array<int, 3> level = {255, 153, 77};
    for (const std::string &line : gt) {
        const std::vector<long> f = fields(line);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%04ld.pgm", f[0]);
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
        // The box runs from vertex to vertex; the painted pixels lie strictly
        // inside, one column and row in from each end of it.
        ASSERT_GE(x1, 0) << line;
        EXPECT_EQ(x0, f[2] + 1) << line;
        EXPECT_EQ(y0, f[3] + 1) << line;
        EXPECT_EQ(x1, f[2] + f[4] - 2) << line;
        EXPECT_EQ(y1, f[3] + f[5] - 2) << line;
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
    const std::vector<std::string> gt = lines_of(slurp(output_of("out") / "gt.txt"));
    ASSERT_EQ(gt.size(), 3u);
    EXPECT_EQ(gt[0], "1,1,11,11,101,41,1,1,0.500000");
    EXPECT_EQ(gt[1], "1,2,61,11,101,41,1,1,1.000000");
    EXPECT_EQ(gt[2], "1,3,11,61,41,21,1,1,1.000000");
}

// Pixel corners go to scene coordinates and come back to the same pixels
// through the library's own conversion.
TEST(SceneCoordinates, CornersComeBackToTheirPixels) {
    for (const auto &[w, h] : std::vector<std::pair<int32_t, int32_t>>{{640, 480}, {97, 61}, {8192, 16}}) {
        std::vector<sy_point> scene;
        std::vector<sy_point> pixels;
        for (int32_t x : {0, 1, w / 3, w / 2, w - 2, w - 1}) {
            for (int32_t y : {0, 1, h / 2, h - 1}) {
                scene.push_back(syr::to_scene(x, y, w, h));
                pixels.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
            }
        }
        for (size_t i = 0; i < scene.size(); ++i) {
            const auto p = sy::polygon::from_scene_points(std::span(&scene[i], 1), syr::scene_fraction_bits, w, h);
            EXPECT_EQ(p.get_box().x, pixels[i].x) << w << "x" << h;
            EXPECT_EQ(p.get_box().y, pixels[i].y) << w << "x" << h;
        }
    }
    int32_t mx = 0;
    int32_t my = 0;
    syr::motion_to_scene(4, -3, 640, 480, mx, my);
    EXPECT_EQ(mx, 51); // 4 * 8192 / 640 = 51.2
    EXPECT_EQ(my, 51); // 3 * 8192 / 480 = 51.2, y up
}

TEST_F(SyRender, SameSeedGivesTheSameBytes) {
    const std::vector<std::string> common = {"--frames", "4", "--size", "128x96", "--objects", "7", "--quiet"};
    auto with = [&](const std::string &seed, const std::string &prefix) {
        std::vector<std::string> args = common;
        args.insert(args.end(), {"--seed", seed, "--out", prefix});
        return run(args);
    };
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    fs::create_directories(dir_ / "c");
    ASSERT_EQ(with("9", "a/").status, 0);
    ASSERT_EQ(with("9", "b/").status, 0);
    ASSERT_EQ(with("10", "c/").status, 0);
    const fs::path a = output_of("a");
    const fs::path b = output_of("b");
    const fs::path c = output_of("c");
    size_t files = 0;
    for (const auto &entry : fs::directory_iterator(a)) {
        const fs::path name = entry.path().filename();
        EXPECT_EQ(slurp(entry.path()), slurp(b / name)) << name;
        ++files;
    }
    EXPECT_EQ(files, 4u * 2u + 2u);
    EXPECT_NE(slurp(a / "frame_0001.ppm"), slurp(c / "frame_0001.ppm"));
    EXPECT_NE(slurp(a / "gt.txt"), slurp(c / "gt.txt"));
}

// One checksum over every file of a seeded run: the same figure here and
// under qemu-aarch64 shows that both architectures write the same bytes.
TEST_F(SyRender, SeededRunHasTheSameChecksumOnEveryArchitecture) {
    const Outcome r =
        run({"--frames", "3", "--size", "160x120", "--objects", "12", "--seed", "5", "--out", "out/", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path out = output_of("out");
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(out)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const fs::path &file : files) {
        for (const char c : file.filename().string() + slurp(file)) {
            hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        }
    }
    EXPECT_EQ(files.size(), 8u);
    EXPECT_EQ(hash, 0x963a74ab3bcc182ull) << std::hex << hash;
}

TEST_F(SyRender, Y4mStreamHoldsThePlanesOfEveryFrame) {
    struct Case {
        const char *format;
        const char *colour;
        size_t planes;
    };
    for (const Case &k : {Case{"yc", "C444", 3}, Case{"luma", "Cmono", 1}}) {
        const std::string prefix = std::string(k.format) + "/";
        fs::create_directories(dir_ / prefix);
        const Outcome r = run({"--frames", "3", "--size", "64x48", "--format", k.format, "--out", prefix, "--quiet"});
        ASSERT_EQ(r.status, 0) << r.err;
        const fs::path out = output_of(k.format);
        const std::string y4m = slurp(out / "sequence.y4m");
        const std::string header = std::string("YUV4MPEG2 W64 H48 F25:1 Ip A1:1 ") + k.colour + " XCOLORRANGE=FULL\n";
        ASSERT_EQ(y4m.substr(0, header.size()), header);
        const size_t frame = size_t{64} * 48 * k.planes;
        ASSERT_EQ(y4m.size(), header.size() + 3u * (6u + frame)) << k.format;
        for (size_t f = 0; f < 3; ++f) {
            const size_t at = header.size() + f * (6u + frame);
            EXPECT_EQ(y4m.substr(at, 6), "FRAME\n");
            if (k.planes == 1) {
                // Luma frames are saved as they are: the stream holds the same samples.
                char name[32];
                std::snprintf(name, sizeof name, "frame_%04zu.pgm", f + 1);
                EXPECT_EQ(y4m.substr(at + 6, frame), read_netpbm(out / name).samples) << name;
            }
        }
    }
}

TEST_F(SyRender, HelpListsTheOptions) {
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char *option : {"--frames", "--size", "--seed", "--format", "--objects", "--scenario", "--out",
                               "--no-overlay", "--no-y4m", "--quiet", "--help"}) {
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "out"));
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
    const std::string long_prefix(51, 'p');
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
        {{"--size", "8x480"}, 2, "--size: 8 is out of range (16..8192)"},
        {{"--size", "640x9000"}, 2, "--size: 9000 is out of range (16..8192)"},
        {{"--seed", "-1"}, 2, "--seed: -1 is out of range (0..4294967295)"},
        {{"--format", "rgb"}, 2, "--format: 'rgb' is not yc or luma"},
        {{"--objects", "0"}, 2, "--objects: 0 is out of range (1..1000)"},
        {{"--quiet=yes"}, 2, "--quiet: takes no value"},
        {{"--objects", "3", "--scenario", "color.json"}, 2, "--objects and --scenario cannot be used together"},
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
        {{"--scenario", "few.json"}, 2, "scenario 'few.json': objects[0].vertices: must lie in 3..10000"},
        {{"--scenario", "size.json"}, 2, "scenario 'size.json': size: must lie in 16..8192"},
        {{"--scenario", "frames.json"}, 2, "scenario 'frames.json': frames: must be an integer"},
        {{"--scenario", "top.json"}, 2, "scenario 'top.json': extra: unknown field"},
        {{"--out", "no/such/dir/"}, 1, "cannot make an output directory with the prefix 'no/such/dir/'"},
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
        EXPECT_TRUE(entry.path().extension() == ".json" || entry.path().filename() == "out") << entry.path();
        ++entries;
    }
    EXPECT_EQ(entries, 13u);
}

// A write that fails half-way says so, and says where the partial output
// is. The file-size limit makes the growing stream fail (with the signal
// ignored, the write reports EFBIG), whoever runs the test.
TEST_F(SyRender, FailedWriteIsReportedWithTheIncompleteOutput) {
    const Outcome r = run({"--frames", "12", "--size", "64x48", "--out", "out/", "--quiet", "--no-overlay"},
                          "trap '' XFSZ; ulimit -f 64; ");
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string out = "out/" + output_of("out").filename().string();
    EXPECT_NE(r.err.find("sy-render: cannot write '" + out + "/sequence.y4m'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("the output in '" + out + "' is incomplete"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

} // namespace
