// sy-render --preview: the contact sheet's size and grid, each thumbnail
// against the overlay it shrinks, the labels, the dataset's sheet, and that
// the option changes no other byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "generator/formats/png_reader.h"
#include "program_run.h"

namespace fs = std::filesystem;

namespace {

using syr::RgbPicture;
using syr_test::Outcome;
using syr_test::quote;
using syr_test::slurp;

// The grid as it is laid out: 4 pixels around and between the cells, four
// cells to a row, each a thumbnail above a 14-pixel label strip, at least
// 52 pixels wide (six digits of 8 pixels and 2 on each side).
constexpr int gap = 4;
constexpr int strip = 14;

struct Grid {
    int thumb_w;
    int thumb_h;
    int cell_w() const { return std::max(thumb_w, 52); }
    int x(int i) const { return gap + ((i % 4) * (cell_w() + gap)); }
    int y(int i) const { return gap + ((i / 4) * (thumb_h + strip + gap)); }
};

const uint8_t *at(const RgbPicture &p, int x, int y) {
    return &p.pixels[((static_cast<size_t>(y) * static_cast<size_t>(p.width)) + static_cast<size_t>(x)) * 3];
}

RgbPicture read_png(const fs::path &path) {
    RgbPicture p;
    EXPECT_TRUE(syr::read_png_rgb(path.string(), p)) << path;
    return p;
}

// A P6 file with maxval 255, as the library writes overlays.
RgbPicture read_ppm(const fs::path &path) {
    RgbPicture p;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    int maxval = 0;
    if (f == nullptr || std::fscanf(f, "P6 %d %d %d", &p.width, &p.height, &maxval) != 3 || std::fgetc(f) != '\n' ||
        maxval != 255) {
        ADD_FAILURE() << "cannot read " << path;
    } else {
        p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3);
        EXPECT_EQ(std::fread(p.pixels.data(), 1, p.pixels.size(), f), p.pixels.size());
    }
    if (f != nullptr) {
        std::fclose(f);
    }
    return p;
}

// Whether the thumbnail at (x0, y0) of the sheet is the picture shrunk by
// factor: each pixel the rounded mean of its whole box.
::testing::AssertionResult is_box_filtered(const RgbPicture &sheet, int x0, int y0, const RgbPicture &full,
                                           int factor) {
    const int w = full.width / factor;
    const int h = full.height / factor;
    for (int ty = 0; ty < h; ++ty) {
        for (int tx = 0; tx < w; ++tx) {
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int y = ty * factor; y < (ty + 1) * factor; ++y) {
                    for (int x = tx * factor; x < (tx + 1) * factor; ++x) {
                        sum += at(full, x, y)[c];
                    }
                }
                const unsigned n = static_cast<unsigned>(factor * factor);
                const unsigned want = (sum + (n / 2)) / n;
                if (at(sheet, x0 + tx, y0 + ty)[c] != want) {
                    return ::testing::AssertionFailure()
                           << "thumbnail pixel " << tx << "," << ty << " channel " << c << ": "
                           << int{at(sheet, x0 + tx, y0 + ty)[c]} << " != " << want;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The ink pixels (255) in a box of the sheet; every other pixel there must
// be background (32).
int ink_in(const RgbPicture &sheet, int x0, int y0, int w, int h) {
    int ink = 0;
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t v = at(sheet, x, y)[0];
            EXPECT_TRUE(v == 255 || v == 32) << "label pixel " << x << "," << y << " is " << int{v};
            ink += v == 255 ? 1 : 0;
        }
    }
    return ink;
}

class Preview : public syr_test::ScratchTest {
protected:
    Outcome run(const std::string &args) const { return shell(syr_test::sy_render() + " --quiet " + args); }
};

// 644 x 484 frames shrink by 3 to 214 x 161 thumbnails, the last two
// columns and the last row left out; 14 frames show 12 of them.
TEST_F(Preview, ThumbnailsAreTheBoxFilteredOverlaysOfFramesSpreadOverTheRun) {
    const int frames[] = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 14};
    for (const std::string format : {"yc", "luma"}) {
        SCOPED_TRACE(format);
        const std::string out = "run-" + format;
        std::string args = "--preview --image-format ppm --size 644x484 --frames 14 --out-dir ";
        args += out;
        args += " --format ";
        args += format;
        ASSERT_EQ(run(args).status, 0);
        const RgbPicture sheet = read_png(dir_ / out / "preview.png");
        const Grid g{214, 161};
        ASSERT_EQ(sheet.width, gap + (4 * (214 + gap)));
        ASSERT_EQ(sheet.height, gap + (3 * (161 + strip + gap)));
        for (int i = 0; i < 12; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "overlay/%06d.ppm", frames[i]);
            EXPECT_TRUE(is_box_filtered(sheet, g.x(i), g.y(i), read_ppm(dir_ / out / name), 3)) << name;
            // The label: the frame number in white on the strip, as many
            // digits as it has.
            const int lx = g.x(i) + 2;
            const int ly = g.y(i) + 161 + 2;
            EXPECT_GT(ink_in(sheet, lx, ly, 6, 10), 0) << "cell " << i;
            EXPECT_EQ(ink_in(sheet, lx + 8, ly, 6, 10) > 0, frames[i] >= 10) << "cell " << i;
        }
        EXPECT_NE(slurp(dir_ / out / "preview.png").find("IEND"), std::string::npos);
    }
}

