// The truth beyond boxes against the pixels: visible masks (MOTS and COCO
// run lengths, read by a decoder written here from the format's
// description) against what each frame shows, amodal masks against each
// object painted alone, and the optical flow against the objects' analytic
// motion and the next frame's pixels.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "generator/formats/coco.h"
#include "generator/formats/flo_file.h"
#include "generator/formats/outputs.h"
#include "generator/frames/sequence.h"
#include "generator/scene/camera.h"
#include "generator/scene/shapes.h"
#include "generator/scene/text_out.h"
#include "generator/truth/flow.h"
#include "generator/truth/masks.h"
#include "test_objects.h"

namespace {

using Pixel = std::pair<int32_t, int32_t>; // (x, y)
using PixelSet = std::set<Pixel>;

// COCO's compressed counts, read back: each value from 5-bit groups, least
// significant first, characters from '0'; bit 0x20 says another group
// follows, and the last group's bit 0x10 is the sign. From the fourth count
// on, the value is the difference from the count two before.
std::vector<int64_t> decode_counts(const std::string &text) {
    std::vector<int64_t> counts;
    size_t at = 0;
    while (at < text.size()) {
        int64_t value = 0;
        int shift = 0;
        bool more = true;
        while (more) {
            EXPECT_LT(at, text.size()) << "the text ends inside a value";
            if (at >= text.size()) {
                return counts;
            }
            const int c = text[at++] - 48;
            EXPECT_TRUE(c >= 0 && c < 64) << "character " << text[at - 1];
            value |= static_cast<int64_t>(c & 0x1f) << shift;
            shift += 5;
            more = (c & 0x20) != 0;
            if (!more && (c & 0x10) != 0) {
                value -= int64_t{1} << shift; // sign-extend
            }
        }
        if (counts.size() > 2) {
            value += counts[counts.size() - 2];
        }
        counts.push_back(value);
    }
    return counts;
}

// The mask of the counts: runs down each column, columns left to right,
// from a run of zeros; the runs must cover the image exactly.
PixelSet decode_mask(const std::string &text, int32_t width, int32_t height) {
    PixelSet out;
    int64_t at = 0;
    bool set = false;
    for (const int64_t n : decode_counts(text)) {
        EXPECT_GE(n, 0);
        if (set) {
            for (int64_t i = at; i < at + n; ++i) {
                out.insert({static_cast<int32_t>(i / height), static_cast<int32_t>(i % height)});
            }
        }
        at += n;
        set = !set;
    }
    EXPECT_EQ(at, int64_t{width} * height);
    return out;
}

// Object k (from 0) is painted in luma (k + 1) / 10, so a pixel's sample
// names the object seen there; the background is 0.
syr::Scenario scene(int32_t width, int32_t height, std::vector<syr::Object> objects) {
    syr::Scenario s;
    s.width = width;
    s.height = height;
    s.frames = 2;
    s.format = syr::Format::luma;
    s.background.color[0] = 0.0f;
    s.background.noise = 0.0f;
    s.background.tile = 0;
    for (size_t k = 0; k < objects.size(); ++k) {
        objects[k].color[0] = static_cast<float>(k + 1) / 10.0f;
    }
    s.objects = std::move(objects);
    return s;
}

// The pixels that show each object (by id) in the frame.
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

// Object k painted alone, in the image.
PixelSet painted_alone(const syr::Scenario &s, size_t k) {
    syr::Scenario one = s;
    one.objects = {s.objects[k]};
    one.objects[0].color[0] = 1.0f;
    syr::Sequence sequence(one);
    sequence.turn_at_borders();
    PixelSet out;
    for (const auto &[id, pixels] : seen(sequence.render())) {
        out.insert(pixels.begin(), pixels.end());
    }
    return out;
}

syr::Object moving(syr::Object o, int32_t sx, int32_t sy, float rate = 0.0f) {
    o.motion = sytest::speed(sx, sy);
    o.scale_rate = rate;
    return o;
}

struct MaskCase {
    const char *name;
    syr::Scenario scenario;
};

std::vector<MaskCase> mask_cases() {
    using sytest::circle;
    using sytest::rect;
    using sytest::ring;
    return {
        {"overlapping shapes",
         scene(120, 90, {rect(10, 10, 50, 40), circle(30, 20, 18), ring(40, 30, sytest::bow_tie)})},
        // Runs that go on from the foot of one column to the head of the
        // next, masks that touch the first and last pixel of the image.
        {"whole columns and corners",
         scene(40, 30, {rect(-1, -1, 12, 32), rect(30, -5, 11, 40), circle(-10, -10, 12)})},
        {"clipped by every border", scene(64, 48, {circle(-20, 10, 30), rect(50, 40, 40, 40), rect(20, -30, 5, 50)})},
        // The second hides the first wholly: it has a row but no mask.
        {"wholly hidden", scene(50, 50, {rect(10, 10, 10, 10), rect(5, 5, 30, 30)})},
        {"one pixel", scene(20, 20, {rect(4, 4, 2, 2)})},
    };
}

TEST(TruthMasks, VisibleMasksAreWhatEachFrameShowsAndPartitionItsPaintedPixels) {
    for (const MaskCase &c : mask_cases()) {
        SCOPED_TRACE(c.name);
        const syr::Scenario &s = c.scenario;
        syr::Sequence sequence(s);
        sequence.turn_at_borders();
        const std::map<int32_t, PixelSet> shown = seen(sequence.render());
        syr::OutputFrame f;
        syr::fill_truth(f, sequence.objects(), syr::need_masks | syr::need_amodal);

        // Every object that shows has exactly its shown pixels as its mask;
        // no mask overlaps another and together they cover every painted
        // pixel.
        size_t covered = 0;
        std::set<int32_t> with_mask;
        for (const syr::ObjectMask &m : f.masks) {
            SCOPED_TRACE(m.id);
            const PixelSet mask = decode_mask(m.rle, s.width, s.height);
            ASSERT_TRUE(shown.count(m.id) != 0);
            EXPECT_EQ(mask, shown.at(m.id));
            EXPECT_EQ(m.area, static_cast<int64_t>(mask.size()));
            int32_t x0 = s.width;
            int32_t y0 = s.height;
            int32_t x1 = -1;
            int32_t y1 = -1;
            for (const auto &[x, y] : mask) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
            EXPECT_EQ((std::vector<int32_t>{m.left, m.top, m.width, m.height}),
                      (std::vector<int32_t>{x0, y0, x1 - x0 + 1, y1 - y0 + 1}));
            covered += mask.size();
            with_mask.insert(m.id);
        }
        size_t painted = 0;
        for (const auto &[id, pixels] : shown) {
            painted += pixels.size();
            EXPECT_TRUE(with_mask.count(id) != 0) << "object " << id << " shows but has no mask";
        }
        EXPECT_EQ(covered, painted);

        // The label plane says the same, pixel by pixel.
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) {
                int32_t id = 0;
                for (const auto &[k, pixels] : shown) {
                    id = pixels.count({x, y}) != 0 ? k : id;
                }
                ASSERT_EQ(f.labels.at(x, y), id) << x << "," << y;
            }
        }

