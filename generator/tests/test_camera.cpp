// The camera and the looks over time against the pixels: a table of
// scripted scenes whose ground truth must match what each frame paints,
// the gain as a table on Y alone, the background cut from its canvas,
// gt/camera.txt, the fields' refusals, and one recorded checksum that must
// be the same natively and under qemu-aarch64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/formats/camera_file.h"
#include "generator/formats/outputs.h"
#include "generator/frames/sequence.h"
#include "generator/scene/camera.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include "generator/truth/ground_truth.h"
#include "recorded.h"
#include "sypolygon.hpp"
#include "test_objects.h"

namespace fs = std::filesystem;

namespace {

using sytest::circle;
using sytest::rect;
using sytest::ring;

using Pixel = std::pair<int32_t, int32_t>;
using PixelSet = std::set<Pixel>;

// Plain luma frames on black without noise or texture: an object's pixels
// are the ones that are not 0, whatever the gain (above 0) made of them.
syr::Scenario plain(int32_t width, int32_t height, int32_t frames, std::vector<syr::Object> objects) {
    return sytest::plain_scene(width, height, frames, std::move(objects));
}

PixelSet painted(const sy::image &frame, int32_t dx = 0, int32_t dy = 0) {
    PixelSet out;
    int32_t stride = 0;
    const uint8_t *samples = frame.read_pixels_c(0, stride);
    for (int32_t y = 0; y < frame.get_height(); ++y) {
        for (int32_t x = 0; x < frame.get_width(); ++x) {
            if (samples[static_cast<std::ptrdiff_t>(y) * stride + x] != 0) {
                out.insert({x + dx, y + dy});
            }
        }
    }
    return out;
}

std::string plane_bytes(const sy::image &image, int32_t plane, int32_t x0 = 0, int32_t y0 = 0, int32_t width = -1,
                        int32_t height = -1) {
    width = width < 0 ? image.get_width() : width;
    height = height < 0 ? image.get_height() : height;
    int32_t stride = 0;
    const uint8_t *samples = image.read_pixels_c(plane, stride);
    std::string out;
    for (int32_t y = y0; y < y0 + height; ++y) {
        out.append(reinterpret_cast<const char *>(samples) + static_cast<std::ptrdiff_t>(y) * stride + x0,
                   static_cast<size_t>(width));
    }
    return out;
}

syr::Camera pan(std::vector<syr::CameraWaypoint> path, int32_t shake_x = 0, int32_t shake_y = 0) {
    syr::Camera c;
    c.path = std::move(path);
    c.shake_x = shake_x;
    c.shake_y = shake_y;
    c.shake_seed = 7;
    return c;
}

// The pan's rule by hand (frames 1-based in the table, as in gt.txt):
// linear between waypoints, each step from the waypoint before floored
// (frame 2: -6/4 is -2, frame 9: -6 + 10/4 is -4), held outside them; a
// pause between two waypoints at one place.
TEST(Camera, ThePanFollowsItsWaypointsInWholePixels) {
    syr::Scenario s = plain(64, 48, 20, {});
    s.camera = pan({{0, 0, 0}, {12, -6, 4}, {12, -6, 7}, {0, 4, 11}});
    const std::vector<std::pair<int32_t, std::pair<int32_t, int32_t>>> expected = {
        {1, {0, 0}},   {2, {3, -2}}, {3, {6, -3}},  {4, {9, -5}}, {5, {12, -6}}, {7, {12, -6}},
        {8, {12, -6}}, {9, {9, -4}}, {10, {6, -1}}, {12, {0, 4}}, {20, {0, 4}}};
    for (const auto &[number, offset] : expected) {
        const syr::CameraState c = syr::camera_at(s, number - 1);
        EXPECT_EQ(std::make_pair(c.dx, c.dy), offset) << "frame " << number;
        EXPECT_EQ(c.gain, syr::unit_gain);
    }
    const syr::CameraSpan span = syr::camera_span(s);
    EXPECT_EQ(std::vector<int32_t>({span.min_dx, span.max_dx, span.min_dy, span.max_dy}),
              std::vector<int32_t>({0, 12, -6, 4}));

    // The shake stays within its amplitude, moves the camera, and is the
    // same for a frame whenever it is asked.
    s.camera->shake_x = 2;
    s.camera->shake_y = 1;
    bool moved = false;
    for (int32_t f = 0; f < s.frames; ++f) {
        const syr::CameraState shaken = syr::camera_at(s, f);
        syr::Scenario still = s;
        still.camera->shake_x = still.camera->shake_y = 0;
        const syr::CameraState base = syr::camera_at(still, f);
        EXPECT_LE(std::abs(shaken.dx - base.dx), 2);
        EXPECT_LE(std::abs(shaken.dy - base.dy), 1);
        moved = moved || shaken.dx != base.dx;
        EXPECT_EQ(syr::camera_at(s, f).dx, shaken.dx);
    }
    EXPECT_TRUE(moved);
}

// A table of scripted scenes: in every frame each object's box is the
// tight box of the pixels it paints in the image, and those pixels are the
// object's own, drawn without a camera, moved by the camera's offset.
TEST(Camera, BoxesAreInImageCoordinatesAndMatchThePaintedPixels) {
    struct Case {
        const char *name;
        syr::Object object;
        syr::Camera camera;
    };
    syr::Object moving = rect(20, 14, 12, 9);
    moving.motion = sytest::speed(2, -1); // no turn at a border in these frames
    syr::Object growing = circle(30, 20, 6);
    growing.scale_rate = 0.05f;
    syr::Object faded = ring(10, 10, sytest::bow_tie);
    syr::AppearanceKey dim;
    dim.frame = 9;
    dim.has_color = true;
    dim.color[0] = 0.3f;
    faded.keyframes = {dim};
    syr::Camera darker = pan({{0, 0, 0}, {-20, 10, 11}}, 2, 2);
    darker.gain = {{0, 1.0f}, {11, 0.4f}};
    syr::Object brief = rect(30, 20, 8, 8);
    brief.timeline.appear = 3;
    brief.timeline.disappear = 9;
    // Far out in the scene, where the offset would carry its drawing past
    // the 16-bit coordinates: it shows nowhere in the image.
    syr::Object far_out = rect(16000, 10, 10000, 20);
    far_out.motion = syr::PathMotion{{{16000, 10, 0}}};
    const std::vector<Case> cases = {
        {"a still object under a pan with a pause and shake", rect(25, 18, 10, 8),
         pan({{0, 0, 0}, {12, -6, 4}, {12, -6, 7}, {0, 4, 11}}, 2, 1)},
        {"a moving object that the pan carries across the border", moving, pan({{-30, 0, 0}, {60, 5, 11}}, 1, 1)},
        {"a growing circle under shake alone", growing, pan({}, 3, 3)},
        {"a fading bow-tie, a pan and a darkening gain", faded, darker},
        {"an object that lives for six frames under shake", brief, pan({}, 3, 2)},
        {"an object far out, the camera far the other way", far_out, pan({{-8100, 0, 0}})},
    };
    constexpr int32_t width = 64;
    constexpr int32_t height = 48;
    constexpr int32_t frames = 12;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        syr::Scenario s = plain(width, height, frames, {k.object});
        s.camera = k.camera;
        syr::validate_scenario(s);
        syr::Sequence sequence(s);
        // The object alone, without a camera, on an image large enough for
        // every pixel of it.
        constexpr int32_t margin = 100;
        syr::Object far = k.object;
        far.x += margin;
        far.y += margin;
        syr::Sequence alone(plain(width + 2 * margin, height + 2 * margin, frames, {far}));
        for (int32_t f = 0; f < frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            sequence.turn_at_borders();
            alone.turn_at_borders();
            const sy::image frame = sequence.render();
            const std::vector<syr::Truth> truth = syr::frame_truth(sequence);
            const syr::CameraState c = sequence.objects().camera();
            PixelSet expected;
            for (const Pixel &p : painted(alone.render(), -margin - c.dx, -margin - c.dy)) {
                if (p.first >= 0 && p.second >= 0 && p.first < width && p.second < height) {
                    expected.insert(p);
                }
            }
            const PixelSet shown = painted(frame);
            EXPECT_EQ(shown, expected);
            if (shown.empty()) {
                EXPECT_TRUE(truth.empty());
            } else {
                ASSERT_EQ(truth.size(), 1u);
                int32_t x0 = width, y0 = height, x1 = -1, y1 = -1;
                for (const Pixel &p : shown) {
                    x0 = std::min(x0, p.first);
                    y0 = std::min(y0, p.second);
                    x1 = std::max(x1, p.first);
                    y1 = std::max(y1, p.second);
                }
                EXPECT_EQ(truth[0].left, x0);
                EXPECT_EQ(truth[0].top, y0);
                EXPECT_EQ(truth[0].width, x1 - x0 + 1);
                EXPECT_EQ(truth[0].height, y1 - y0 + 1);
                EXPECT_EQ(truth[0].visible_pixels, static_cast<int64_t>(shown.size()));
            }
            sequence.step();
            alone.step();
        }
    }
}

