// The formats of other benchmarks against the painted pixels: the
// background's motion between frames against two rendered frames of a
// panned, shaken camera, KITTI's rows against each object painted alone
// and what the frame shows, and the class names each benchmark scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "generator/formats/benchmark_classes.h"
#include "generator/formats/camera_motion.h"
#include "generator/formats/kitti.h"
#include "generator/formats/outputs.h"
#include "generator/frames/sequence.h"
#include "generator/scene/shapes.h"
#include "test_objects.h"

namespace fs = std::filesystem;

namespace {

using sytest::circle;
using sytest::rect;
using sytest::ring;

using Pixel = std::pair<int32_t, int32_t>;
using PixelSet = std::set<Pixel>;

std::vector<std::string> split(const std::string &line, char by) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, by);) {
        out.push_back(field);
    }
    return out;
}

std::vector<std::string> lines_of(const std::string &text) {
    return split(text, '\n');
}

// Object k (from 0) in luma (k + 1) / 10 on black, so a sample names the
// object seen there.
syr::Scenario scene(int32_t width, int32_t height, std::vector<syr::Object> objects) {
    for (size_t k = 0; k < objects.size(); ++k) {
        objects[k].color[0] = static_cast<float>(k + 1) / 10.0f;
    }
    return sytest::plain_scene(width, height, 1, std::move(objects));
}

std::map<int32_t, PixelSet> seen(const sy::image &frame) {
    std::map<int32_t, PixelSet> out;
    int32_t stride = 0;
    const uint8_t *samples = frame.read_pixels_c(0, stride);
    for (int32_t y = 0; y < frame.get_height(); ++y) {
        for (int32_t x = 0; x < frame.get_width(); ++x) {
            const int v = samples[(static_cast<ptrdiff_t>(y) * stride) + x];
            if (v != 0) {
                out[(v * 10 + 127) / 255].insert({x, y});
            }
        }
    }
    return out;
}

// Object k painted alone, on an image grown by `margin` on every side and
// moved with it, in the image's coordinates: with a margin wide enough,
// every pixel the object paints.
PixelSet painted_alone(const syr::Scenario &s, size_t k, int32_t margin) {
    syr::Scenario one = s;
    one.width += 2 * margin;
    one.height += 2 * margin;
    one.objects = {s.objects[k]};
    one.objects[0].x += margin;
    one.objects[0].y += margin;
    one.objects[0].color[0] = 1.0f;
    syr::Sequence sequence(one);
    PixelSet out;
    for (const auto &[id, pixels] : seen(sequence.render())) {
        for (const auto &[x, y] : pixels) {
            out.insert({x - margin, y - margin});
        }
    }
    return out;
}

// Samples of every plane at (x, y).
std::vector<int> samples_at(const sy::image &frame, int32_t x, int32_t y) {
    std::vector<int> out;
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t stride = 0;
        const uint8_t *p = frame.read_pixels_c(plane, stride);
        out.push_back(p[(static_cast<ptrdiff_t>(y) * stride) + x]);
    }
    return out;
}