        // Amodal masks: each object painted alone.
        for (size_t k = 0; k < s.objects.size(); ++k) {
            EXPECT_EQ(decode_mask(syr::box_rle(f.amodal[k], s.width, s.height), s.width, s.height), painted_alone(s, k))
                << "object " << k + 1;
        }

        // The MOTS lines carry the same masks.
        std::istringstream lines(syr::mots_lines(7, f.masks, s.width, s.height));
        std::string line;
        size_t n = 0;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            int32_t frame = 0;
            int32_t id = 0;
            int32_t cls = 0;
            int32_t h = 0;
            int32_t w = 0;
            std::string rle;
            fields >> frame >> id >> cls >> h >> w >> rle;
            EXPECT_EQ(line, std::to_string(frame) + " " + std::to_string(id) + " 2 " + std::to_string(s.height) + " " +
                                std::to_string(s.width) + " " + rle);
            EXPECT_EQ(frame, 7);
            ASSERT_LT(n, f.masks.size());
            EXPECT_EQ(id, 2000 + f.masks[n].id);
            EXPECT_EQ(decode_mask(rle, w, h), shown.at(f.masks[n].id));
            ++n;
        }
        EXPECT_EQ(n, f.masks.size());
    }
}

// Objects that only move reuse the pixels counted in the first frame: in
// every later frame, the label plane is what the frame shows, and the truth
// is that of a sequence that counts its first frame there.
TEST(TruthMasks, KeptPixelsOfMovingObjectsAreThePaintedOnes) {
    using sytest::circle;
    using sytest::rect;
    using sytest::ring;
    const syr::Scenario s =
        scene(80, 60,
              {moving(rect(-10, 5, 30, 20), 7, 3), moving(circle(50, 30, 12), -5, 4),
               moving(ring(20, 40, sytest::bow_tie), 3, -6), moving(rect(30, 10, 12, 12), 2, 1, 0.1f)});
    syr::Sequence sequence(s);
    for (int32_t f = 0; f < 14; ++f) {
        SCOPED_TRACE(f);
        sequence.turn_at_borders();
        const std::map<int32_t, PixelSet> shown = seen(sequence.render());
        syr::OutputFrame a;
        syr::fill_truth(a, sequence.objects(), syr::need_labels);
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) {
                int32_t id = 0;
                for (const auto &[k, pixels] : shown) {
                    id = pixels.count({x, y}) != 0 ? k : id;
                }
                ASSERT_EQ(a.labels.at(x, y), id) << x << "," << y;
            }
        }
        syr::Sequence fresh(s);
        for (int32_t g = 0; g < f; ++g) {
            fresh.turn_at_borders();
            fresh.step();
        }
        fresh.turn_at_borders();
        const std::vector<syr::Truth> b = syr::frame_truth(fresh);
        ASSERT_EQ(a.truth.size(), b.size());
        for (size_t i = 0; i < b.size(); ++i) {
            EXPECT_EQ(syr::mot_line(1, a.truth[i]), syr::mot_line(1, b[i]));
        }
        sequence.step();
    }
}

