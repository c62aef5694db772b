// Scenarios: the checks every scenario passes, the JSON reader and its
// messages, and the shape table that both walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "generator/datasets/dataset_json.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_file.h"
#include "generator/scene/scenario_json.h"
#include "generator/scene/shapes.h"
#include "test_objects.h"

namespace fs = std::filesystem;

namespace {

using sytest::object;
using sytest::rect;
using sytest::ring;

using sytest::bow_tie;

syr::Scenario scene(int32_t width, int32_t height, std::vector<syr::Object> objects) {
    syr::Scenario s;
    s.width = width;
    s.height = height;
    s.frames = 1;
    s.format = syr::Format::luma;
    s.objects = std::move(objects);
    return s;
}

std::string refusal(const std::string &text) {
    try {
        syr::parse_scenario(text, "t.json");
    } catch (const syr::InputError &e) {
        return e.what();
    }
    return "accepted";
}

// The names, articles and label classes are what files and label outputs
// hold: they never change once given.
TEST(Shapes, NamesAndClassesAreFixed) {
    struct Case {
        syr::Shape shape;
        const char *name;
        int32_t label_class;
    };
    for (const Case &k : {Case{syr::Shape::rect, "rect", 1}, Case{syr::Shape::circle, "circle", 2},
                          Case{syr::Shape::polygon, "polygon", 3}}) {
        EXPECT_EQ(syr::shape_name(k.shape), k.name);
        EXPECT_EQ(syr::shape_named(k.name), k.shape);
        EXPECT_EQ(syr::shape_class(k.shape), k.label_class);
        EXPECT_EQ(syr::shape_article(k.shape), "a");
    }
    EXPECT_FALSE(syr::shape_named("star").has_value());
    EXPECT_EQ(syr::shape_names(), "\"rect\", \"circle\", \"polygon\"");
}

// What every seeded random scene and dataset plan draws: the list is part
// of what a seed means.
TEST(Shapes, RandomScenesDrawTheFirstListInOrder) {
    EXPECT_EQ(syr::random_shapes_v1,
              (std::array<syr::Shape, 3>{syr::Shape::rect, syr::Shape::circle, syr::Shape::polygon}));
    srandom(3);
    const syr::Scenario s = syr::random_scenario(320, 240, 10, 7);
    for (size_t k = 0; k < s.objects.size(); ++k) {
        EXPECT_EQ(s.objects[k].shape, syr::random_shapes_v1[k % 3]) << k;
    }
}

// A scenario written back as dataset.json writes it reads back the same,
// every shape's own fields included.
TEST(Shapes, EveryShapeIsWrittenAsItIsRead) {
    syr::Object c = object(syr::Shape::circle, 40, 30);
    c.radius = 17;
    const syr::Scenario s = scene(200, 100, {rect(3, 4, 50, 20), c, ring(9, 8, bow_tie)});
    const syr::Scenario back = syr::parse_scenario(syr::scenario_json(s), "back.json");
    ASSERT_EQ(back.objects.size(), 3u);
    EXPECT_EQ(back.objects[0].shape, syr::Shape::rect);
    EXPECT_EQ(back.objects[0].width, 50);
    EXPECT_EQ(back.objects[0].height, 20);
    EXPECT_EQ(back.objects[1].shape, syr::Shape::circle);
    EXPECT_EQ(back.objects[1].radius, 17);
    EXPECT_EQ(back.objects[2].shape, syr::Shape::polygon);
    ASSERT_EQ(back.objects[2].vertices.size(), bow_tie.size());
    for (size_t k = 0; k < bow_tie.size(); ++k) {
        EXPECT_EQ(back.objects[2].vertices[k].x, bow_tie[k].x);
        EXPECT_EQ(back.objects[2].vertices[k].y, bow_tie[k].y);
    }
}

// A shape's fields are asked of it alone, the messages naming the shape.
TEST(Shapes, EachShapeTakesItsOwnFields) {
    const std::string at = "scenario 't.json': objects[0].";
    struct Case {
        const char *object;
        std::string message;
    };
    const std::vector<Case> cases = {
        {R"({"shape": "circle", "position": [0, 0], "size": [3, 3]})", at + "radius: missing for a circle"},
        {R"({"shape": "rect", "position": [0, 0], "size": [3, 3], "radius": 2})",
         at + "radius: does not apply to a rect"},
        {R"({"shape": "polygon", "position": [0, 0], "vertices": [[0, 0], [4, 0], [0, 4]], "size": [1, 1]})",
         at + "size: does not apply to a polygon"},
        {R"({"shape": "star", "position": [0, 0]})",
         at + "shape: 'star' is not one of \"rect\", \"circle\", \"polygon\""},
        {R"({"position": [0, 0]})", at + "shape: missing; one of \"rect\", \"circle\", \"polygon\""},
        {R"({"shape": "rect", "position": [0, 0], "size": [3, 3], "": 1})", at + ": unknown field"},
    };
    for (const Case &k : cases) {
        EXPECT_EQ(refusal(std::string(R"({"objects": [)") + k.object + "]}"), k.message) << k.object;
    }
}

// The built-in scenario is valid for every length and size it is offered
// at; a growing object that would leave the 16-bit coordinates is refused.
TEST(Scenario, ScenariosAreCheckedForEveryFrame) {
    for (const auto &[w, h] :
         std::vector<std::pair<int32_t, int32_t>>{{640, 480}, {16, 16}, {8192, 8192}, {8192, 16}}) {
        for (int32_t frames : {1, 2, 1901, 1902, 54321, 100000}) {
            EXPECT_NO_THROW(syr::validate_scenario(syr::builtin_scenario(w, h, frames))) << w << "x" << h << frames;
        }
    }
    struct Case {
        const char *name;
        syr::Object object;
        int32_t frames;
        const char *message; // empty: accepted
    };
    syr::Object far = rect(5000, 100, 100, 100);
    far.scale_rate = 0.1f; // 18.9 in the last frame: 1890 wide, at 5000
    syr::Object wide = rect(10, 10, 2000, 100);
    wide.scale_rate = 0.1f; // 2000 * 18 = 36000 across
    syr::Object pulsing = wide;
    pulsing.scale_period = 100; // at most 1 + 0.1 * 50 = 6: 12000 across
    syr::Object bow = ring(3, 3, bow_tie);
    // Up to 22000 across: a steady object may be, but one on a path is
    // placed only while near the origin.
    syr::Object long_steady = rect(10, 10, 2000, 10);
    long_steady.scale_rate = 0.1f;
    long_steady.scale_period = 200;
    syr::Object long_path = long_steady;
    long_path.motion = syr::PathMotion{{{10, 10, 0}}};
    const std::vector<Case> cases = {
        {"far but small enough", far, 180, ""},
        {"too wide", wide, 180, "objects[0].scale_rate: the object would grow to more than 32767 pixels across"},
        {"too far", rect(20000, 10, 1000, 10), 1, "objects[0].position: must lie in -16383..16383"},
        {"pulsing", pulsing, 100000, ""},
        {"self-crossing", bow, 10, ""},
        {"long and steady", long_steady, 200, ""},
        {"long on a path", long_path, 200,
         "objects[0].scale_rate: only an object that moves at its speed from the first frame to the last, turning at "
         "the "
         "borders, may be more than 16384 pixels across"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        syr::Scenario s = scene(640, 480, {k.object});
        s.frames = k.frames;
        if (*k.message == '\0') {
            EXPECT_NO_THROW(syr::validate_scenario(s));
        } else {
            try {
                syr::validate_scenario(s);
                ADD_FAILURE() << "accepted";
            } catch (const syr::InputError &e) {
                EXPECT_EQ(std::string(e.what()), k.message);
            }
        }
    }
    // Beyond 16 bits: from 16000, the 1000-wide box reaches past 32767 at
    // scale 16.8, in frame 159 (1-based).
    syr::Object beyond = rect(16000, 10, 1000, 10);
    beyond.scale_rate = 0.1f;
    syr::Scenario s = scene(640, 480, {beyond});
    s.frames = 159;
    try {
        syr::validate_scenario(s);
        ADD_FAILURE() << "accepted";
    } catch (const syr::InputError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "objects[0].scale_rate: the object would leave the 16-bit coordinates (-32768..32767) in some frame");
    }
    s.frames = 158;
    EXPECT_NO_THROW(syr::validate_scenario(s));
    s.fps = 0;
    EXPECT_THROW(syr::validate_scenario(s), syr::InputError);
    s.fps = 25;
    s.detections.score_low = 0.9;
    s.detections.score_high = 0.2;
    EXPECT_THROW(syr::validate_scenario(s), syr::InputError);
}

// JSON scenarios: the new fields, and messages that name the file and the
// field without the parser's words.
TEST(Scenario, JsonScenariosNameTheFileAndTheField) {
    const fs::path dir = fs::absolute("scratch_scenario");
    fs::remove_all(dir);
    fs::create_directories(dir / "a directory");
    const auto file = [&](const std::string &name, const std::string &text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    const std::string good = file("good.json", R"({"fps": 30, "objects": [
        {"shape": "polygon", "position": [3, 4], "vertices": [[0, 0], [30, 20], [30, 0], [0, 20]],
         "scale_rate": 0.01, "scale_period": 40}],
        "detections": {"miss_rate": 0.2, "jitter": 4, "score": [0.3, 0.9], "false_positives": 1.5}})");
    const syr::Scenario s = syr::load_scenario(good);
    EXPECT_EQ(s.fps, 30);
    ASSERT_EQ(s.objects.size(), 1u);
    EXPECT_EQ(s.objects[0].scale_period, 40);
    EXPECT_EQ(s.detections.miss_rate, 0.2);
    EXPECT_EQ(s.detections.jitter, 4);
    EXPECT_EQ(s.detections.score_low, 0.3);
    EXPECT_EQ(s.detections.score_high, 0.9);
    EXPECT_EQ(s.detections.false_positives, 1.5);
    EXPECT_EQ(s.detections.occluded_miss, syr::DetectionOptions{}.occluded_miss);
    EXPECT_NO_THROW(syr::validate_scenario(s));