// The gain is the documented table on Y and nothing else: a camera that
// only changes the gain paints the same background, objects and noise as
// no camera, and its frames' Y is the table of theirs.
TEST(Camera, TheGainMapsOnlyYThroughItsTable) {
    const std::array<uint8_t, 256> half = syr::gain_table(syr::gain_q16(0.5f));
    EXPECT_EQ(std::vector<int>({half[0], half[1], half[2], half[3], half[255]}), std::vector<int>({0, 1, 1, 2, 128}));
    const std::array<uint8_t, 256> more = syr::gain_table(syr::gain_q16(1.5f));
    EXPECT_EQ(std::vector<int>({more[1], more[100], more[169], more[170], more[171]}),
              std::vector<int>({2, 150, 254, 255, 255}));
    EXPECT_EQ(syr::gain_q16(0.6f), 39322);

    syr::Scenario s = syr::builtin_scenario(96, 64, 6);
    s.objects[0].keyframes = {{3, true, true, false, {0.1f, 0.9f, 0.2f}, 0.2f, 0.0f}};
    syr::Scenario lit = s;
    syr::Camera c;
    c.gain = {{0, 1.0f}, {2, 0.5f}, {4, 1.5f}};
    lit.camera = c;
    srandom(4);
    syr::Sequence plain_sequence(s);
    std::vector<std::vector<std::string>> planes;
    for (int32_t f = 0; f < s.frames; ++f) {
        plain_sequence.turn_at_borders();
        const sy::image frame = plain_sequence.render();
        planes.push_back({plane_bytes(frame, 0), plane_bytes(frame, 1), plane_bytes(frame, 2)});
        plain_sequence.step();
    }
    srandom(4);
    syr::Sequence lit_sequence(lit);
    for (int32_t f = 0; f < s.frames; ++f) {
        lit_sequence.turn_at_borders();
        const sy::image frame = lit_sequence.render();
        const std::array<uint8_t, 256> table = syr::gain_table(syr::camera_at(lit, f).gain);
        std::string y = planes[f][0];
        for (char &v : y) {
            v = static_cast<char>(table[static_cast<uint8_t>(v)]);
        }
        EXPECT_EQ(plane_bytes(frame, 0), y) << "frame " << f + 1;
        EXPECT_EQ(plane_bytes(frame, 1), planes[f][1]) << "frame " << f + 1;
        EXPECT_EQ(plane_bytes(frame, 2), planes[f][2]) << "frame " << f + 1;
        lit_sequence.step();
    }
    EXPECT_EQ(syr::camera_at(lit, 1).gain, 49152); // halfway from 1 to 0.5
}

