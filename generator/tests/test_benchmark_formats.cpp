// The formats of other benchmarks against the painted pixels: the
// background's motion between frames against two rendered frames of a
// panned, shaken camera; KITTI's rows, BDD100K's labels and the VIS masks
// against each object painted alone and what the frame shows; and the
// class names each benchmark scores.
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
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "generator/formats/bdd100k.h"
#include "generator/formats/benchmark_classes.h"
#include "generator/formats/camera_motion.h"
#include "generator/formats/kitti.h"
#include "generator/formats/outputs.h"
#include "generator/formats/vis.h"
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

// What the pixels say of object k in a frame: every pixel it paints, those
// inside the image, those the frame shows as it, and their tight boxes as
// (first column, first row, last column, last row).
struct Counted {
    int64_t all = 0;
    int64_t inside = 0;
    int64_t seen = 0;
    std::vector<int32_t> box;      // of the pixels inside
    std::vector<int32_t> seen_box; // of the pixels seen
};

std::vector<int32_t> extent(const PixelSet &pixels) {
    std::vector<int32_t> b = {INT32_MAX, INT32_MAX, -1, -1};
    for (const auto &[x, y] : pixels) {
        b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
    }
    return b;
}

Counted counted(const syr::Scenario &s, size_t k, const std::map<int32_t, PixelSet> &shown) {
    const PixelSet all = painted_alone(s, k, 200);
    PixelSet inside;
    for (const Pixel &p : all) {
        if (p.first >= 0 && p.second >= 0 && p.first < s.width && p.second < s.height) {
            inside.insert(p);
        }
    }
    const auto id = static_cast<int32_t>(k + 1);
    const PixelSet none;
    const PixelSet &seen_pixels = shown.count(id) != 0 ? shown.at(id) : none;
    return {static_cast<int64_t>(all.size()), static_cast<int64_t>(inside.size()),
            static_cast<int64_t>(seen_pixels.size()), extent(inside), extent(seen_pixels)};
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
    // Each frame done under KITTI's 0-based name, a link to its image.
    EXPECT_EQ(fs::read_symlink(work / "image_02/0000/000001.png"), "../../img1/000002.png");
    EXPECT_FALSE(fs::is_symlink(work / "image_02/0000/000002.png"));
    // A row for the pair of frames 1 and 2, and none for frame 3.
    EXPECT_EQ(read("gt/camera_motion.txt"), "1,1,0,0,0,1,0,1,0,0,0,1,0,0,0,1\n");
    fs::remove_all(work);
}

} // namespace

namespace {

// BDD100K's labels: a label for every object the frame shows, its box the
// painted pixels' extent with x2, y2 the last column and row, its
// attributes from the pixel counts; wholly hidden objects have none.
TEST(Bdd100kLabels, BoxesAndAttributesAreThoseOfThePaintedPixels) {
    const syr::Scenario s = scene(64, 48,
                                  {rect(10, 10, 10, 10), rect(5, 5, 30, 30), circle(-20, 10, 30), rect(40, 20, 12, 10),
                                   ring(44, 24, sytest::bow_tie)});
    syr::Sequence sequence(s);
    const std::map<int32_t, PixelSet> shown = seen(sequence.render());
    syr::OutputFrame f;
    syr::fill_truth(f, sequence.objects(), 0);
    const nlohmann::json j = nlohmann::json::parse(
        syr::bdd100k_document({syr::bdd100k_frame(s, "SYP-01", "img1/000003.png", 3, f.truth, 0.0),
                               syr::bdd100k_frame(s, "SYP-01", "img1/000004.png", 4, f.truth, 0.6)}));
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0]["name"], "img1/000003.png");
    EXPECT_EQ(j[0]["videoName"], "SYP-01");
    EXPECT_EQ(j[0]["frameIndex"], 2);
    EXPECT_EQ(j[0]["index"], 2);
    const std::map<syr::Shape, std::string> categories = {
        {syr::Shape::rect, "car"}, {syr::Shape::circle, "pedestrian"}, {syr::Shape::polygon, "rider"}};
    std::set<int32_t> labelled;
    int crowds = 0;
    for (size_t frame = 0; frame < 2; ++frame) {
        for (const nlohmann::json &l : j[frame]["labels"]) {
            const int32_t id = std::stoi(l["id"].get<std::string>());
            SCOPED_TRACE(id);
            const auto k = static_cast<size_t>(id - 1);
            const Counted c = counted(s, k, shown);
            labelled.insert(id);
            EXPECT_EQ(l["category"], categories.at(s.objects[k].shape));
            EXPECT_EQ((std::vector<int32_t>{l["box2d"]["x1"], l["box2d"]["y1"], l["box2d"]["x2"], l["box2d"]["y2"]}),
                      c.box);
            const nlohmann::json &a = l["attributes"];
            EXPECT_EQ(a["occluded"], (c.inside - c.seen) * 10 >= c.inside);
            EXPECT_EQ(a["truncated"], c.all > c.inside);
            const bool crowd = frame == 1 && c.seen * 10 < c.all * 6;
            EXPECT_EQ(a["crowd"], crowd);
            crowds += crowd ? 1 : 0;
            for (const char *key : {"occluded", "truncated", "crowd"}) {
                std::string old = key;
                old[0] = static_cast<char>(old[0] - 'a' + 'A');
                EXPECT_EQ(a[old], a[key]);
            }
        }
    }
    EXPECT_EQ(labelled, (std::set<int32_t>{2, 3, 4, 5})); // object 1 is wholly hidden
    EXPECT_GE(crowds, 1);
    EXPECT_EQ(nlohmann::json::parse(syr::bdd100k_document({})), nlohmann::json::array());
}

