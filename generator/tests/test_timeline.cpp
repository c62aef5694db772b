// Lifetimes, borders, paths, speed changes and depth: scripted scenes whose
// ground truth is checked against the frames' painted pixels, their motion
// lines against where the objects really go, one recorded checksum, and the
// scenario file's messages for these fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/frames/sequence.h"
#include "generator/scene/motion.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include "generator/truth/ground_truth.h"
#include "recorded.h"
#include "sypolygon.hpp"

namespace {

// 64x48 luma on black, no texture; each object of a scene below has a flat
// luma of its own (0.2, 0.4, ...: samples 51, 102, ...), so the frame shows
// which object is on top of each pixel.
std::string scene_text(int32_t frames, const std::string &objects) {
    return R"({"size": [64, 48], "format": "luma", "frames": )" + std::to_string(frames) +
           R"(, "background": {"color": [0, 0.5, 0.5], "noise": 0, "tile": 0}, "objects": [)" + objects + "]}";
}

struct Box {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    int64_t count = 0;
    void add(int32_t x, int32_t y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        ++count;
    }
};

// The pixels of a frame that read `sample` (all but the black background
// when sample is -1).
Box pixels_of(const sy::image &frame, int sample) {
    Box b;
    int32_t stride = 0;
    const uint8_t *p = frame.read_pixels_c(0, stride);
    for (int32_t y = 0; y < frame.get_height(); ++y) {
        for (int32_t x = 0; x < frame.get_width(); ++x) {
            const int v = p[static_cast<std::ptrdiff_t>(y) * stride + x];
            if (sample < 0 ? v != 0 : v == sample) {
                b.add(x, y);
            }
        }
    }
    return b;
}

// What one run gave: per frame (1-based) and id, the truth row.
using Rows = std::map<int32_t, std::map<int32_t, syr::Truth>>;

// The frames of an id's rows as "1-6,9,11-20".
std::string frames_of(const Rows &rows, int32_t id) {
    std::vector<int32_t> f;
    for (const auto &[frame, ids] : rows) {
        if (ids.count(id) != 0) {
            f.push_back(frame);
        }
    }
    std::string out;
    for (size_t i = 0; i < f.size();) {
        size_t j = i;
        while (j + 1 < f.size() && f[j + 1] == f[j] + 1) {
            ++j;
        }
        out += (out.empty() ? "" : ",") + std::to_string(f[i]) + (j > i ? "-" + std::to_string(f[j]) : "");
        i = j + 1;
    }
    return out;
}

// Renders the scene, checks every frame's truth against its pixels and the
// motion lines against the later frames, and hands back the rows.
Rows run_and_check(const syr::Scenario &s) {
    const size_t n = s.objects.size();
    // Each object alone, the others kept in their places (a random walk's
    // stream follows its place) but never there: its own pixels.
    std::vector<std::unique_ptr<syr::Sequence>> alone;
    for (size_t k = 0; k < n; ++k) {
        syr::Scenario one = s;
        for (size_t j = 0; j < n; ++j) {
            if (j != k) {
                one.objects[j].timeline.appear = syr::max_frames - 1;
            }
        }
        alone.push_back(std::make_unique<syr::Sequence>(one));
    }
    syr::Sequence sequence(s);
    std::vector<syr::FrameObjects> snapshots;
    Rows rows;
    for (int32_t f = 0; f < s.frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        sequence.turn_at_borders();
        const sy::image frame = sequence.render();
        std::map<int32_t, syr::Truth> &here = rows[f + 1];
        for (const syr::Truth &t : syr::frame_truth(sequence)) {
            here[t.id] = t;
        }
        for (size_t k = 0; k < n; ++k) {
            SCOPED_TRACE("object " + std::to_string(k + 1));
            alone[k]->turn_at_borders();
            const Box own = pixels_of(alone[k]->render(), -1);
            const auto row = here.find(static_cast<int32_t>(k + 1));
            // A row exactly where the object has pixels on the image.
            EXPECT_EQ(row != here.end(), own.count > 0);
            if (own.count == 0 || row == here.end()) {
                continue;
            }
            const syr::Truth &t = row->second;
            EXPECT_EQ(t.left, own.x0);
            EXPECT_EQ(t.top, own.y0);
            EXPECT_EQ(t.width, own.x1 - own.x0 + 1);
            EXPECT_EQ(t.height, own.y1 - own.y0 + 1);
            // What shows of it is what the frame shows in its luma.
            const auto sample = static_cast<int>(std::lround(s.objects[k].color[0] * 255.0f));
            EXPECT_EQ(t.visible_pixels, pixels_of(frame, sample).count);
        }
        snapshots.push_back(sequence.snapshot());
        sequence.step();
        for (size_t k = 0; k < n; ++k) {
            alone[k]->step();
        }
    }
    // The motion line: where the corner is motion_steps frames on, for the
    // objects that show at both ends and do not wrap (a wrap's line goes on
    // the way the object goes).
    for (int32_t f = 0; f + syr::motion_steps < s.frames; ++f) {
        const syr::FrameObjects &now = snapshots[static_cast<size_t>(f)];
        const syr::FrameObjects &later = snapshots[static_cast<size_t>(f) + syr::motion_steps];
        for (size_t k = 0; k < n; ++k) {
            const auto *speed = std::get_if<syr::SpeedMotion>(&s.objects[k].motion);
            if (!now.shown(k) || !later.shown(k) || (speed != nullptr && speed->border == syr::Border::wrap)) {
                continue;
            }
            int32_t dx = 0, dy = 0;
            now.motion_ahead(k, syr::motion_steps, dx, dy);
            int16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            now.drawn(k).get_topleft(x0, y0);
            later.drawn(k).get_topleft(x1, y1);
            EXPECT_EQ(dx, x1 - x0) << "frame " << f + 1 << ", object " << k + 1;
            EXPECT_EQ(dy, y1 - y0) << "frame " << f + 1 << ", object " << k + 1;
        }
    }
    return rows;
}

const syr::Truth &row(const Rows &rows, int32_t frame, int32_t id) {
    static const syr::Truth none;
    const auto f = rows.find(frame);
    if (f == rows.end() || f->second.count(id) == 0) {
        ADD_FAILURE() << "no row for id " << id << " in frame " << frame;
        return none;
    }
    return f->second.at(id);
}

// One table of scripted scenes: each with the frames in which each object
// has rows, and what else it must show.
TEST(Timeline, TruthFollowsThePaintedPixels) {
    struct Case {
        const char *name;
        int32_t frames;
        std::string objects;
        std::vector<std::string> rows; // per id, from 1
        std::function<void(const Rows &)> more;
    };
    const std::vector<Case> cases = {
        {"exit through the right border",
         20,
         R"({"shape": "rect", "position": [40, 5], "size": [10, 8], "speed": [4, 0], "border": "exit",
             "color": [0.2, 0.5, 0.5]},
            {"shape": "rect", "position": [40, 25], "size": [10, 8], "speed": [4, 0], "color": [0.4, 0.5, 0.5]})",
         {"1-6", "1-20"},
         nullptr},
        {"wrap: out on the right, in on the left, one frame apart",
         24,
         R"({"shape": "rect", "position": [50, 20], "size": [10, 8], "speed": [5, 0], "border": "wrap",
             "color": [0.2, 0.5, 0.5]},
            {"shape": "circle", "position": [20, -14], "radius": 5, "speed": [0, -3], "border": "wrap",
             "color": [0.4, 0.5, 0.5], "appear": 2})",
         {"1-3,5-18,20-24", "2-20,22-24"},
         [](const Rows &r) {
             // The motion line goes on the way they move, across the wrap.
             for (const auto &[frame, ids] : r) {
                 for (const auto &[id, t] : ids) {
                     EXPECT_EQ(t.motion_x, id == 1 ? 50 : 0) << frame;
                     EXPECT_EQ(t.motion_y, id == 1 ? 0 : -30) << frame;
                 }
             }
             // Out of the top when it appears: it comes in at the bottom.
             EXPECT_EQ(row(r, 2, 2).top + row(r, 2, 2).height, 48);
             // In again at the left edge, moving on at its speed.
             EXPECT_EQ(row(r, 5, 1).left, 0);
             EXPECT_EQ(row(r, 6, 1).left, 1);
             EXPECT_EQ(row(r, 7, 1).left, 6);
         }},
        {"entering from outside, late and for a while",
         30,
         R"({"shape": "rect", "position": [-30, 10], "size": [12, 12], "speed": [3, 0], "border": "exit",
             "appear": 5, "disappear": 21, "color": [0.2, 0.5, 0.5]},
            {"shape": "rect", "position": [20, 30], "size": [6, 6], "appear": 3, "disappear": 8,
             "color": [0.4, 0.5, 0.5]},
            {"shape": "rect", "position": [30, 30], "size": [6, 6], "appear": 12, "disappear": 14,
             "color": [0.6, 0.5, 0.5]})",
         {"12-20", "3-7", "12-13"},
         [](const Rows &r) { EXPECT_EQ(row(r, 12, 1).left, 0); }},
        {"a path with a pause",
         24,
         R"({"shape": "rect", "path": [[0, 30, 1], [20, 30, 6], [20, 30, 12], [40, 34, 20]], "size": [8, 8],
             "color": [0.2, 0.5, 0.5]},
            {"shape": "rect", "path": [[60, 2, 3], [-20, 2, 13]], "size": [8, 8], "color": [0.4, 0.5, 0.5]})",
         {"1-24", "1-11"},
         [](const Rows &r) {
             // x = x0 + floor((x1 - x0) (f - f0) / (f1 - f0)); the corner is
             // one column left of the first painted one.
             EXPECT_EQ(row(r, 3, 1).left, 1 + 8);
             for (int32_t f = 6; f <= 12; ++f) {
                 EXPECT_EQ(row(r, f, 1).left, 1 + 20);
                 EXPECT_EQ(row(r, f, 1).top, 1 + 30);
             }
             EXPECT_EQ(row(r, 13, 1).left, 1 + 22);
             EXPECT_EQ(row(r, 24, 1).left, 1 + 40);
             EXPECT_EQ(row(r, 2, 2).left, 1 + 60);
             EXPECT_EQ(row(r, 4, 2).left, 1 + 52);
             EXPECT_EQ(row(r, 6, 2).left, 1 + 36);
             EXPECT_EQ(row(r, 11, 2).left, 0); // corner at -4 by then
         }},
        {"an orbit, anticlockwise from the right of its centre",
         20,
         R"({"shape": "rect", "orbit": {"center": [28, 20], "radius": 12, "period": 16}, "size": [8, 8],
             "color": [0.2, 0.5, 0.5]},
            {"shape": "rect", "orbit": {"center": [28, 20], "radius": 12, "period": 16, "phase": 8}, "size": [8, 8],
             "color": [0.4, 0.5, 0.5], "depth": 1})",
         {"1-20", "1-20"},
         [](const Rows &r) {
             // The quarter turns are exact; frame 3 is 45 degrees on, where
             // 12 x 0.7059 (the approximation's sine) is floored to 8.
             const std::vector<std::array<int32_t, 3>> corners = {{1, 40, 20}, {3, 36, 12},  {5, 28, 8},
                                                                  {9, 16, 20}, {13, 28, 32}, {17, 40, 20}};
             for (const auto &[frame, x, y] : corners) {
                 EXPECT_EQ(row(r, frame, 1).left, x + 1) << frame;
                 EXPECT_EQ(row(r, frame, 1).top, y + 1) << frame;
             }
             // Half a turn ahead.
             EXPECT_EQ(row(r, 1, 2).left, 16 + 1);
             EXPECT_EQ(row(r, 9, 2).left, 40 + 1);
         }},
        {"depth: A behind B, later in front",
         24,
         R"({"shape": "circle", "position": [6, 10], "radius": 8, "speed": [1, 0], "depth": [[1, 1], [15, -1]],
             "color": [0.2, 0.5, 0.5]},
            {"shape": "rect", "position": [18, 8], "size": [12, 20], "color": [0.4, 0.5, 0.5]},
            {"shape": "rect", "position": [40, 8], "size": [12, 20], "depth": 0, "color": [0.6, 0.5, 0.5]},
            {"shape": "rect", "position": [44, 12], "size": [12, 20], "color": [0.8, 0.5, 0.5]})",
         {"1-24", "1-24", "1-24", "1-24"},
         [](const Rows &r) {
             EXPECT_LT(row(r, 14, 1).visibility(), 1.0);
             EXPECT_EQ(row(r, 14, 2).visibility(), 1.0);
             EXPECT_EQ(row(r, 15, 1).visibility(), 1.0);
             EXPECT_LT(row(r, 15, 2).visibility(), 1.0);
             // Equal depths keep the file's order: 4 over 3.
             EXPECT_LT(row(r, 1, 3).visibility(), 1.0);
             EXPECT_EQ(row(r, 1, 4).visibility(), 1.0);
         }},
        {"acceleration and a random walk under bounce, a growing wrap",
         40,
         R"({"shape": "rect", "position": [2, 2], "size": [6, 6], "speed": [0, 1], "accel": {"by": [1, 0], "every": 4},
             "color": [0.2, 0.5, 0.5]},
            {"shape": "circle", "position": [30, 20], "radius": 4, "speed": [2, -1],
             "random_walk": {"every": 3, "jitter": 2, "max_speed": 4, "seed": 9}, "color": [0.4, 0.5, 0.5]},
            {"shape": "rect", "position": [30, 30], "size": [6, 4], "speed": [-4, 0], "border": "wrap",
             "scale_rate": 0.05, "scale_period": 20, "color": [0.6, 0.5, 0.5]})",
         {},
         [](const Rows &r) {
             // The acceleration: one more pixel a frame every four frames,
             // from the step after frame 5 (the fifth of its life) on.
             EXPECT_EQ(row(r, 5, 1).left - row(r, 4, 1).left, 0);
             EXPECT_EQ(row(r, 6, 1).left - row(r, 5, 1).left, 1);
             EXPECT_EQ(row(r, 10, 1).left - row(r, 9, 1).left, 2);
             EXPECT_EQ(row(r, 14, 1).left - row(r, 13, 1).left, 3);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const syr::Scenario s = syr::parse_scenario(scene_text(k.frames, k.objects), "t.json");
        ASSERT_NO_THROW(syr::validate_scenario(s));
        const Rows rows = run_and_check(s);
        for (size_t id = 1; id <= k.rows.size(); ++id) {
            EXPECT_EQ(frames_of(rows, static_cast<int32_t>(id)), k.rows[id - 1]) << "id " << id;
        }
        if (k.more) {
            k.more(rows);
        }
    }
}

