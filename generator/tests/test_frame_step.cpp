// Frames at any rate: a run that shows every K-th world frame has, in each
// frame shown, the ground truth, the camera and the detections of that
// world frame in the run that shows them all; and the timing it states.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/formats/outputs.h"
#include "generator/frames/frame_producer.h"
#include "generator/scene/scenario.h"
#include "generator/truth/detections.h"
#include "generator/truth/ground_truth.h"

namespace {

// gt.txt's rows of every frame, numbered as the world counts them.
void world_rows(const syr::Scenario &s, const syr::DetectionOptions &d, std::vector<std::string> &rows) {
    syr::FrameProducer producer(s);
    const syr::Detector detector(d, 9, s.width, s.height);
    while (!producer.finished()) {
        ASSERT_TRUE(static_cast<bool>(producer.next()));
        std::string text;
        const std::vector<syr::Truth> truth = syr::frame_truth(producer.objects());
        for (const syr::Truth &t : truth) {
            text += syr::mot_line(producer.world(), t);
        }
        text += syr::detection_lines(producer.world(), detector.frame_detections(producer.world(), truth));
        rows.push_back(text);
    }
}

} // namespace

TEST(FrameStep, EachShownFrameIsItsWorldFrame) {
    srandom(8);
    syr::Scenario world = syr::random_scenario(160, 120, 61, 9);
    syr::draw_timelines(world, syr::events_ranges(160, 120, 61), 8);
    syr::add_random_camera(world, 8);
    syr::DetectionOptions d;
    d.burst_start = 0.1;
    d.jitter_scale = 0.05;
    d.jitter_correlation = 0.8;
    std::vector<std::string> every;
    world_rows(world, d, every);
    ASSERT_EQ(every.size(), 61u);
    for (const int32_t k : {2, 3, 6}) {
        syr::Scenario sampled = world;
        sampled.frame_step = k;
        sampled.frames = ((world.frames - 1) / k) + 1;
        ASSERT_NO_THROW(syr::validate_scenario(sampled));
        std::vector<std::string> shown;
        world_rows(sampled, d, shown);
        ASSERT_EQ(shown.size(), static_cast<size_t>(sampled.frames));
        for (size_t n = 0; n < shown.size(); ++n) {
            EXPECT_EQ(shown[n], every[n * static_cast<size_t>(k)]) << "step " << k << ", frame " << n + 1;
        }
        EXPECT_EQ(syr::world_frame(sampled, sampled.frames), 1 + ((sampled.frames - 1) * k));
    }
}

// seqinfo.ini's rate and each frame's time; the detectors' timing.
TEST(FrameStep, TimingIsStatedAndDetectionsFollowIt) {
    syr::Scenario s;
    s.fps = 25;
    s.frame_step = 3;
    EXPECT_EQ(syr::shown_frame_rate(s), 8); // 8.33
    EXPECT_EQ(syr::frame_microseconds(s, 1), 0);
    EXPECT_EQ(syr::frame_microseconds(s, 2), 120000);
    EXPECT_EQ(syr::frame_microseconds(s, 33333), 3999840000); // world frame 99997, past 32 bits
    s.fps = 30;
    s.frame_step = 4;
    EXPECT_EQ(syr::shown_frame_rate(s), 8); // 7.5 rounds up
    EXPECT_EQ(syr::frame_microseconds(s, 2), 133333);
    s.frame_step = 1000;
    EXPECT_EQ(syr::shown_frame_rate(s), 1);
    s.frames = 101;
    EXPECT_THROW(syr::validate_scenario(s), syr::InputError);

    syr::OutputSettings o;
    o.seed = 3;
    o.detect_every = 4;
    o.drop = 0.25;
    int32_t dropped = 0;
    for (int32_t n = 1; n <= 4000; ++n) {
        dropped += syr::frame_dropped(o, n) ? 1 : 0;
        EXPECT_EQ(syr::detector_sees(o, n), (n - 1) % 4 == 0 && !syr::frame_dropped(o, n)) << n;
    }
    // Four standard errors of 4000 draws at 0.25.
    EXPECT_NEAR(dropped / 4000.0, 0.25, 0.0274);
    o.drop = 0.0;
    EXPECT_FALSE(syr::frame_dropped(o, 1));
}

// A dataset gives each sequence a step from its range, from a stream of its
// own: the scene is the one drawn without it, sampled.
TEST(FrameStep, DatasetsDrawEachSequencesStep) {
    syr::Scenario base;
    base.width = 160;
    base.height = 120;
    base.frames = 40;
    syr::DatasetRanges plain = syr::dataset_defaults(160, 120);
    syr::DatasetRanges stepped = plain;
    stepped.frame_step = {1, 4};
    EXPECT_NO_THROW(syr::validate_ranges(stepped));
    std::vector<int32_t> seen(5, 0);
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const syr::Scenario a = syr::draw_scenario(base, plain, seed);
        const syr::Scenario b = syr::draw_scenario(base, stepped, seed);
        EXPECT_EQ(a.frame_step, 1);
        ASSERT_GE(b.frame_step, 1);
        ASSERT_LE(b.frame_step, 4);
        ++seen[static_cast<size_t>(b.frame_step)];
        EXPECT_EQ(b.frames, ((40 - 1) / b.frame_step) + 1);
        syr::Scenario same = b;
        same.frames = a.frames;
        same.frame_step = 1;
        EXPECT_EQ(syr::scenario_json(same), syr::scenario_json(a)) << seed;
    }
    EXPECT_GT(*std::min_element(seen.begin() + 1, seen.end()), 0);
    stepped.frame_step = {0, 2};
    EXPECT_THROW(syr::validate_ranges(stepped), syr::InputError);
}