// The background is painted once on a canvas for the whole path, and each
// frame is its part of it at the camera's offset.
TEST(Camera, EachFrameIsTheCanvasCutAtTheOffset) {
    syr::Scenario s = syr::builtin_scenario(80, 60, 9);
    s.objects.clear();
    s.camera = pan({{5, -3, 0}, {-17, 9, 8}}, 2, 1);
    srandom(9);
    syr::Sequence sequence(s);
    const syr::CameraSpan span = syr::camera_span(s);
    EXPECT_EQ(sequence.background().get_width(), 80 + span.max_dx - span.min_dx);
    EXPECT_EQ(sequence.background().get_height(), 60 + span.max_dy - span.min_dy);
    int32_t ox = 0;
    int32_t oy = 0;
    sequence.background_origin(ox, oy);
    EXPECT_EQ(ox, span.min_dx);
    EXPECT_EQ(oy, span.min_dy);
    for (int32_t f = 0; f < s.frames; ++f) {
        const sy::image frame = sequence.render();
        const syr::CameraState c = syr::camera_at(s, f);
        for (int32_t p = 0; p < 3; ++p) {
            EXPECT_EQ(plane_bytes(frame, p), plane_bytes(sequence.background(), p, c.dx - ox, c.dy - oy, 80, 60))
                << "frame " << f + 1 << ", plane " << p;
        }
        sequence.step();
    }
}