TEST(TruthMasks, CocoInstancesHoldTheMasksBoxesAndClasses) {
    for (const MaskCase &c : mask_cases()) {
        SCOPED_TRACE(c.name);
        const syr::Scenario &s = c.scenario;
        syr::Sequence sequence(s);
        sequence.turn_at_borders();
        const std::map<int32_t, PixelSet> shown = seen(sequence.render());
        syr::OutputFrame f;
        syr::fill_truth(f, sequence.objects(), syr::need_masks | syr::need_amodal);
        const std::string one = syr::coco_annotations(s, 1, f.truth, f.masks, f.amodal);
        const nlohmann::json j = nlohmann::json::parse(syr::coco_document(s, ".png", {one, ""}));
        ASSERT_EQ(j["images"].size(), 2u);
        EXPECT_EQ(j["images"][1],
                  nlohmann::json::parse(R"({"id":2,"file_name":"img1/000002.png","width":)" + std::to_string(s.width) +
                                        R"(,"height":)" + std::to_string(s.height) + R"(,"frame_id":2})"));
        EXPECT_EQ(j["categories"], nlohmann::json::parse(R"([{"id":1,"name":"rect","supercategory":"shape"},
            {"id":2,"name":"circle","supercategory":"shape"},{"id":3,"name":"polygon","supercategory":"shape"}])"));
        ASSERT_EQ(j["annotations"].size(), shown.size());
        for (const nlohmann::json &a : j["annotations"]) {
            const int32_t id = a["track_id"];
            SCOPED_TRACE(id);
            const syr::Truth *t = nullptr;
            for (const syr::Truth &r : f.truth) {
                t = r.id == id ? &r : t;
            }
            ASSERT_NE(t, nullptr);
            const PixelSet &pixels = shown.at(id);
            EXPECT_EQ(a["image_id"], 1);
            EXPECT_EQ(a["id"], id);
            EXPECT_EQ(a["category_id"], syr::shape_class(s.objects[static_cast<size_t>(id - 1)].shape));
            EXPECT_EQ(a["area"], pixels.size());
            EXPECT_EQ(a["iscrowd"], 0);
            EXPECT_EQ(a["amodal_bbox"], (std::vector<int32_t>{t->left, t->top, t->width, t->height}));
            EXPECT_EQ(a["segmentation"]["size"], (std::vector<int32_t>{s.height, s.width}));
            EXPECT_EQ(decode_mask(a["segmentation"]["counts"], s.width, s.height), pixels);
            EXPECT_EQ(decode_mask(a["amodal_segmentation"]["counts"], s.width, s.height),
                      painted_alone(s, static_cast<size_t>(id - 1)));
            EXPECT_DOUBLE_EQ(a["visibility"].get<double>(), std::stod(syr::fixed6(t->visible_pixels, t->pixels)));
        }
    }
}