// The sheet is the same without overlay files and for every --jobs, and a
// run shorter than a dozen frames shows each of them.
TEST_F(Preview, SameSheetWithoutOverlaysForEveryJobsAndShortRuns) {
    const std::string common = " --preview --size 96x64 --frames 5 --seed 7";
    ASSERT_EQ(run("--out-dir base --jobs 1" + common).status, 0);
    const std::string base = slurp(dir_ / "base/preview.png");
    const RgbPicture sheet = read_png(dir_ / "base/preview.png");
    EXPECT_EQ(sheet.width, gap + (4 * (96 + gap)));
    EXPECT_EQ(sheet.height, gap + (2 * (64 + strip + gap)));
    for (const std::string extra : {"--no-overlay --jobs 1", "--jobs 3", "--no-overlay --no-y4m --jobs 4"}) {
        std::string args = "--out-dir other" + common;
        args += " ";
        args += extra;
        const Outcome r = run(args);
        ASSERT_EQ(r.status, 0) << extra;
        EXPECT_EQ(slurp(dir_ / "other/preview.png"), base) << extra;
        fs::remove_all(dir_ / "other");
    }
    // A single frame: one cell.
    ASSERT_EQ(run("--out-dir one --preview --size 96x64 --frames 1").status, 0);
    const RgbPicture one = read_png(dir_ / "one/preview.png");
    EXPECT_EQ(one.width, gap + 96 + gap);
    EXPECT_EQ(one.height, gap + 64 + strip + gap);
}

// Without --preview there is no sheet, and with it every other file keeps
// its bytes; the summary names the sheet only when it is written.
TEST_F(Preview, OtherFilesKeepTheirBytes) {
    const std::string common = " --json --size 80x60 --frames 6 --seed 3 --detections";
    // The same directory name in both, since seqinfo.ini names it.
    fs::create_directories(dir_ / "a");
    fs::create_directories(dir_ / "b");
    const Outcome plain = run("--out-dir a/run" + common);
    const Outcome with = run("--out-dir b/run --preview" + common);
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(with.status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "a/run/preview.png"));
    EXPECT_TRUE(fs::exists(dir_ / "b/run/preview.png"));
    EXPECT_FALSE(nlohmann::json::parse(plain.out)["files"].contains("preview"));
    EXPECT_EQ(nlohmann::json::parse(with.out)["files"]["preview"], "preview.png");
    size_t compared = 0;
    for (const auto &entry : fs::recursive_directory_iterator(dir_ / "a/run")) {
        if (entry.is_regular_file()) {
            const fs::path rel = fs::relative(entry.path(), dir_ / "a/run");
            EXPECT_EQ(slurp(entry.path()), slurp(dir_ / "b/run" / rel)) << rel;
            ++compared;
        }
    }
    EXPECT_GT(compared, 10U);
    size_t with_files = 0;
    for (const auto &entry : fs::recursive_directory_iterator(dir_ / "b/run")) {
        with_files += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(with_files, compared + 1);
}