// Colour, noise and edge softness follow their keyframes, each on its own
// track from the object's own value at frame 1.
TEST(Camera, LooksFollowTheirKeyframes) {
    syr::Object o = rect(4, 4, 10, 10);
    o.color[0] = 0.0f;
    syr::AppearanceKey bright;
    bright.frame = 4;
    bright.has_color = true;
    bright.color[0] = 1.0f;
    syr::AppearanceKey noisy;
    noisy.frame = 2;
    noisy.has_noise = true;
    noisy.noise = 0.125f;
    noisy.has_edge_smooth = true;
    noisy.edge_smooth = 0.5f;
    syr::AppearanceKey calm = noisy;
    calm.frame = 6;
    calm.noise = 0.0f;
    calm.has_edge_smooth = false;
    o.keyframes = {noisy, bright, calm};
    syr::Scenario s = plain(32, 24, 9, {o});
    syr::validate_scenario(s);
    syr::Sequence sequence(s);
    // Y at frames 1..9: 0, 1/4, 1/2, 3/4, 1, then held; noise up to frame
    // 3, down again by 7; edge softness up to frame 3 and held.
    const int expected_y[] = {0, 64, 128, 191, 255, 255, 255, 255, 255};
    const float expected_noise[] = {0.0f, 0.0625f, 0.125f, 0.09375f, 0.0625f, 0.03125f, 0.0f, 0.0f, 0.0f};
    const float expected_edge[] = {0.0f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int32_t f = 0; f < s.frames; ++f) {
        const syr::Appearance a = syr::appearance_at(s.objects[0], f);
        EXPECT_EQ(a.noise, expected_noise[f]) << "frame " << f + 1;
        EXPECT_EQ(a.edge_smooth, expected_edge[f]) << "frame " << f + 1;
        EXPECT_EQ(sequence.objects().drawn(0).get_noise(), expected_noise[f]);
        EXPECT_EQ(sequence.objects().drawn(0).get_edge_smooth(), expected_edge[f]);
        sequence.step();
    }
    // The colour as painted, without noise or softness.
    syr::Scenario still = s;
    still.objects[0].keyframes = {bright};
    syr::Sequence plain_run(still);
    for (int32_t f = 0; f < still.frames; ++f) {
        const sy::image frame = plain_run.render();
        int32_t stride = 0;
        const uint8_t *y = frame.read_pixels_c(0, stride);
        EXPECT_EQ(y[8 * stride + 8], expected_y[f]) << "frame " << f + 1;
        plain_run.step();
    }
    // A keyframe at frame 1 takes the place of the object's own value.
    syr::AppearanceKey first = bright;
    first.frame = 0;
    first.color[0] = 0.5f;
    still.objects[0].keyframes = {first, bright};
    EXPECT_EQ(syr::appearance_at(still.objects[0], 0).color[0], 0.5f);
    EXPECT_EQ(syr::appearance_at(still.objects[0], 2).color[0], 0.75f);
}

// gt/camera.txt: a row per frame, written only for a scenario with a
// camera.
TEST(Camera, CameraTxtHoldsTheOffsetAndGainOfEveryFrame) {
    const fs::path work = fs::absolute("scratch_camera");
    const auto run = [&](const syr::Scenario &s) {
        fs::remove_all(work);
        fs::create_directories(work);
        syr::OutputSettings settings;
        settings.overlay = false;
        settings.y4m = false;
        auto outputs = syr::make_outputs(s, settings, work.string(), {});
        syr::Sequence sequence(s);
        for (int32_t f = 0; f < s.frames; ++f) {
            syr::OutputFrame frame;
            frame.number = f + 1;
            frame.frame = sequence.render();
            frame.truth = syr::frame_truth(sequence);
            frame.made.resize(outputs.size());
            for (size_t k = 0; k < outputs.size(); ++k) {
                outputs[k]->prepare(frame, frame.made[k]);
                outputs[k]->commit(frame, frame.made[k]);
            }
            sequence.step();
        }
        std::vector<std::string> names;
        for (const auto &output : outputs) {
            output->finish();
            names.push_back(output->file().second);
        }
        return names;
    };
    syr::Scenario s = plain(32, 24, 5, {rect(3, 3, 5, 5)});
    EXPECT_EQ(run(s), (std::vector<std::string>{"img1/%06d.png", "gt/gt.txt"}));
    EXPECT_FALSE(fs::exists(work / "gt/camera.txt"));

    syr::Camera c = pan({{0, 0, 0}, {6, -3, 3}});
    c.gain = {{1, 1.0f}, {4, 0.6f}};
    s.camera = c;
    EXPECT_EQ(run(s), (std::vector<std::string>{"img1/%06d.png", "gt/gt.txt", "gt/camera.txt"}));
    std::ifstream in(work / "gt/camera.txt");
    std::stringstream text;
    text << in.rdbuf();
    // 0.6 is 39322 / 65536 as applied; frame 4 is two thirds of the way.
    EXPECT_EQ(text.str(), "1,0,0,1.000000\n2,2,-1,1.000000\n3,4,-2,0.866669\n4,6,-3,0.733337\n5,6,-3,0.600006\n");
    fs::remove_all(work);
}