TEST(TruthMasks, CompressedCountsOfKnownRuns) {
    // The first three counts as they are, then differences from the count
    // two before; negative values end in a group with bit 0x10 set.
    struct Case {
        syr::RunLengths counts;
        const char *text;
    };
    const Case cases[] = {
        {{0, 5, 3}, "053"},
        {{31}, "o0"},               // 31 = 0b11111: its 0x10 bit would read as a sign
        {{10, 40, 5, 3}, ":X15kN"}, // 3 - 40 = -37
        {{100, 20, 100, 20}, "T3d0T30"},
    };
    for (const Case &c : cases) {
        const std::string text = syr::rle_string(c.counts);
        std::vector<int64_t> back(c.counts.begin(), c.counts.end());
        EXPECT_EQ(decode_counts(text), back) << text;
        EXPECT_EQ(text, c.text);
    }
}

TEST(TruthMasks, MergedDatasetFileHasUniqueImageAndTrackIds) {
    const syr::Scenario s = scene(40, 30, {sytest::rect(2, 2, 10, 10), sytest::rect(20, 10, 10, 10)});
    syr::Sequence sequence(s);
    sequence.turn_at_borders();
    syr::OutputFrame f;
    syr::fill_truth(f, sequence.objects(), syr::need_masks | syr::need_amodal);
    const std::string a = syr::coco_annotations(s, 1, f.truth, f.masks, f.amodal);
    const std::string b = syr::coco_annotations(s, 2, f.truth, f.masks, f.amodal);
    const std::string doc = syr::coco_document(s, ".png", {a, b});
    const nlohmann::json j =
        nlohmann::json::parse(syr::merge_coco({{"SYP-01", "a.json", doc}, {"SYP-02", "b.json", doc}}, "SYP-train/"));
    ASSERT_EQ(j["images"].size(), 4u);
    EXPECT_EQ(j["images"][2]["id"], 3);
    EXPECT_EQ(j["images"][2]["file_name"], "SYP-train/SYP-02/img1/000001.png");
    EXPECT_EQ(j["images"][2]["sequence"], "SYP-02");
    std::set<int64_t> ids;
    std::set<std::pair<int64_t, int64_t>> tracks; // (image, track)
    ASSERT_EQ(j["annotations"].size(), 8u);
    for (const nlohmann::json &an : j["annotations"]) {
        ids.insert(an["id"].get<int64_t>());
        tracks.insert({an["image_id"].get<int64_t>(), an["track_id"].get<int64_t>()});
    }
    EXPECT_EQ(ids, (std::set<int64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(tracks,
              (std::set<std::pair<int64_t, int64_t>>{{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 3}, {3, 4}, {4, 3}, {4, 4}}));
    // A file that is cut short or holds what no run writes is named.
    for (const std::string &bad : {doc.substr(0, doc.size() / 2), std::string("[]"),
                                   std::string(R"({"images":[1],"annotations":[],"categories":[]})")}) {
        try {
            syr::merge_coco({{"SYP-01", "a.json", doc}, {"SYP-02", "SYP-02/instances.json", bad}}, "");
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()).rfind("'SYP-02/instances.json' ", 0), 0u) << e.what();
        }
    }
}