    struct Case {
        std::string path;
        std::string message;
    };
    const std::vector<Case> cases = {
        {file("broken.json", "{\"objects\": [\n  {\"shape\": \"rect\",, }]}"), "not JSON (line 2, column 20)"},
        // The parser would stop at the NUL and never see the rest.
        {file("nul.json", std::string("{\"objects\": []}\n\0{\"size\": [1, 1]}", 33)),
         "not JSON (a NUL byte at line 2, column 1)"},
        {file("key.json", "{\"objects\": [], \"a\\nb\\u0001\\\"\": 1}"), "a\\x0ab\\x01\\\": unknown field"},
        {file("shape.json", "{\"objects\": [{\"shape\": \"r\\u001b[31m\", \"position\": [0, 0]}]}"),
         "objects[0].shape: 'r\\x1b[31m' is not one of"},
        {file("huge.json", R"({"objects": [], "background": {"noise": 1e39}})"), "background.noise: is out of range"},
        {file("det.json", R"({"objects": [], "detections": {"miss": 1}})"), "detections.miss: unknown field"},
        {(dir / "a directory").string(), "not a regular file or a pipe"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        try {
            syr::load_scenario(k.path);
            ADD_FAILURE() << "accepted";
        } catch (const syr::InputError &e) {
            const std::string what = e.what();
            EXPECT_EQ(what.find("scenario '" + k.path + "': "), 0u) << what;
            if (!k.message.empty()) {
                EXPECT_NE(what.find(k.message), std::string::npos) << what;
            }
            EXPECT_EQ(what.find("parse_error"), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
    fs::remove_all(dir);
}

// The scenario fuzz target's dictionary holds every name of the reader's
// tables as a JSON string, so that a new field or shape reaches the fuzzer.
TEST(Scenario, TheFuzzDictionaryHoldsEveryNameOfTheReader) {
    std::ifstream in(SY_FUZZ_DICT);
    std::set<std::string> entries;
    for (std::string line; std::getline(in, line);) {
        entries.insert(line);
    }
    ASSERT_FALSE(entries.empty()) << SY_FUZZ_DICT;
    const std::vector<std::string> names = syr::scenario_names();
    // The tables of the shapes and of the timeline among them.
    for (const char *name : {"polygon", "vertices", "radius", "random_walk", "max_speed", "wrap", "shake_seed"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    for (const std::string &name : names) {
        EXPECT_EQ(entries.count("\"\\\"" + name + "\\\"\""), 1u) << name << " is not in " << SY_FUZZ_DICT;
    }
}

// Files that are not scenarios, or not files at all, are refused before
// they cost more than the bound; a pipe is read as a file is.
TEST(Scenario, ScenarioFilesAreReadWithinBounds) {
    const fs::path dir = fs::absolute("scratch_scenario_files");
    fs::remove_all(dir);
    fs::create_directories(dir / "a directory");
    // A writer whose reader stopped reading sees EPIPE, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string valid =
        R"({"size": [32, 24], "objects": [{"shape": "circle", "position": [1, 2], "radius": 5}]})";
    const auto file = [&](const std::string &name, const std::string &text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    };
    // Over the bound without taking the disk: a hole.
    const std::string sparse = (dir / "sparse.json").string();
    std::ofstream(sparse).close();
    fs::resize_file(sparse, syr::max_scenario_bytes + 1);
    // A pipe of exactly the bound (the scenario padded with spaces) and one
    // a byte over it, whose size nothing tells before it is read.
    const std::string padded = valid + std::string(syr::max_scenario_bytes - valid.size(), ' ');
    const auto fifo = [&](const std::string &name, const std::string *text) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        return std::make_pair(path, text);
    };
    const std::string over = padded + " ";
    // Where the 33rd level starts: x's 32nd array.
    std::string deepest_field = "x";
    for (int k = 0; k < 31; ++k) {
        deepest_field += "[0]";
    }

    struct Case {
        std::string path;
        const std::string *fed; // what a writer puts into the FIFO at path
        std::string message;    // "" when the scenario is read
    };
    std::vector<Case> cases = {
        {(dir / "a directory").string(), nullptr, "not a regular file or a pipe"},
        {"/dev/zero", nullptr, "not a regular file or a pipe"},
        {sparse, nullptr, "larger than the 64 MiB a scenario may have"},
        {file("top.json", R"({"objects": [], "size": [32, 24], "size": [64, 48]})"), nullptr, "size: given twice"},
        {file("nested.json", R"({"objects": [{"shape": "circle", "position": [1, 2], "radius": 5},
            {"shape": "rect", "position": [1, 2], "size": [3, 4], "color": [1, 1, 1], "color": [0, 0, 0]}]})"),
         nullptr, "objects[1].color: given twice"},
        // The top-level object and 31 arrays are as deep as a scenario may
        // go; one more is refused before anything else is looked at.
        {file("deep.json", "{\"objects\": [], \"x\": " + std::string(31, '[') + std::string(31, ']') + "}"), nullptr,
         "x: unknown field"},
        {file("deeper.json", "{\"objects\": [], \"x\": " + std::string(32, '[') + std::string(32, ']') + "}"), nullptr,
         deepest_field + ": nested deeper than the 32 levels"},
        {file("deepest.json", "{\"dataset\": " + std::string(1000000, '[') + std::string(1000000, ']') + "}"), nullptr,
         "nested deeper than the 32 levels"},
    };
    {
        const auto [path, fed] = fifo("pipe.json", &padded);
        cases.push_back({path, fed, ""});
    }
    {
        const auto [path, fed] = fifo("endless.json", &over);
        cases.push_back({path, fed, "larger than the 64 MiB a scenario may have"});
    }
    for (const Case &k : cases) {
        SCOPED_TRACE(k.path);
        std::thread writer;
        if (k.fed != nullptr) {
            writer = std::thread([&k] {
                // Stops writing when the reader has seen enough and closed.
                std::FILE *pipe = std::fopen(k.path.c_str(), "w");
                if (pipe != nullptr) {
                    std::fwrite(k.fed->data(), 1, k.fed->size(), pipe);
                    std::fclose(pipe);
                }
            });
        }
        std::string what;
        try {
            const syr::Scenario s = syr::load_scenario(k.path);
            EXPECT_EQ(s.width, 32);
            EXPECT_EQ(s.objects.size(), 1u);
        } catch (const syr::InputError &e) {
            what = e.what();
        }
        if (writer.joinable()) {
            writer.join();
        }
        if (k.message.empty()) {
            EXPECT_EQ(what, "");
        } else {
            EXPECT_EQ(what.find("scenario '" + k.path + "': "), 0u) << what;
            EXPECT_NE(what.find(k.message), std::string::npos) << what;
        }
    }
    fs::remove_all(dir);
}

} // namespace
