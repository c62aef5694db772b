// The stats of scripted scenes whose events are known by hand, and the
// difficulty levels that datasets are drawn from.
#include <gtest/gtest.h>

#include "generator/datasets/dataset_run.h"
#include "generator/datasets/difficulty.h"
#include "generator/frames/sequence.h"
#include "generator/scene/scenario_json.h"
#include <string>
#include <utility>
#include <vector>

namespace {

// A 160x120 plain scene of 16 frames with these objects.
std::string scene(const std::string &objects, int32_t frames = 16) {
    return R"({"size": [160, 120], "frames": )" + std::to_string(frames) +
           R"(, "background": {"color": [0.2, 0.5, 0.5], "noise": 0, "tile": 0}, "objects": [)" + objects + "]}";
}

struct Case {
    const char *what;
    std::string scenario;
    syr::SequenceStats expected;
    double mean_visibility;
};

syr::SequenceStats counts(int32_t frames, int64_t ids, int64_t rows, int64_t births, int64_t deaths, int64_t re_entries,
                          int64_t crossings, int64_t occlusions, int64_t look_alikes) {
    syr::SequenceStats s;
    s.frames = frames;
    s.ids = ids;
    s.rows = rows;
    s.births = births;
    s.deaths = deaths;
    s.re_entries = re_entries;
    s.crossings = crossings;
    s.occlusion_events = occlusions;
    s.look_alike_pairs = look_alikes;
    return s;
}

// Object 1 (9x9 pixels, columns 11.. at frame 1) moves 4 a frame to the
// right, behind object 2 (columns 41..59): their boxes first share a pixel
// in frame 7, and in frame 8 only 2 of its 9 columns show. Object 3 lies
// left of the image and grows from its top-left corner (scale 1 + 0.5 g,
// g = 0,1,2,3,4,3,2,1,0,...): only at g >= 3 does it reach the image, in
// frames 4-6 and 12-14, so it is born in frame 4, comes back in frame 12
// and is gone after frame 14, its visibility below 0.5 throughout. Objects
// 2 and 4 are one look, and so are the triangles 5 and 6, placed apart.
const std::string events = scene(R"(
  {"shape": "rect", "position": [10, 20], "size": [10, 10], "color": [0.9, 0.5, 0.5], "speed": [4, 0]},
  {"shape": "rect", "position": [40, 20], "size": [20, 10], "color": [0.6, 0.3, 0.7]},
  {"shape": "rect", "position": [-22, 60], "size": [10, 10], "color": [0.7, 0.7, 0.2], "scale_rate": 0.5,
   "scale_period": 8},
  {"shape": "rect", "position": [100, 90], "size": [20, 10], "color": [0.6, 0.3, 0.7]},
  {"shape": "polygon", "position": [20, 100], "vertices": [[0, 0], [8, 0], [4, 6]], "color": [0.4, 0.8, 0.3]},
  {"shape": "polygon", "position": [60, 100], "vertices": [[5, 5], [13, 5], [9, 11]], "color": [0.4, 0.8, 0.3]})");

// The stats of the rows that painting the scenario's frames gives, fed
// frame by frame as a run feeds them; and gt.txt's text of those rows, as a
// run writes it.
syr::SequenceStats painted_stats(const syr::Scenario &scenario, std::string *gt = nullptr) {
    syr::Sequence sequence(scenario);
    syr::StatsCounter counter;
    for (int32_t f = 0; f < scenario.frames; ++f) {
        sequence.turn_at_borders();
        EXPECT_TRUE(sequence.render());
        const std::vector<syr::Truth> rows = syr::frame_truth(sequence);
        counter.add(f + 1, rows);
        for (const syr::Truth &t : rows) {
            if (gt != nullptr) {
                *gt += syr::mot_line(f + 1, t);
            }
        }
        sequence.step();
    }
    return counter.result(scenario);
}

TEST(Stats, ScriptedScenesGiveTheEventsKnownByHand) {
    // Object 1's visibility over the 16 frames: 1 x 6, 6/9, 2/9, 0 x 3, 4/9,
    // 8/9, 1 x 3; object 3's: 3/24 and 8/29 in turn (its box, 3 or 8
    // columns, covers the pixels inside the image of a ring 24 or 29 pixels
    // tall); the rest show whole.
    const double one = (9.0 + 6 / 9.0 + 2 / 9.0 + 4 / 9.0 + 8 / 9.0) / 16;
    const double three = (4 * 3 / 24.0 + 2 * 8 / 29.0) / 6;
    const double events_mean = (16 * one + 6 * three + 4 * 16) / 86;
    const std::vector<Case> cases = {
        {"events", events, counts(16, 6, 86, 1, 1, 1, 1, 1, 2), events_mean},
        // Hidden from its first row on: no drop from 0.5, so no event; and
        // boxes that overlap from the start never cross.
        {"hidden from the start",
         scene(R"({"shape": "rect", "position": [30, 30], "size": [10, 10]},
                  {"shape": "rect", "position": [20, 20], "size": [40, 30], "color": [0.1, 0.2, 0.3]})",
               5),
         counts(5, 2, 10, 0, 0, 0, 0, 0, 0), 0.5},
        // Object 2 (9x9 pixels, 5 a frame) bounces between the borders of
        // a narrow strip and passes over object 1 (columns 26..34) in
        // frames 5-7, 13-15 (on its way back) and 23-24: a crossing each
        // time, first touching 5, 3 and 5 of object 1's 9 columns, which
        // falls below half (4/9, 1/9, 4/9) once each time.
        {"back and forth",
         R"({"size": [60, 20], "frames": 24, "background": {"noise": 0, "tile": 0}, "objects": [
              {"shape": "rect", "position": [25, 5], "size": [10, 10], "color": [0.1, 0.5, 0.5]},
              {"shape": "rect", "position": [1, 5], "size": [10, 10], "speed": [5, 0]}]})",
         counts(24, 2, 48, 0, 0, 0, 3, 3, 0), -1},
        // Object 1 leaves through the right border (rows 1-6, 4 of 9
        // columns left in frame 6: the border lowers visibility too), object
        // 2 lives in frames 5-8, object 3 wraps round without a frame
        // unseen (3 of 9 columns in frame 4, then 7 on the left), object 4's
        // path takes it off the left border after frame 2, holds it there
        // and brings it back in frame 10.
        {"lifetimes", scene(R"({"shape": "rect", "position": [130, 20], "size": [10, 10], "color": [0.9, 0.5, 0.5],
                   "speed": [5, 0], "border": "exit"},
                  {"shape": "rect", "position": [20, 60], "size": [10, 10], "color": [0.6, 0.3, 0.7],
                   "appear": 5, "disappear": 9},
                  {"shape": "rect", "position": [120, 90], "size": [10, 10], "color": [0.7, 0.7, 0.2],
                   "speed": [12, 0], "border": "wrap"},
                  {"shape": "rect", "size": [10, 10], "color": [0.3, 0.3, 0.3],
                   "path": [[20, 40, 1], [-40, 40, 4], [-40, 40, 8], [20, 40, 11]]})"),
         counts(16, 4, 35, 1, 2, 1, 0, 2, 0), -1},
        {"no objects", scene("", 3), counts(3, 0, 0, 0, 0, 0, 0, 0, 0), 0.0},
    };
    for (const Case &c : cases) {
        const syr::Scenario scenario = syr::parse_scenario(c.scenario, c.what);
        const syr::SequenceStats s = painted_stats(scenario);
        const syr::SequenceStats &e = c.expected;
        EXPECT_EQ(s.frames, e.frames) << c.what;
        EXPECT_EQ(s.ids, e.ids) << c.what;
        EXPECT_EQ(s.rows, e.rows) << c.what;
        EXPECT_EQ(s.births, e.births) << c.what;
        EXPECT_EQ(s.deaths, e.deaths) << c.what;
        EXPECT_EQ(s.re_entries, e.re_entries) << c.what;
        EXPECT_EQ(s.crossings, e.crossings) << c.what;
        EXPECT_EQ(s.occlusion_events, e.occlusion_events) << c.what;
        EXPECT_EQ(s.look_alike_pairs, e.look_alike_pairs) << c.what;
        if (c.mean_visibility >= 0) {
            // Each row's visibility in six decimals, the mean rounded again.
            EXPECT_NEAR(s.mean_visibility(), c.mean_visibility, 1e-6) << c.what;
        }
    }
}