// A noisy, textured scene with every timeline field: frames and truth give
// the same checksum natively and under qemu-aarch64.
TEST(Timeline, ScriptedSceneHasTheSameBytesOnEveryArchitecture) {
    const std::string text = R"({"size": [96, 64], "frames": 40, "objects": [
        {"shape": "rect", "position": [-20, 10], "size": [16, 12], "speed": [3, 1], "border": "exit",
         "color": [0.8, 0.3, 0.6], "noise": 0.04, "edge_smooth": 0.3, "appear": 4},
        {"shape": "circle", "position": [70, 30], "radius": 9, "speed": [4, -2], "border": "wrap",
         "color": [0.6, 0.7, 0.3], "noise": 0.03, "edge_smooth": 0.8, "disappear": 35},
        {"shape": "polygon", "path": [[0, 40, 1], [40, 20, 12], [40, 20, 20], [80, 50, 36]],
         "vertices": [[0, 0], [30, 20], [30, 0], [0, 20]], "color": [0.9, 0.45, 0.55], "depth": [[1, 2], [18, -2]]},
        {"shape": "rect", "position": [30, 20], "size": [20, 20], "speed": [1, 1], "color": [0.3, 0.6, 0.4],
         "accel": {"by": [1, -1], "every": 7}, "random_walk": {"every": 5, "jitter": 2, "max_speed": 5, "seed": 4},
         "scale_rate": 0.02, "scale_period": 16}]})";
    const syr::Scenario s = syr::parse_scenario(text, "t.json");
    syr::validate_scenario(s);
    srandom(21);
    syr::Sequence sequence(s);
    uint64_t hash = 14695981039346656037ULL; // FNV-1a
    const auto eat = [&](const char *bytes, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash = (hash ^ static_cast<uint8_t>(bytes[i])) * 1099511628211ULL;
        }
    };
    size_t rows = 0;
    for (int32_t f = 0; f < s.frames; ++f) {
        sequence.turn_at_borders();
        const sy::image frame = sequence.render();
        for (int32_t p = 0; p < 3; ++p) {
            int32_t stride = 0;
            const uint8_t *samples = frame.read_pixels_c(p, stride);
            for (int32_t y = 0; y < frame.get_height(); ++y) {
                eat(reinterpret_cast<const char *>(samples) + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<size_t>(frame.get_width()));
            }
        }
        for (const syr::Truth &t : syr::frame_truth(sequence)) {
            char motion[64];
            std::snprintf(motion, sizeof motion, "%d,%d;", t.motion_x, t.motion_y);
            const std::string line = syr::mot_line(f + 1, t) + motion;
            eat(line.data(), line.size());
            ++rows;
        }
        sequence.step();
    }
    EXPECT_GT(rows, 80u);
    SCOPED_TRACE(std::to_string(rows) + " rows");
    EXPECT_RECORDED(hash, 0x071570bfc7522616ull);
}