// Flow against the motion that the scenario declares: each object at
// (x, y) moving by its speed and drawn at scale 1 in the first frame and
// 1 + scale_rate in the second, seen through a camera at the given offsets.
struct FlowCase {
    const char *name;
    syr::Scenario scenario;
    syr::CameraOffset now;
    syr::CameraOffset next;
};

TEST(TruthFlow, EqualsTheAnalyticMotionAndLandsOnTheObjectInTheNextFrame) {
    using sytest::circle;
    using sytest::rect;
    const FlowCase cases[] = {
        {"translation only",
         scene(96, 64, {moving(rect(10, 10, 30, 20), 3, -2), moving(circle(40, 20, 12), -4, 1)}),
         {},
         {}},
        {"growth only",
         scene(96, 64, {moving(rect(10, 12, 20, 16), 0, 0, 1.0f), moving(circle(60, 30, 8), 0, 0, 0.5f)}),
         {},
         {}},
        {"translation and growth", scene(96, 64, {moving(rect(8, 8, 16, 12), 2, 3, 0.25f)}), {}, {}},
        // Turned back at the border before the first frame is drawn.
        {"turn at the border", scene(64, 48, {moving(rect(30, 10, 33, 10), 3, 0)}), {}, {}},
        {"pan", scene(96, 64, {moving(rect(10, 10, 30, 20), 3, -2, 0.5f)}), {5, -3}, {7, -1}},
    };
    for (const FlowCase &c : cases) {
        SCOPED_TRACE(c.name);
        const syr::Scenario &s = c.scenario;
        syr::Sequence sequence(s);
        sequence.turn_at_borders();
        const std::map<int32_t, PixelSet> shown = seen(sequence.render());
        syr::OutputFrame f;
        syr::fill_truth(f, sequence.objects(), syr::need_steps);
        std::vector<float> uv;
        syr::frame_flow(f.labels, f.steps, c.now, c.next, uv);
        ASSERT_EQ(uv.size(), static_cast<size_t>(s.width) * s.height * 2);
        sequence.step();
        sequence.turn_at_borders();
        const std::map<int32_t, PixelSet> next = seen(sequence.render());
        const bool turned = std::string(c.name) == "turn at the border";
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) {
                const float u = uv[(static_cast<size_t>(y) * s.width + x) * 2];
                const float v = uv[((static_cast<size_t>(y) * s.width + x) * 2) + 1];
                int32_t id = 0;
                for (const auto &[k, pixels] : shown) {
                    id = pixels.count({x, y}) != 0 ? k : id;
                }
                double eu = c.now.x - c.next.x;
                double ev = c.now.y - c.next.y;
                if (id != 0) {
                    const syr::Object &o = s.objects[static_cast<size_t>(id - 1)];
                    const auto &m = std::get<syr::SpeedMotion>(o.motion);
                    const int32_t sx = turned ? -m.speed_x : m.speed_x;
                    const double grow = 1.0 + o.scale_rate;
                    eu = (o.x + sx) + ((x + c.now.x - o.x) * grow) - c.next.x - x;
                    ev = (o.y + m.speed_y) + ((y + c.now.y - o.y) * grow) - c.next.y - y;
                }
                ASSERT_EQ(u, static_cast<float>(eu)) << x << "," << y;
                ASSERT_EQ(v, static_cast<float>(ev)) << x << "," << y;
                // Where the camera stays, the point lands on its own object
                // in the next frame wherever that shows it there.
                const double fx = x + static_cast<double>(u);
                const double fy = y + static_cast<double>(v);
                const auto tx = static_cast<int32_t>(fx);
                const auto ty = static_cast<int32_t>(fy);
                if (id != 0 && c.now.x == 0 && c.next.x == 0 && tx == fx && ty == fy && tx >= 0 && ty >= 0 &&
                    tx < s.width && ty < s.height) {
                    bool other = false;
                    for (const auto &[k, pixels] : next) {
                        other = other || (k > id && pixels.count({tx, ty}) != 0);
                    }
                    if (!other) {
                        EXPECT_TRUE(next.count(id) != 0 && next.at(id).count({tx, ty}) != 0)
                            << x << "," << y << " -> " << tx << "," << ty;
                    }
                }
            }
        }
    }
}