// A textured, noisy background seen through a scripted pan and a seeded
// shake: where the background shows in both frames, the row's affine takes
// each pixel of frame t to the pixel of frame t + 1 with the same samples,
// and the homography is the same map.
TEST(CameraMotion, TakesEachBackgroundPixelToItsPlaceInTheNextFrame) {
    syr::Scenario s = sytest::plain_scene(96, 64, 8, {rect(30, 20, 16, 12), circle(60, 10, 8)});
    s.format = syr::Format::yc;
    s.background = syr::Background{}; // the default texture and noise
    syr::Camera camera;
    camera.path = {{0, 0, 0}, {9, -4, 3}, {9, -4, 5}, {-6, 7, 7}};
    camera.shake_x = 3;
    camera.shake_y = 2;
    camera.shake_seed = 7;
    s.camera = camera;
    syr::Sequence sequence(s);
    sequence.turn_at_borders();
    sy::image frame = sequence.render();
    syr::OutputFrame truth;
    syr::fill_truth(truth, sequence.objects(), syr::need_labels);
    std::set<std::pair<double, double>> moves;
    for (int32_t t = 1; t < s.frames; ++t) {
        SCOPED_TRACE(t);
        const std::vector<std::string> f = split(
            syr::camera_motion_line(t, syr::background_motion(syr::camera_offset(s, t - 1), syr::camera_offset(s, t))),
            ',');
        ASSERT_EQ(f.size(), 16u);
        EXPECT_EQ(f[0], std::to_string(t));
        std::vector<double> a;
        for (size_t i = 1; i < f.size(); ++i) {
            a.push_back(std::stod(f[i]));
        }
        sequence.step();
        sequence.turn_at_borders();
        sy::image next = sequence.render();
        syr::OutputFrame next_truth;
        syr::fill_truth(next_truth, sequence.objects(), syr::need_labels);
        int64_t compared = 0;
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) {
                const double ax = (a[0] * x) + (a[1] * y) + a[2];
                const double ay = (a[3] * x) + (a[4] * y) + a[5];
                const double w = (a[12] * x) + (a[13] * y) + a[14];
                ASSERT_EQ(((a[6] * x) + (a[7] * y) + a[8]) / w, ax);
                ASSERT_EQ(((a[9] * x) + (a[10] * y) + a[11]) / w, ay);
                const auto tx = static_cast<int32_t>(ax);
                const auto ty = static_cast<int32_t>(ay);
                ASSERT_EQ(tx, ax);
                if (ax < 0 || ay < 0 || tx >= s.width || ty >= s.height || truth.labels.at(x, y) != 0 ||
                    next_truth.labels.at(tx, ty) != 0) {
                    continue;
                }
                ASSERT_EQ(samples_at(next, tx, ty), samples_at(frame, x, y)) << x << "," << y;
                ++compared;
            }
        }
        // Most of the frame is compared: the camera moves a few pixels.
        EXPECT_GT(compared, int64_t{s.width} * s.height / 2);
        moves.insert({a[2], a[5]});
        frame = std::move(next);
        truth = std::move(next_truth);
    }
    // The pan, its pause and the shake give several different moves.
    EXPECT_GE(moves.size(), 4u);
}

TEST(CameraMotion, RowsOfARun) {
    // Exact numbers in their shortest form, and a still camera's identity.
    EXPECT_EQ(syr::camera_motion_line(3, syr::background_motion({5, -2}, {7, 1})),
              "3,1,0,-2,0,1,-3,1,0,-2,0,1,-3,0,0,1\n");
    EXPECT_EQ(syr::camera_motion_line(1, syr::background_motion({}, {})), "1,1,0,0,0,1,0,1,0,0,0,1,0,0,0,1\n");
    syr::BackgroundMotion general;
    general.affine = {0.5, -0.25, 1e-7, 3.0, 1.0 / 3.0, -0.0};
    EXPECT_EQ(split(syr::camera_motion_line(2, general), ',')[3], "1e-07");
    EXPECT_EQ(std::stod(split(syr::camera_motion_line(2, general), ',')[5]), 1.0 / 3.0);
    EXPECT_EQ(split(syr::camera_motion_line(2, general), ',')[6], "0");
}