// The fields' refusals name the field; a scenario written back reads the
// same.
TEST(Camera, FieldsAreCheckedAndWrittenBack) {
    const auto refusal = [](const std::string &members) {
        try {
            syr::validate_scenario(syr::parse_scenario(
                R"({"size": [64, 48], "frames": 10, "objects": [{"shape": "rect", "position": [1, 1], "size": [4, 4])" +
                    members,
                "t.json"));
        } catch (const syr::InputError &e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    // A JSON list of n entries, entry(k) the k-th (from 1).
    const auto list = [](int n, const std::function<std::string(int)> &entry) {
        std::string text = "[";
        for (int k = 1; k <= n; ++k) {
            text += (k > 1 ? ", " : "") + entry(k);
        }
        return text + "]";
    };
    const auto looks = [&](int n) {
        return ", \"keyframes\": " +
               list(n, [](int k) { return R"({"frame": )" + std::to_string(k) + R"(, "noise": 0})"; }) + "}]}";
    };
    const auto camera = [&](const char *field, int n, const std::function<std::string(int)> &entry) {
        return std::string(R"(}], "camera": {")") + field + "\": " + list(n, entry) + "}}";
    };
    const auto waypoint = [](int k) { return "[0, 0, " + std::to_string(k) + "]"; };
    const auto gain = [](int k) { return "[" + std::to_string(k) + ", 1]"; };
    struct Case {
        std::string members;
        std::string message;
    };
    const std::vector<Case> cases = {
        {R"(}], "camera": 3})", "scenario 't.json': camera: must be an object"},
        {R"(}], "camera": {"pan": []}})", "scenario 't.json': camera.pan: unknown field"},
        {R"(}], "camera": {"path": [[1, 2]]}})",
         "scenario 't.json': camera.path: must be a list of [dx, dy, frame] waypoints"},
        {R"(}], "camera": {"path": [[0, 0, 5], [1, 1, 5]]}})",
         "camera.path: frames must increase from one entry to the next (a pause is two places at one spot)"},
        {R"(}], "camera": {"gain": [[1, 9]]}})", "camera.gain: each gain must lie in 0..8"},
        {R"(}], "camera": {"shake": [-1, 0]}})", "camera.shake: must lie in 0..1000"},
        {R"(}], "camera": {"shake_seed": -1}})",
         "scenario 't.json': camera.shake_seed: must be a whole number in 0..4294967295"},
        {R"(}], "camera": {"path": [[0, 0, 1], [8150, 0, 10]]}})",
         "camera: the image and the camera's travel (pan and shake) span 8214x48 pixels, at most 8192 are allowed on "
         "each axis"},
        {R"(, "keyframes": [{"color": [1, 1, 1]}]}]})", "scenario 't.json': objects[0].keyframes[0].frame: missing"},
        {R"(, "keyframes": [{"frame": 3}]}]})",
         "scenario 't.json': objects[0].keyframes[0]: names none of color, noise, edge_smooth"},
        {R"(, "keyframes": [{"frame": 3, "color": [1, 2, 1]}]}]})", "objects[0].keyframes[0].color: must lie in 0..1"},
        {R"(, "keyframes": [{"frame": 3, "noise": 0.1}, {"frame": 2, "noise": 0}]}]})",
         "objects[0].keyframes[1].frame: frames must increase from one keyframe to the next"},
        // Every list has the same cap, told as a count.
        {looks(10000), "accepted"},
        {looks(10001), "objects[0].keyframes: at most 10000 keyframes are allowed, this one has 10001"},
        {camera("path", 10001, waypoint), "camera.path: at most 10000 waypoints are allowed, this one has 10001"},
        {camera("gain", 10001, gain), "camera.gain: at most 10000 keyframes are allowed, this one has 10001"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(refusal(k.members), k.message) << k.members;
    }
    syr::DatasetRanges r = syr::dataset_defaults(64, 48);
    EXPECT_THROW(syr::read_ranges(R"({"camera_gain": [1, 1, 1]})", r), syr::InputError);
    syr::read_ranges(R"({"camera_gain": [0, 9]})", r);
    try {
        syr::validate_ranges(r);
        ADD_FAILURE() << "accepted";
    } catch (const syr::InputError &e) {
        EXPECT_STREQ(e.what(), "dataset.camera_gain: must lie in 0..8");
    }

    const std::string text = R"({"size": [64, 48], "frames": 10, "objects": [{"shape": "rect", "position": [1, 1],
        "size": [4, 4], "keyframes": [{"frame": 4, "color": [0.1, 0.2, 0.3]}, {"frame": 6, "edge_smooth": 0.7}]}],
        "camera": {"path": [[0, 0, 1], [5, 5, 9]], "shake": [1, 2], "shake_seed": 4000000000, "gain": [[3, 0.9]]}})";
    const syr::Scenario s = syr::parse_scenario(text, "t.json");
    EXPECT_EQ(syr::scenario_json(syr::parse_scenario(syr::scenario_json(s), "back.json")), syr::scenario_json(s));
    ASSERT_TRUE(s.camera.has_value());
    EXPECT_EQ(s.camera->shake_seed, 4000000000u);
    EXPECT_EQ(syr::scenario_json(s).find("keyframes\":[{\"frame\":4,\"color\":[0.1,0.2,0.3]},{\"frame\":6,"
                                         "\"edge_smooth\":0.7}]") != std::string::npos,
              true);
}