// Two look-alike circles cross behind a bar (the first wholly hidden in
// frame 11), which goes behind them from frame 12 on, while the camera pans right and down and shakes: the square at
// the left border leaves the view after frame 13, shaken out of it in frame
// 12 (a re-entry), and the circle going left leaves it in the last frame:
// deaths that the scene without its camera does not have.
const std::string camera_scene = R"({"size": [160, 120], "frames": 24,
  "background": {"color": [0.2, 0.5, 0.5], "noise": 0, "tile": 0},
  "camera": {"path": [[0, 0, 1], [30, 8, 24]], "shake": [2, 2], "shake_seed": 5}, "objects": [
  {"shape": "circle", "position": [20, 40], "radius": 8, "color": [0.9, 0.4, 0.6], "speed": [5, 0]},
  {"shape": "circle", "position": [130, 44], "radius": 8, "color": [0.9, 0.4, 0.6], "speed": [-5, 0], "depth": 1},
  {"shape": "rect", "position": [70, 20], "size": [16, 50], "color": [0.3, 0.6, 0.4], "depth": [[1, -1], [12, 2]]},
  {"shape": "rect", "position": [4, 100], "size": [12, 12], "color": [0.5, 0.5, 0.5]}]})";

// gt.txt's rows and the scenario count what a run counts as it writes
// them, with a camera too; a line that is not such a row is refused.
TEST(Stats, CountingFromGtTxtCountsWhatARunCounts) {
    const syr::Scenario panned = syr::parse_scenario(camera_scene, "camera");
    std::string gt;
    const syr::SequenceStats with_camera = painted_stats(panned, &gt);
    EXPECT_EQ(syr::stats_json(with_camera), syr::stats_json(syr::count_gt_text(gt, panned, "gt.txt")));
    EXPECT_EQ(with_camera.look_alike_pairs, 1);
    EXPECT_EQ(with_camera.deaths, 2);
    EXPECT_EQ(with_camera.re_entries, 1);
    const syr::Scenario scenario = syr::parse_scenario(events, "events");
    gt.clear();
    const syr::SequenceStats run = painted_stats(scenario, &gt);
    EXPECT_EQ(syr::stats_json(run), syr::stats_json(syr::count_gt_text(gt, scenario, "gt.txt")));
    EXPECT_EQ(syr::stats_json(run), R"({"frames":16,"ids":6,"rows":86,"births":1,"deaths":1,"re_entries":1,)"
                                    R"("crossings":1,"occlusion_events":1,"mean_visibility":0.886906,)"
                                    R"("look_alike_pairs":2})");
    // Totals add the counts and take the mean over every row.
    const syr::Scenario empty = syr::parse_scenario(scene("", 2), "none");
    const syr::SequenceStats none = syr::count_gt_text("", empty, "gt.txt");
    EXPECT_EQ(syr::stats_json(run + none, true),
              R"({"sequences":2,"frames":18,"ids":6,"rows":86,"births":1,"deaths":1,"re_entries":1,)"
              R"("crossings":1,"occlusion_events":1,"mean_visibility":0.886906,"look_alike_pairs":2})");
    // Visibility as gt.txt states it: 0.500000 is half visible (so a run's
    // 0.4999996 is too), 0.499999 is not; the mean is of those figures.
    const std::string edge = "1,1,1,1,4,4,1,1,1.000000\n2,1,1,1,4,4,1,1,0.500000\n2,2,3,3,4,4,1,1,0.000001\n"
                             "3,1,1,1,4,4,1,1,0.499999\n";
    const syr::SequenceStats e = syr::count_gt_text(edge, syr::parse_scenario(scene("", 3), "edge"), "gt.txt");
    EXPECT_EQ(syr::stats_json(e), R"({"frames":3,"ids":2,"rows":4,"births":1,"deaths":1,"re_entries":0,)"
                                  R"("crossings":0,"occlusion_events":1,"mean_visibility":0.5,"look_alike_pairs":0})");
    for (const char *bad :
         {"1,1,1,1,4,4,1,1,0.5\n", "1,1,1,1,4,4,1,1,1.000000", "4,1,1,1,4,4,1,1,1.000000\n",
          "2,1,1,1,4,4,1,1,1.000000\n1,1,1,1,4,4,1,1,1.000000\n", "x\n", "1,1,1,1,4,4,1,1,1.000001\n"}) {
        EXPECT_THROW(syr::count_gt_text(bad, syr::parse_scenario(scene("", 3), "bad"), "gt.txt"), std::runtime_error)
            << bad;
    }
}