// KITTI's rows of a frame, against the pixels: the box is the painted
// pixels' extent in the image as edges, truncated the share of all the
// object's painted pixels that lie outside the image, occluded the level of
// the share of its pixels in the image that the frame shows as another's.
TEST(KittiRows, BoxesTruncationAndOcclusionAreThoseOfThePaintedPixels) {
    struct Case {
        const char *name;
        syr::Scenario scenario;
    };
    const Case cases[] = {
        {"overlapping shapes",
         scene(120, 90, {rect(10, 10, 50, 40), circle(30, 20, 18), ring(40, 30, sytest::bow_tie)})},
        {"clipped by every border", scene(64, 48, {circle(-20, 10, 30), rect(50, 40, 40, 40), rect(20, -30, 5, 50)})},
        {"wholly hidden and barely in",
         scene(50, 50, {rect(10, 10, 10, 10), rect(5, 5, 30, 30), rect(-99, 0, 100, 4)})},
        {"half hidden",
         scene(60, 40, {rect(0, 0, 20, 10), rect(10, 0, 10, 10), rect(30, 0, 20, 10), rect(30, 0, 11, 10)})},
    };
    const std::map<syr::Shape, std::string> types = {
        {syr::Shape::rect, "Car"}, {syr::Shape::circle, "Pedestrian"}, {syr::Shape::polygon, "Cyclist"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const syr::Scenario &s = c.scenario;
        syr::Sequence sequence(s);
        const std::map<int32_t, PixelSet> shown = seen(sequence.render());
        syr::OutputFrame f;
        syr::fill_truth(f, sequence.objects(), 0);
        const std::vector<std::string> rows = lines_of(syr::kitti_lines(s, 5, f.truth, 0.0));
        ASSERT_EQ(rows.size(), f.truth.size());
        for (const std::string &row : rows) {
            const std::vector<std::string> v = split(row, ' ');
            ASSERT_EQ(v.size(), 17u) << row;
            const int32_t id = std::stoi(v[1]);
            SCOPED_TRACE(row);
            const auto k = static_cast<size_t>(id - 1);
            const PixelSet all = painted_alone(s, k, 200);
            PixelSet inside;
            for (const Pixel &p : all) {
                if (p.first >= 0 && p.second >= 0 && p.first < s.width && p.second < s.height) {
                    inside.insert(p);
                }
            }
            ASSERT_FALSE(inside.empty());
            int32_t x0 = s.width;
            int32_t y0 = s.height;
            int32_t x1 = 0;
            int32_t y1 = 0;
            for (const auto &[x, y] : inside) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x + 1);
                y1 = std::max(y1, y + 1);
            }
            const auto n_all = static_cast<int64_t>(all.size());
            const auto n_inside = static_cast<int64_t>(inside.size());
            const int64_t n_seen = shown.count(id) != 0 ? static_cast<int64_t>(shown.at(id).size()) : 0;
            const int64_t hidden = n_inside - n_seen;
            const int expected_occluded = n_seen == 0 ? 3 : hidden * 10 < n_inside ? 0 : hidden * 2 <= n_inside ? 1 : 2;
            const int64_t hundredths = (n_all - n_inside) * 100 / n_all;
            EXPECT_EQ(v[0], "4");
            EXPECT_EQ(v[2], types.at(s.objects[k].shape));
            EXPECT_EQ(std::stod(v[3]), static_cast<double>(hundredths) / 100.0);
            EXPECT_LT(std::stod(v[3]), 1.0);
            EXPECT_EQ(std::stoi(v[4]), expected_occluded);
            EXPECT_EQ(v[5], "-10");
            EXPECT_EQ((std::vector<double>{std::stod(v[6]), std::stod(v[7]), std::stod(v[8]), std::stod(v[9])}),
                      (std::vector<double>{static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1),
                                           static_cast<double>(y1)}));
            EXPECT_EQ(std::vector<std::string>(v.begin() + 10, v.end()),
                      (std::vector<std::string>{"-1", "-1", "-1", "-1000", "-1000", "-1000", "-10"}));
        }
    }
}

// Each level's edges, in pixels inside the image and seen.
TEST(KittiRows, OcclusionLevelsAtTheirThresholds) {
    struct Case {
        int64_t inside;
        int64_t seen;
        int32_t level;
    };
    const Case cases[] = {{100, 100, 0}, {100, 91, 0}, {100, 90, 1}, {100, 50, 1},
                          {100, 49, 2},  {100, 1, 2},  {100, 0, 3},  {1, 1, 0}};
    for (const Case &c : cases) {
        syr::Truth t;
        t.pixels = 400;
        t.inside_pixels = c.inside;
        t.visible_pixels = c.seen;
        EXPECT_EQ(syr::kitti_occluded(t), c.level) << c.inside << " " << c.seen;
    }
}

TEST(KittiRows, RowsUnderTheVisibilityAreDontCareRegions) {
    const syr::Scenario s = scene(50, 50, {rect(10, 10, 10, 10), rect(5, 5, 10, 10)});
    syr::Sequence sequence(s);
    syr::OutputFrame f;
    syr::fill_truth(f, sequence.objects(), 0);
    ASSERT_EQ(f.truth.size(), 2u);
    // Object 1 paints 9 x 9 pixels, of which object 2 hides 4 x 4: 65 of
    // 81 show, a visibility of 0.802.
    EXPECT_EQ(
        lines_of(syr::kitti_lines(s, 1, f.truth, 0.81)),
        (std::vector<std::string>{"0 -1 DontCare -1 -1 -10 11.00 11.00 20.00 20.00 -1 -1 -1 -1000 -1000 -1000 -10",
                                  "0 2 Car 0.00 0 -10 6.00 6.00 15.00 15.00 -1 -1 -1 -1000 -1000 -1000 -10"}));
    EXPECT_EQ(lines_of(syr::kitti_lines(s, 1, f.truth, 0.8))[0],
              "0 1 Car 0.00 1 -10 11.00 11.00 20.00 20.00 -1 -1 -1 -1000 -1000 -1000 -10");
}