// With a camera, the background moves by the camera's offsets, and an
// object's flow is the move of its box in the image, the pan included.
TEST(TruthFlow, FollowsTheCamera) {
    syr::Scenario s = scene(96, 64, {moving(sytest::rect(20, 20, 30, 20), 3, 1)});
    s.frames = 4;
    syr::Camera camera;
    camera.path = {{0, 0, 0}, {15, -6, 3}};
    s.camera = camera;
    syr::Sequence sequence(s);
    for (int32_t f = 0; f + 1 < s.frames; ++f) {
        SCOPED_TRACE(f);
        sequence.turn_at_borders();
        syr::OutputFrame a;
        syr::fill_truth(a, sequence.objects(), syr::need_steps);
        const syr::CameraOffset now = syr::camera_offset(s, f);
        const syr::CameraOffset next = syr::camera_offset(s, f + 1);
        EXPECT_NE(now.x, next.x);
        EXPECT_EQ(a.camera_now.x, now.x);
        EXPECT_EQ(a.camera_next.y, next.y);
        std::vector<float> uv;
        syr::frame_flow(a.labels, a.steps, a.camera_now, a.camera_next, uv);
        sequence.step();
        sequence.turn_at_borders();
        const std::vector<syr::Truth> later = syr::frame_truth(sequence);
        ASSERT_EQ(a.truth.size(), 1u);
        ASSERT_EQ(later.size(), 1u);
        for (int32_t y = 0; y < s.height; ++y) {
            for (int32_t x = 0; x < s.width; ++x) {
                const size_t at = ((static_cast<size_t>(y) * s.width) + x) * 2;
                const bool object = a.labels.at(x, y) != 0;
                ASSERT_EQ(uv[at], object ? static_cast<float>(later[0].left - a.truth[0].left)
                                         : static_cast<float>(now.x - next.x));
                ASSERT_EQ(uv[at + 1], object ? static_cast<float>(later[0].top - a.truth[0].top)
                                             : static_cast<float>(now.y - next.y));
            }
        }
    }
}

TEST(TruthFlow, FloFileLayout) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "sy_truth_flow_test.flo";
    const std::vector<float> uv = {1.5f, -2.0f, 0.0f, 3.25f, -0.5f, 7.0f};
    ASSERT_TRUE(syr::write_flo(path.string(), 3, 1, uv));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    ASSERT_EQ(bytes.size(), 12u + (uv.size() * 4));
    // 202021.25 is 0x49454D52 ("PIEH" read as little-endian bytes).
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PIEH");
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 12)),
              (std::vector<uint8_t>{3, 0, 0, 0, 1, 0, 0, 0}));
    // -2.0f is 0xC0000000.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20)), (std::vector<uint8_t>{0, 0, 0, 0xc0}));
    EXPECT_FALSE(syr::write_flo("/nonexistent-dir/x.flo", 3, 1, uv));
}

} // namespace
