// Counterfactual twins: each is its sequence with one factor removed and
// everything else the same, scenario for scenario and, where the factor
// moves no pixel of a box, frame for frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/difficulty.h"
#include "generator/datasets/twins.h"
#include "generator/frames/sequence.h"
#include "generator/truth/ground_truth.h"

namespace {

const std::vector<std::string> all_factors = {"lookalikes", "camera", "depth", "events"};

// A hard dataset's sequences and all their twins, small and short.
struct Planned {
    syr::Scenario base;
    syr::DatasetRanges ranges;
    std::vector<syr::PlannedSequence> plan;
    std::vector<syr::PlannedSequence> twins;

    explicit Planned(int32_t count) {
        base.width = 160;
        base.height = 120;
        base.frames = 40;
        ranges = syr::difficulty_ranges(*syr::find_difficulty("hard"), base);
        plan = syr::plan_dataset(base, ranges, "SYP", count, 7);
        twins = syr::plan_twins(plan, base, ranges, all_factors);
    }
    const syr::PlannedSequence &twin(size_t sequence, size_t factor) const {
        return twins[(sequence * all_factors.size()) + factor];
    }
};

std::string json_of(const syr::Scenario &s) {
    return syr::scenario_json(s);
}

std::string json_of(const syr::Object &o) {
    syr::Scenario s;
    s.objects = {o};
    return syr::scenario_json(s);
}

syr::Scenario without_objects(syr::Scenario s) {
    s.objects.clear();
    return s;
}

bool looks_like(const syr::Object &a, const syr::Object &b) {
    return a.shape == b.shape && a.width == b.width && a.height == b.height && a.radius == b.radius &&
           a.vertices.size() == b.vertices.size() && a.color[0] == b.color[0] && a.color[1] == b.color[1] &&
           a.color[2] == b.color[2];
}

// An object with its comings and goings taken out: there for the whole
// sequence, turning at the borders, where it was drawn.
syr::Object settled(syr::Object o) {
    o.timeline.appear = 0;
    o.timeline.disappear = INT32_MAX;
    if (auto *m = std::get_if<syr::SpeedMotion>(&o.motion)) {
        m->border = syr::Border::bounce;
        m->speed_x = std::abs(m->speed_x);
        o.x = 0;
    }
    return o;
}

TEST(Twins, FollowTheSequencesUnderTheirOwnNamesAndTheSameSeeds) {
    const Planned d(3);
    ASSERT_EQ(d.twins.size(), 12u);
    for (size_t i = 0; i < d.plan.size(); ++i) {
        for (size_t f = 0; f < all_factors.size(); ++f) {
            const syr::PlannedSequence &t = d.twin(i, f);
            EXPECT_EQ(t.name, d.plan[i].name + "-no-" + all_factors[f]);
            EXPECT_EQ(t.index, static_cast<int32_t>(3 + (i * 4) + f));
            EXPECT_EQ(t.seed, d.plan[i].seed);
            EXPECT_EQ(t.twin_of, d.plan[i].name);
            EXPECT_EQ(t.without, all_factors[f]);
        }
    }
    // Only the factors named, in the table's order whatever the order named.
    const auto some = syr::plan_twins(d.plan, d.base, d.ranges, syr::parse_twins("--twins", "depth,camera"));
    ASSERT_EQ(some.size(), 6u);
    EXPECT_EQ(some[0].name, "SYP-0001-no-camera");
    EXPECT_EQ(some[1].name, "SYP-0001-no-depth");
    EXPECT_TRUE(syr::plan_twins(d.plan, d.base, d.ranges, {}).empty());
}

TEST(Twins, NamesAreCheckedOneByOne) {
    EXPECT_EQ(syr::parse_twins("--twins", "events,lookalikes"), (std::vector<std::string>{"lookalikes", "events"}));
    for (const char *bad : {"", "camera,", "camera,camera", "shadows", "Camera"}) {
        SCOPED_TRACE(bad);
        try {
            syr::parse_twins("--twins", bad);
            ADD_FAILURE() << "accepted";
        } catch (const syr::InputError &e) {
            EXPECT_EQ(std::string(e.what()).rfind("--twins: '", 0), 0u) << e.what();
        }
    }
}

// Each twin differs from its sequence in its factor alone, and in every
// sequence of a hard dataset the factor is there to be removed somewhere.
TEST(Twins, EachRemovesItsFactorAndKeepsEverythingElse) {
    const Planned d(8);
    int lookalike_sequences = 0;
    int event_objects = 0;
    int deep_objects = 0;
    for (size_t i = 0; i < d.plan.size(); ++i) {
        SCOPED_TRACE(d.plan[i].name);
        const syr::Scenario &s = d.plan[i].scenario;

        // camera: the same scene with no camera at all.
        const syr::Scenario &camera = d.twin(i, 1).scenario;
        ASSERT_TRUE(s.camera.has_value());
        EXPECT_FALSE(camera.camera.has_value());
        syr::Scenario still = s;
        still.camera.reset();
        EXPECT_EQ(json_of(camera), json_of(still));

        // depth: no depth keyframes, the rest as it was.
        const syr::Scenario &flat = d.twin(i, 2).scenario;
        syr::Scenario level = s;
        for (syr::Object &o : level.objects) {
            deep_objects += o.timeline.depth.empty() ? 0 : 1;
            o.timeline.depth.clear();
        }
        EXPECT_EQ(json_of(flat), json_of(level));

        // lookalikes: the objects that differ are 2..k, each object 1's
        // copy in the sequence and an object of its own in the twin.
        const syr::Scenario &own = d.twin(i, 0).scenario;
        EXPECT_EQ(json_of(without_objects(own)), json_of(without_objects(s)));
        ASSERT_EQ(own.objects.size(), s.objects.size());
        size_t differ = 0;
        for (size_t k = 1; k < s.objects.size(); ++k) {
            if (json_of(own.objects[k]) == json_of(s.objects[k])) {
                continue;
            }
            EXPECT_EQ(k, differ + 1) << "object " << k + 1 << " after one that is kept";
            ++differ;
            EXPECT_TRUE(looks_like(s.objects[k], s.objects[0])) << "object " << k + 1;
            EXPECT_FALSE(looks_like(own.objects[k], own.objects[0])) << "object " << k + 1;
        }
        EXPECT_EQ(json_of(own.objects[0]), json_of(s.objects[0]));
        lookalike_sequences += differ > 0 ? 1 : 0;

        // events: every object there from the first frame to the last,
        // turning at the borders; nothing else of it changed.
        const syr::Scenario &calm = d.twin(i, 3).scenario;
        EXPECT_EQ(json_of(without_objects(calm)), json_of(without_objects(s)));
        ASSERT_EQ(calm.objects.size(), s.objects.size());
        for (size_t k = 0; k < s.objects.size(); ++k) {
            const syr::Object &o = calm.objects[k];
            EXPECT_TRUE(o.timeline.whole_life());
            if (const auto *m = std::get_if<syr::SpeedMotion>(&o.motion)) {
                EXPECT_EQ(m->border, syr::Border::bounce);
                EXPECT_TRUE(o.x >= 0 && o.x < calm.width) << "object " << k + 1 << " starts outside";
            }
            EXPECT_EQ(json_of(settled(o)), json_of(settled(s.objects[k]))) << "object " << k + 1;
            event_objects += s.objects[k].timeline.whole_life() ? 0 : 1;
        }
    }
    EXPECT_GT(lookalike_sequences, 4);
    EXPECT_GT(event_objects, 20);
    EXPECT_GT(deep_objects, 20);
}

// Depth decides only who is painted over whom: the twin without it has the
// same boxes in every frame (they are amodal), and other visibilities.
TEST(Twins, WithoutDepthTheBoxesStayAndOnlyVisibilityChanges) {
    const Planned d(2);
    int changed = 0;
    for (size_t i = 0; i < d.plan.size(); ++i) {
        syr::Sequence a(d.plan[i].scenario);
        syr::Sequence b(d.twin(i, 2).scenario);
        for (int32_t f = 0; f < d.base.frames; ++f) {
            const std::vector<syr::Truth> ta = syr::frame_truth(a);
            const std::vector<syr::Truth> tb = syr::frame_truth(b);
            ASSERT_EQ(ta.size(), tb.size());
            for (size_t k = 0; k < ta.size(); ++k) {
                EXPECT_EQ(std::vector({ta[k].id, ta[k].left, ta[k].top, ta[k].width, ta[k].height}),
                          std::vector({tb[k].id, tb[k].left, tb[k].top, tb[k].width, tb[k].height}));
                EXPECT_EQ(ta[k].pixels, tb[k].pixels);
                changed += ta[k].visible_pixels != tb[k].visible_pixels ? 1 : 0;
            }
            a.step();
            b.step();
        }
    }
    EXPECT_GT(changed, 0);
}

} // namespace