// A stopped run keeps a sheet of the frames it did: the first frame's cell
// is filled, the second's (frame 9092 of 100000) is still background.
TEST_F(Preview, StoppedRunShowsTheFramesDone) {
    const std::string script =
        syr_test::sy_render() +
        " --quiet --preview --size 48x32 --frames 100000 --out-dir seq 2>err.txt & pid=$!; n=0; until ls "
        ".seq.partial-*/img1/000003.png >/dev/null 2>&1 || [ $n -gt 3600 ]; do sleep 0.05; n=$((n+1)); done; "
        "kill -INT $pid; " +
        syr_test::resend("INT") + "echo $s";
    const Outcome r = shell(script);
    ASSERT_EQ(r.out, "130\n") << slurp(dir_ / "err.txt");
    const RgbPicture sheet = read_png(dir_ / "seq.incomplete/preview.png");
    const Grid g{48, 32};
    ASSERT_EQ(sheet.width, gap + (4 * (52 + gap)));
    ASSERT_EQ(sheet.height, gap + (3 * (32 + strip + gap)));
    int painted[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        for (int y = g.y(i); y < g.y(i) + 32 + strip; ++y) {
            for (int x = g.x(i); x < g.x(i) + 48; ++x) {
                painted[i] += at(sheet, x, y)[0] != 32 || at(sheet, x, y)[1] != 32 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(painted[0], 48 * 32 / 2);
    EXPECT_EQ(painted[1], 0);
}

// A failed run keeps its sheet too, whichever output failed first: here
// the stream, whose file meets the size limit first, ahead of the sheet and
// of the COCO file in the table's order. The sheet is that of a whole run
// in its frames done.
TEST_F(Preview, FailedRunStillWritesItsSheet) {
    const std::string args = " --quiet --preview --no-overlay --masks --coco --size 64x48 --frames 40 --out-dir ";
    ASSERT_EQ(shell(syr_test::sy_render() + args + "whole").status, 0);
    // 64 KiB in the shell's 512-byte blocks: room for the sheet, not the stream.
    const Outcome r = shell("trap '' XFSZ; ulimit -f 128; " + syr_test::sy_render() + args + "cut");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write 'cut.incomplete/sequence.y4m'"), std::string::npos) << r.err;
    const RgbPicture whole = read_png(dir_ / "whole/preview.png");
    const RgbPicture cut = read_png(dir_ / "cut.incomplete/preview.png");
    EXPECT_EQ(cut.width, whole.width);
    EXPECT_EQ(cut.height, whole.height);
    // The first cell (frame 1) as the whole run has it.
    const Grid g{64, 48};
    for (int y = g.y(0); y < g.y(0) + 48 + strip; ++y) {
        for (int x = g.x(0); x < g.x(0) + 64; ++x) {
            ASSERT_EQ(at(cut, x, y)[0], at(whole, x, y)[0]) << x << "," << y;
        }
    }
    EXPECT_TRUE(fs::exists(dir_ / "cut.incomplete/annotations/instances.json"));
}

// Each sequence gets its sheet; DIR/preview.png holds the middle thumbnail
// of each, labelled with the sequence's number; dataset.json records the
// option only when it is given.
TEST_F(Preview, DatasetSheetGathersEachSequencesMiddleThumbnail) {
    const std::string common = " --dataset 3 --frames 4 --size 64x48 --seed 5 --jobs 1";
    ASSERT_EQ(run("--out-dir d --preview" + common).status, 0);
    ASSERT_EQ(run("--out-dir plain" + common).status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "plain/preview.png"));
    const nlohmann::json with = nlohmann::json::parse(slurp(dir_ / "d/dataset.json"));
    const nlohmann::json plain = nlohmann::json::parse(slurp(dir_ / "plain/dataset.json"));
    EXPECT_EQ(with["arguments"]["preview"], true) << with["arguments"].dump();
    EXPECT_FALSE(plain["arguments"].contains("preview"));
    EXPECT_EQ(slurp(dir_ / "plain/dataset.json").find("preview"), std::string::npos);

    const RgbPicture all = read_png(dir_ / "d/preview.png");
    const Grid g{64, 48};
    ASSERT_EQ(all.width, gap + (3 * (64 + gap)));
    ASSERT_EQ(all.height, gap + 48 + strip + gap);
    for (int k = 0; k < 3; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "d/SYP-train/SYP-%04d/preview.png", k + 1);
        const RgbPicture own = read_png(dir_ / name);
        ASSERT_EQ(own.width, gap + (4 * (64 + gap))) << name;
        // Four frames, four cells; the middle one is frame 3's.
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                for (int c = 0; c < 3; ++c) {
                    ASSERT_EQ(at(all, g.x(k) + x, g.y(k) + y)[c], at(own, g.x(2) + x, g.y(2) + y)[c])
                        << name << " " << x << "," << y;
                }
            }
        }
        EXPECT_GT(ink_in(all, g.x(k) + 2, g.y(k) + 48 + 2, 6, 10), 0);
    }
}

} // namespace