// Look-alikes and a camera from the dataset ranges, drawn from a stream of
// their own: the scenes of the defaults stay as they were.
TEST(Camera, DatasetRangesDrawLookAlikesAndACamera) {
    syr::Scenario base;
    base.width = 160;
    base.height = 120;
    base.frames = 20;
    const syr::DatasetRanges defaults = syr::dataset_defaults(160, 120);
    syr::DatasetRanges r = defaults;
    r.objects = {5, 5};
    r.lookalikes = {3, 3};
    r.camera_pan = {-20, 20};
    r.camera_shake = {1, 1};
    r.luma_drift = {-0.2, 0.2};
    syr::DatasetRanges same_objects = defaults;
    same_objects.objects = {5, 5};
    const syr::Scenario drawn = syr::draw_scenario(base, r, 77);
    const syr::Scenario before = syr::draw_scenario(base, same_objects, 77);
    EXPECT_FALSE(before.camera.has_value());
    ASSERT_TRUE(drawn.camera.has_value());
    EXPECT_EQ(drawn.camera->shake_x, 1);
    ASSERT_EQ(drawn.camera->path.size(), 2u);
    EXPECT_EQ(drawn.camera->path[1].frame, 19);
    ASSERT_EQ(drawn.objects.size(), 5u);
    for (size_t k = 0; k < drawn.objects.size(); ++k) {
        const syr::Object &o = drawn.objects[k];
        const syr::Object &model = k < 3 ? drawn.objects[0] : before.objects[k];
        EXPECT_EQ(o.shape, model.shape) << k;
        EXPECT_EQ(o.width, model.width) << k;
        EXPECT_EQ(o.radius, model.radius) << k;
        EXPECT_EQ(o.scale_rate, model.scale_rate) << k;
        EXPECT_EQ(std::vector<float>(o.color, o.color + 3), std::vector<float>(model.color, model.color + 3)) << k;
        // Motion is each object's own, as drawn before.
        EXPECT_EQ(std::get<syr::SpeedMotion>(o.motion).speed_x,
                  std::get<syr::SpeedMotion>(before.objects[k].motion).speed_x)
            << k;
        ASSERT_EQ(o.keyframes.size(), 1u);
        EXPECT_EQ(o.keyframes[0].frame, 19);
        if (k < 3) {
            EXPECT_EQ(o.keyframes[0].color[0], drawn.objects[0].keyframes[0].color[0]) << k;
        }
    }
    syr::validate_scenario(drawn);
    EXPECT_EQ(syr::scenario_json(before), syr::scenario_json(syr::draw_scenario(base, same_objects, 77)));
    // The random scenario's camera draws nothing from random().
    srandom(5);
    const syr::Scenario without = syr::random_scenario(160, 120, 20, 4);
    const long next = random();
    srandom(5);
    syr::Scenario with_camera = syr::random_scenario(160, 120, 20, 4);
    syr::add_random_camera(with_camera, 5);
    EXPECT_EQ(random(), next);
    ASSERT_TRUE(with_camera.camera.has_value());
    with_camera.camera.reset();
    EXPECT_EQ(syr::scenario_json(with_camera), syr::scenario_json(without));
}