// Every level gives ranges that a dataset takes, at the smallest, the
// default and the largest size and for short and long sequences, and draws
// sequences that the renderer takes; a level sets what it names only, and a
// file's ranges override it.
TEST(Difficulty, LevelsAreValidRangesAtEverySizeAndLength) {
    ASSERT_EQ(syr::difficulty_choices(), "easy, medium or hard");
    EXPECT_EQ(syr::find_difficulty("extreme"), nullptr);
    const auto base = [](int32_t w, int32_t h, int32_t frames) {
        syr::Scenario s;
        s.width = w;
        s.height = h;
        s.frames = frames;
        return s;
    };
    for (const syr::Scenario &b :
         {base(16, 16, 1), base(640, 480, 300), base(640, 480, 100000), base(8192, 8192, 2), base(8000, 16, 2)}) {
        for (const syr::DifficultyLevel &level : syr::difficulty_levels()) {
            const std::string what = std::string(level.name) + " " + std::to_string(b.width) + "x" +
                                     std::to_string(b.height) + " " + std::to_string(b.frames);
            ASSERT_EQ(syr::find_difficulty(level.name), &level);
            const syr::DatasetRanges r = syr::difficulty_ranges(level, b);
            EXPECT_NO_THROW(syr::validate_ranges(r)) << what;
            // Drawn and checked, cameras included: the canvas of the
            // largest pan and shake fits at every size.
            EXPECT_NO_THROW(syr::plan_dataset(b, r, "SYP", 20, 7)) << what;
        }
    }
    const syr::Scenario b = base(640, 480, 300);
    const syr::DatasetRanges defaults = syr::dataset_defaults(640, 480);
    const syr::DatasetRanges easy = syr::difficulty_ranges(*syr::find_difficulty("easy"), b);
    const syr::DatasetRanges medium = syr::difficulty_ranges(*syr::find_difficulty("medium"), b);
    const syr::DatasetRanges hard = syr::difficulty_ranges(*syr::find_difficulty("hard"), b);
    EXPECT_LT(easy.objects.hi, defaults.objects.hi);
    EXPECT_GE(hard.objects.lo, defaults.objects.hi);
    EXPECT_LT(easy.speed.hi, hard.speed.hi);
    EXPECT_EQ(easy.chroma.lo, defaults.chroma.lo); // not named by easy
    EXPECT_TRUE(syr::timeline_ranges_default(easy));
    EXPECT_EQ(medium.speed.hi, defaults.speed.hi);
    EXPECT_EQ(medium.life.lo, 150);
    EXPECT_EQ(hard.appear.hi, 150);
    // No look-alikes and no camera when easy; more of both when hard.
    EXPECT_EQ(easy.lookalikes.hi, 0);
    EXPECT_EQ(easy.camera_pan.hi, 0);
    EXPECT_EQ(easy.camera_gain.lo, 1.0);
    EXPECT_LT(medium.camera_pan.hi, hard.camera_pan.hi);
    EXPECT_LT(medium.camera_shake.hi, hard.camera_shake.hi);
    EXPECT_GE(hard.lookalikes.lo, 2);
    // A scenario file's "dataset" section still overrides a level.
    syr::DatasetRanges given = hard;
    syr::read_ranges(R"({"objects": [1, 1]})", given);
    EXPECT_EQ(given.objects.hi, 1);
    EXPECT_EQ(given.speed.hi, hard.speed.hi);
    // k look-alikes of the knob are k(k - 1)/2 pairs, drifting and under
    // the camera as they are; more than there are objects is all of them.
    for (const auto &[k, pairs] : {std::pair{4, 6}, std::pair{9, 10}}) {
        syr::DatasetRanges alike = hard;
        alike.objects = {5, 5};
        alike.lookalikes = {k, k};
        for (const syr::PlannedSequence &p : syr::plan_dataset(b, alike, "SYP", 3, 11)) {
            EXPECT_EQ(syr::look_alike_pairs(p.scenario), pairs) << k;
        }
    }
}

} // namespace