// The uncompressed counts, read as COCO reads them: runs down each column,
// columns left to right, from a run of zeros.
PixelSet counts_mask(const nlohmann::json &counts, int32_t width, int32_t height) {
    PixelSet out;
    int64_t at = 0;
    bool set = false;
    for (const nlohmann::json &c : counts) {
        const int64_t n = c.get<int64_t>();
        for (int64_t i = at; set && i < at + n; ++i) {
            out.insert({static_cast<int32_t>(i / height), static_cast<int32_t>(i % height)});
        }
        at += n;
        set = !set;
    }
    EXPECT_EQ(at, int64_t{width} * height);
    return out;
}

// Moving at a constant speed, and leaving the image for good.
syr::Object moving(syr::Object o, int32_t sx, int32_t sy) {
    syr::SpeedMotion m = sytest::speed(sx, sy);
    m.border = syr::Border::exit;
    o.motion = m;
    return o;
}

// The VIS file of a short video: per object and frame the mask the frame
// shows, its area and box, null where it is not seen, and the occlusion
// level from the pixel counts.
TEST(VisInstances, MasksOfEveryFrameAreWhatTheFrameShows) {
    syr::Scenario s = scene(64, 48,
                            {moving(rect(10, 10, 12, 12), 6, 0), rect(20, 8, 16, 16), moving(circle(50, 30, 8), 8, 0),
                             moving(ring(2, 30, sytest::bow_tie), -12, 0)});
    s.frames = 4;
    syr::Sequence sequence(s);
    std::vector<std::string> frames;
    std::vector<std::map<int32_t, PixelSet>> shown;
    std::vector<std::map<int32_t, Counted>> counts;
    for (int32_t f = 0; f < s.frames; ++f) {
        sequence.turn_at_borders();
        shown.push_back(seen(sequence.render()));
        syr::OutputFrame o;
        syr::fill_truth(o, sequence.objects(), syr::need_masks);
        frames.push_back(syr::vis_frame_lines(o.truth, o.masks));
        std::map<int32_t, Counted> c;
        for (const syr::Truth &t : o.truth) {
            syr::Scenario now = s;
            for (size_t k = 0; k < s.objects.size(); ++k) {
                if (const auto *m = std::get_if<syr::SpeedMotion>(&s.objects[k].motion)) {
                    now.objects[k].x += m->speed_x * f;
                }
            }
            c[t.id] = counted(now, static_cast<size_t>(t.id - 1), shown.back());
        }
        counts.push_back(std::move(c));
        sequence.step();
    }
    const nlohmann::json j = nlohmann::json::parse(syr::vis_document(s, "SYP-07", ".png", frames));
    ASSERT_EQ(j["videos"].size(), 1u);
    EXPECT_EQ(j["videos"][0]["length"], 4);
    EXPECT_EQ(j["videos"][0]["file_names"][3], "SYP-07/img1/000004.png");
    EXPECT_EQ(j["categories"][1], nlohmann::json::parse(R"({"id":2,"name":"circle","supercategory":"shape"})"));
    std::set<int32_t> ids;
    bool some_null = false;
    bool some_hidden = false;
    for (const nlohmann::json &a : j["annotations"]) {
        const int32_t id = a["id"];
        SCOPED_TRACE(id);
        ids.insert(id);
        EXPECT_EQ(a["video_id"], 1);
        EXPECT_EQ(a["category_id"], syr::shape_class(s.objects[static_cast<size_t>(id - 1)].shape));
        EXPECT_EQ(a["iscrowd"], 0);
        EXPECT_EQ((std::vector<int32_t>{a["width"], a["height"], a["length"]}), (std::vector<int32_t>{64, 48, 4}));
        ASSERT_EQ(a["segmentations"].size(), 4u);
        for (size_t f = 0; f < 4; ++f) {
            SCOPED_TRACE(f);
            const auto it = shown[f].find(id);
            if (it == shown[f].end()) {
                EXPECT_TRUE(a["segmentations"][f].is_null());
                EXPECT_TRUE(a["areas"][f].is_null());
                EXPECT_TRUE(a["bboxes"][f].is_null());
                some_null = true;
            } else {
                EXPECT_EQ(a["segmentations"][f]["size"], (std::vector<int32_t>{48, 64}));
                EXPECT_EQ(counts_mask(a["segmentations"][f]["counts"], 64, 48), it->second);
                EXPECT_EQ(a["areas"][f], it->second.size());
                const std::vector<int32_t> b = extent(it->second);
                EXPECT_EQ(a["bboxes"][f], (std::vector<int32_t>{b[0], b[1], b[2] - b[0] + 1, b[3] - b[1] + 1}));
            }
            if (counts[f].count(id) == 0) {
                EXPECT_TRUE(a["occlusion"][f].is_null());
                continue;
            }
            const Counted &c = counts[f].at(id);
            const int64_t hidden = c.inside - c.seen;
            EXPECT_EQ(a["occlusion"][f], hidden * 10 < c.inside ? 0 : hidden * 2 <= c.inside ? 1 : 2);
            some_hidden = some_hidden || c.seen == 0;
        }
    }
    EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(some_null);
    EXPECT_TRUE(some_hidden);

    // A dataset's file: videos and annotations numbered on.
    const std::string doc = syr::vis_document(s, "SYP-07", ".png", frames);
    const nlohmann::json both = nlohmann::json::parse(syr::merge_vis({{"SYP-07", doc}, {"SYP-08", doc}}));
    ASSERT_EQ(both["videos"].size(), 2u);
    EXPECT_EQ(both["videos"][1]["id"], 2);
    ASSERT_EQ(both["annotations"].size(), 8u);
    EXPECT_EQ(both["annotations"][7]["id"], 8);
    EXPECT_EQ(both["annotations"][7]["video_id"], 2);
    EXPECT_EQ(both["annotations"][7]["segmentations"], j["annotations"][3]["segmentations"]);
    EXPECT_THROW(syr::merge_vis({{"SYP-01", "{"}}), std::runtime_error);
    EXPECT_THROW(syr::vis_document(s, "SYP-07", ".png", {"9 1 0 0 1 1 0 5"}), std::runtime_error);
}

TEST(VisInstances, CompressedCountsReadBack) {
    for (const syr::RunLengths &counts : {syr::RunLengths{0, 5, 3}, syr::RunLengths{31}, syr::RunLengths{10, 40, 5, 3},
                                          syr::RunLengths{100, 20, 100, 20}, syr::RunLengths{3000000, 1, 70000, 2}}) {
        EXPECT_EQ(syr::rle_counts(syr::rle_string(counts)), counts);
    }
}

} // namespace