// The random scenario's camera keeps to what the background's canvas may
// be: at wide or tall frames its pan and shake shrink, as a difficulty
// level's do, and the gain still changes; elsewhere it is drawn as always.
TEST(Camera, RandomCameraFitsWideAndTallFrames) {
    const auto with_camera = [](int32_t width, int32_t height, int32_t frames, uint32_t seed) {
        srandom(seed);
        syr::Scenario s = syr::random_scenario(width, height, frames, 3);
        syr::add_random_camera(s, seed);
        return s;
    };
    // sy-render --objects 3 --camera --size 640x480 --frames 5 --seed 5
    const syr::Scenario common = with_camera(640, 480, 5, 5);
    EXPECT_EQ(syr::camera_line(5, syr::camera_at(common, 4)), "5,-108,-76,0.839127\n");
    for (const auto &[width, height] : {std::pair{8192, 480}, std::pair{8190, 100}, std::pair{16, 8192}}) {
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            const syr::Scenario s = with_camera(width, height, 2, seed);
            EXPECT_NO_THROW(syr::validate_scenario(s)) << width << "x" << height << " seed " << seed;
            ASSERT_TRUE(s.camera.has_value());
            EXPECT_NE(s.camera->gain.front().gain, s.camera->gain.back().gain);
        }
    }
}

// One checksum over a scripted camera scene (a pan with a pause, shake,
// gain keyframes, looks over time, noise and texture): every frame's
// bytes, ground truth and camera row, the same natively and under
// qemu-aarch64.
TEST(Camera, ScriptedCameraSceneHasTheSameBytesOnEveryArchitecture) {
    const syr::Scenario s = syr::parse_scenario(R"({"size": [96, 64], "frames": 16, "format": "yc",
        "background": {"color": [0.4, 0.45, 0.55], "noise": 0.03, "tile": 10, "contrast": 0.15},
        "objects": [
          {"shape": "rect", "position": [10, 12], "size": [20, 14], "color": [0.8, 0.3, 0.6], "noise": 0.04,
           "edge_smooth": 0.3, "speed": [3, 1],
           "keyframes": [{"frame": 8, "color": [0.3, 0.6, 0.4], "edge_smooth": 0.9}, {"frame": 14, "noise": 0.1}]},
          {"shape": "circle", "position": [60, 30], "radius": 12, "color": [0.7, 0.7, 0.3], "noise": 0.02,
           "edge_smooth": 0.6, "speed": [-2, -1], "scale_rate": 0.02, "scale_period": 10},
          {"shape": "polygon", "position": [30, 40], "vertices": [[0, 0], [24, 4], [10, 20]], "speed": [1, -2]}],
        "camera": {"path": [[0, 0, 1], [14, -6, 6], [14, -6, 9], [-5, 8, 16]], "shake": [2, 1], "shake_seed": 11,
                   "gain": [[1, 1.0], [8, 0.7], [16, 1.25]]}})",
                                                "scripted.json");
    syr::validate_scenario(s);
    srandom(21);
    syr::Sequence sequence(s);
    uint64_t hash = 14695981039346656037ULL; // FNV-1a
    const auto add = [&](const std::string &bytes) {
        for (const char c : bytes) {
            hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
        }
    };
    for (int32_t f = 0; f < s.frames; ++f) {
        sequence.turn_at_borders();
        const sy::image frame = sequence.render();
        for (int32_t p = 0; p < 3; ++p) {
            add(plane_bytes(frame, p));
        }
        for (const syr::Truth &t : syr::frame_truth(sequence)) {
            add(syr::mot_line(f + 1, t) + std::to_string(t.motion_x) + "," + std::to_string(t.motion_y));
        }
        add(syr::camera_line(f + 1, sequence.objects().camera()));
        sequence.step();
    }
    EXPECT_RECORDED(hash, 0xd28e6ab6aabbeae3ull);
}

} // namespace