// The fields' messages: one line naming the field; and what is read is
// written back the same.
TEST(Timeline, FieldsAreCheckedAndWrittenBack) {
    const auto refusal = [](const std::string &object) -> std::string {
        try {
            const syr::Scenario s = syr::parse_scenario(scene_text(20, object), "t.json");
            syr::validate_scenario(s);
        } catch (const syr::InputError &e) {
            // The reader names the file; the checks, run on any scenario, do not.
            const std::string what = e.what();
            const std::string file = "scenario 't.json': ";
            return what.rfind(file, 0) == 0 ? what.substr(file.size()) : what;
        }
        return "accepted";
    };
    const std::string rect = R"("shape": "rect", "size": [4, 4], )";
    const std::string at = "objects[0].";
    // A JSON list of n rows, row(k) the k-th (from 1).
    const auto rows = [](int n, const std::function<std::string(int)> &row) {
        std::string text = "[";
        for (int k = 1; k <= n; ++k) {
            text += (k > 1 ? ", " : "") + row(k);
        }
        return text + "]";
    };
    struct Case {
        std::string fields;
        std::string message;
    };
    const std::vector<Case> cases = {
        {R"("position": [0, 0], "border": "stop")", at + R"(border: must be "bounce", "exit" or "wrap")"},
        {R"("position": [0, 0], "appear": 0)", at + "appear: must lie in 1..100000"},
        {R"("position": [0, 0], "appear": 5, "disappear": 5)", at + "disappear: must lie in 6..100001"},
        {R"("path": [[0, 0, 5], [9, 9, 5]])",
         at + "path: frames must increase from one entry to the next (a pause is two places at one spot)"},
        {R"("path": [[0, 0]])", at + "path: must be a list of [x, y, frame] waypoints"},
        {R"("path": [[0, 0, 1]], "speed": [1, 0])",
         at + "speed: does not apply to an object with a path (its waypoints place it)"},
        {R"("orbit": {"center": [9, 9], "radius": 3, "period": 8}, "position": [1, 0])",
         at + "position: does not apply to an object on an orbit (its centre places it)"},
        {R"("orbit": {"center": [9, 9], "radius": 3})", at + "orbit.period: missing"},
        {R"("orbit": {"center": [9, 9], "radius": 3, "period": 8, "phase": 8})", at + "orbit.phase: must lie in 0..7"},
        {R"("position": [0, 0], "accel": {"by": [1, 0]})", at + R"(accel: needs both "by" and "every")"},
        {R"("position": [0, 0], "accel": {"by": [1, 0], "every": 0})", at + "accel.every: must lie in 1..100000"},
        {R"("position": [0, 0], "random_walk": {"every": 2, "jitter": 1})", at + "random_walk.max_speed: missing"},
        {R"("position": [0, 0], "random_walk": {"every": 2, "jitter": 1, "max_speed": 3, "seed": -1})",
         at + "random_walk.seed: must be a whole number in 0..4294967295"},
        {R"("position": [0, 0], "depth": [[3, 1], [2, 0]])",
         at + "depth: frames must increase from one entry to the next (a pause is two places at one spot)"},
        {R"("position": [0, 0], "depth": "front")",
         at + "depth: must be a whole number or a list of [frame, depth] keyframes"},
        // The numbers of an entry, and the count of entries, each in words
        // of its own; a path places the object, which has no position.
        {R"("path": [[20000, 0, 1]])", at + "path: a waypoint's x must lie in -16383..16383"},
        {R"("path": [[0, 0, 1], [0, -16384, 2]])", at + "path: a waypoint's y must lie in -16383..16383"},
        {R"("position": [0, 0], "depth": [[1, 0], [2, 1000001]])", at + "depth: a depth must lie in -1000000..1000000"},
        {R"("path": )" + rows(10001, [](int k) { return "[0, 0, " + std::to_string(k) + "]"; }),
         at + "path: at most 10000 waypoints are allowed, this one has 10001"},
        {R"("position": [0, 0], "depth": )" + rows(10001, [](int k) { return "[" + std::to_string(k) + ", 6]"; }),
         at + "depth: at most 10000 keyframes are allowed, this one has 10001"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(refusal("{" + rect + k.fields + "}"), k.message) << k.fields;
    }

    const syr::Scenario s = syr::parse_scenario(
        scene_text(20, "{" + rect + R"("position": [-9, 3], "speed": [2, 0], "appear": 3, "disappear": 9,
            "border": "wrap", "accel": {"by": [0, 1], "every": 4},
            "random_walk": {"every": 2, "jitter": 1, "max_speed": 3, "seed": 4000000000}, "depth": 5},
            {)" + rect + R"("path": [[1, 2, 3], [4, 5, 6]], "depth": [[1, 2], [7, -3]]},
            {)" + rect + R"("orbit": {"center": [20, 10], "radius": 5, "period": 9, "phase": 2}, "appear": 2})"),
        "t.json");
    const std::string written = syr::scenario_json(s);
    EXPECT_EQ(syr::scenario_json(syr::parse_scenario(written, "back.json")), written);
    EXPECT_NE(written.find(R"("appear":3,"disappear":9,"border":"wrap","accel":{"by":[0,1],"every":4},)"
                           R"("random_walk":{"every":2,"jitter":1,"max_speed":3,"seed":4000000000},"depth":[[1,5]])"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(R"("path":[[1,2,3],[4,5,6]],"depth":[[1,2],[7,-3]])"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("appear":2,"orbit":{"center":[20,10],"radius":5,"period":9,"phase":2})"),
              std::string::npos)
        << written;
    // An object without these fields is written as before.
    EXPECT_EQ(syr::scenario_json(syr::parse_scenario(scene_text(20, "{" + rect + R"("position": [0, 0]})"), "p"))
                  .find("appear"),
              std::string::npos);
}

// Default ranges draw no timeline at all (so default datasets keep their
// bytes); the --events ranges draw every kind, in scenarios that pass the
// checks.
TEST(Timeline, DatasetRangesDrawEachKind) {
    syr::Scenario base;
    base.width = 160;
    base.height = 120;
    base.frames = 90;
    for (const syr::PlannedSequence &p : syr::plan_dataset(base, syr::dataset_defaults(160, 120), "D", 20, 3)) {
        for (const syr::Object &o : p.scenario.objects) {
            EXPECT_TRUE(syr::motion::steady(o));
            EXPECT_TRUE(o.timeline.depth.empty());
        }
    }
    std::map<std::string, int> kinds;
    const std::vector<syr::PlannedSequence> plan =
        syr::plan_dataset(base, syr::events_ranges(160, 120, base.frames), "D", 20, 3);
    // Their truth follows their pixels too: each object in a flat luma of
    // its own on black.
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(plan[i].name);
        syr::Scenario s = plan[i].scenario;
        s.format = syr::Format::luma;
        s.background = syr::Background{{0.0f, 0.5f, 0.5f}, 0.0f, 0, 0.0f};
        ASSERT_LE(s.objects.size(), 12u);
        for (size_t k = 0; k < s.objects.size(); ++k) {
            s.objects[k].color[0] = static_cast<float>(20 * (k + 1)) / 255.0f;
            s.objects[k].noise = 0.0f;
            s.objects[k].edge_smooth = 0.0f;
        }
        run_and_check(s);
    }
    for (const syr::PlannedSequence &p : plan) {
        for (const syr::Object &o : p.scenario.objects) {
            const syr::Timeline &t = o.timeline;
            kinds["late"] += t.appear > 0 ? 1 : 0;
            kinds["mortal"] += t.disappear < base.frames ? 1 : 0;
            kinds["outside"] += o.x < 0 || o.x >= base.width ? 1 : 0;
            if (const auto *m = std::get_if<syr::SpeedMotion>(&o.motion)) {
                kinds["exit"] += m->border == syr::Border::exit ? 1 : 0;
                kinds["wrap"] += m->border == syr::Border::wrap ? 1 : 0;
                kinds["accel"] += m->accel ? 1 : 0;
                kinds["walk"] += m->walk ? 1 : 0;
            }
            const std::vector<syr::Waypoint> path = std::holds_alternative<syr::PathMotion>(o.motion)
                                                        ? std::get<syr::PathMotion>(o.motion).waypoints
                                                        : std::vector<syr::Waypoint>{};
            kinds["path"] += path.size() > 1 ? 1 : 0;
            for (size_t j = 1; j < path.size(); ++j) {
                kinds["pause"] += path[j].x == path[j - 1].x && path[j].y == path[j - 1].y ? 1 : 0;
            }
            for (size_t j = 1; j < t.depth.size(); ++j) {
                kinds["depth change"] += t.depth[j].depth != t.depth[j - 1].depth ? 1 : 0;
            }
        }
    }
    for (const char *kind :
         {"late", "mortal", "exit", "wrap", "outside", "accel", "walk", "path", "pause", "depth change"}) {
        EXPECT_GT(kinds[kind], 0) << kind;
    }
}

} // namespace