TEST(KittiRows, SequenceNamesAndSeqmap) {
    EXPECT_EQ(syr::kitti_sequence(0), "0000");
    EXPECT_EQ(syr::kitti_sequence(42), "0042");
    EXPECT_EQ(syr::kitti_seqmap_line(3, 300), "0003 empty 000000 000300\n");
}

// Every shape has a class of each benchmark that its evaluators score, and
// no two shapes share one, so that each shape is its own class there.
TEST(BenchmarkClasses, EveryShapeHasAScoredClassOfItsOwn) {
    const std::set<std::string> kitti_scored = {"Car", "Pedestrian", "Cyclist"};
    const std::set<std::string> bdd_scored = {"pedestrian", "rider", "car",        "bus",
                                              "truck",      "train", "motorcycle", "bicycle"};
    std::set<std::string> kitti;
    std::set<std::string> bdd;
    size_t shapes = 0;
    std::string names = syr::shape_names(); // "\"rect\", \"circle\", ..."
    for (char &c : names) {
        c = c == ',' || c == '"' ? ' ' : c;
    }
    std::istringstream in(names);
    for (std::string name; in >> name;) {
        SCOPED_TRACE(name);
        const std::optional<syr::Shape> shape = syr::shape_named(name);
        ASSERT_TRUE(shape.has_value());
        const std::string k(syr::kitti_type(*shape));
        const std::string b(syr::bdd100k_category(*shape));
        EXPECT_TRUE(kitti_scored.count(k) != 0) << k;
        EXPECT_TRUE(bdd_scored.count(b) != 0) << b;
        kitti.insert(k);
        bdd.insert(b);
        ++shapes;
    }
    EXPECT_EQ(shapes, 3u);
    EXPECT_EQ(kitti.size(), shapes);
    EXPECT_EQ(bdd.size(), shapes);
}

// A run's files: the rows of every frame and, once it ends, the seqmap of
// the frames it holds.
TEST(KittiRows, ARunWritesItsLabelsAndSeqmap) {
    const fs::path work = fs::absolute("scratch_kitti");
    fs::remove_all(work);
    fs::create_directories(work);
    syr::Scenario s = scene(64, 48, {rect(4, 4, 20, 10), circle(30, 20, 6)});
    s.frames = 3;
    syr::OutputSettings o;
    o.y4m = false;
    o.overlay = false;
    o.kitti = true;
    o.camera_motion = true;
    {
        auto outputs = syr::make_outputs(s, o, work.string(), {});
        syr::Sequence sequence(s);
        for (int32_t n = 1; n <= s.frames; ++n) {
            syr::OutputFrame f;
            f.number = n;
            f.frame = sequence.render();
            syr::fill_truth(f, sequence.objects(), syr::truth_needs(outputs));
            f.made.resize(outputs.size());
            for (size_t i = 0; i < outputs.size(); ++i) {
                outputs[i]->prepare(f, f.made[i]);
            }
            for (size_t i = 0; i < outputs.size(); ++i) {
                outputs[i]->commit(f, f.made[i]);
            }
            sequence.step();
        }
        // The last frame did not complete: its rows go.
        for (const auto &output : outputs) {
            output->remove(3);
            output->finish();
        }
    }
    auto read = [&](const char *name) {
        std::ifstream in(work / name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::vector<std::string> rows = lines_of(read("label_02/0000.txt"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].substr(0, 4), "1 2 ");
    EXPECT_EQ(read("evaluate_tracking.seqmap.training"), "0000 empty 000000 000002\n");
    // A row for the pair of frames 1 and 2, and none for frame 3.
    EXPECT_EQ(read("gt/camera_motion.txt"), "1,1,0,0,0,1,0,1,0,0,0,1,0,0,0,1\n");
    fs::remove_all(work);
}

} // namespace
