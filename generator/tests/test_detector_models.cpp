// The detector's failure models: their state the same whichever order and
// thread asks for a frame, their provenance true to the ground truth, their
// knobs read and written back, and each configured rate measured over 100
// seeds against its setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/frames/sequence.h"
#include "generator/scene/detector_profiles.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include "generator/truth/detections.h"
#include "generator/truth/ground_truth.h"
#include "recorded.h"

namespace {

struct Box {
    int32_t left, top, width, height; // 0-based
};

struct Line {
    int32_t frame = 0;
    Box box{};
    double score = 0.0;
};

struct Origin {
    int64_t line = 0;
    std::string kind;
    int32_t id = 0;
    double iou = 0.0;
};

std::vector<Line> lines_of(const std::string &text) {
    std::vector<Line> out;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        Line l;
        int32_t id = 0;
        EXPECT_EQ(std::sscanf(text.c_str() + at, "%d,%d,%d,%d,%d,%d,%lf", &l.frame, &id, &l.box.left, &l.box.top,
                              &l.box.width, &l.box.height, &l.score),
                  7)
            << text.substr(at, 80);
        --l.box.left;
        --l.box.top;
        out.push_back(l);
    }
    return out;
}

std::vector<Origin> origins_of(const std::string &text) {
    std::vector<Origin> out;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        Origin o;
        char kind[32] = {};
        long long line = 0;
        EXPECT_EQ(std::sscanf(text.c_str() + at, "%lld,%31[a-z_],%d,%lf", &line, kind, &o.id, &o.iou), 4)
            << text.substr(at, 80);
        o.line = line;
        o.kind = kind;
        out.push_back(o);
    }
    return out;
}

Box box_of(const syr::Truth &t) {
    return {t.left, t.top, t.width, t.height};
}

double iou(const Box &a, const Box &b) {
    const int64_t w = std::min(a.left + a.width, b.left + b.width) - std::max(a.left, b.left);
    const int64_t h = std::min(a.top + a.height, b.top + b.height) - std::max(a.top, b.top);
    const int64_t shared = w > 0 && h > 0 ? w * h : 0;
    const int64_t joint = (int64_t{a.width} * a.height) + (int64_t{b.width} * b.height) - shared;
    return static_cast<double>(shared) / static_cast<double>(joint);
}

// Objects in full view (or at the given visibility), ids from 1.
std::vector<syr::Truth> objects(std::initializer_list<Box> boxes, double visibility = 1.0) {
    std::vector<syr::Truth> out;
    for (const Box &b : boxes) {
        syr::Truth t;
        t.id = static_cast<int32_t>(out.size()) + 1;
        t.left = b.left;
        t.top = b.top;
        t.width = b.width;
        t.height = b.height;
        t.pixels = int64_t{b.width} * b.height;
        t.visible_pixels = static_cast<int64_t>(static_cast<double>(t.pixels) * visibility);
        out.push_back(t);
    }
    return out;
}

// Every model on at once.
syr::DetectionOptions all_models() {
    syr::DetectionOptions o;
    o.burst_start = 0.05;
    o.burst_length = 4;
    o.burst_miss = 0.9;
    o.false_positives = 2.0;
    o.false_positive_count = syr::FalsePositiveCount::poisson;
    o.fp_near = 0.3;
    o.fp_lookalike = 0.2;
    o.fp_edge = 0.2;
    o.duplicates = 0.2;
    o.jitter_scale = 0.03;
    o.jitter_correlation = 0.8;
    o.score_model = syr::ScoreModel::calibrated;
    return o;
}

const std::vector<syr::Truth> three = objects({{20, 30, 60, 40}, {200, 100, 35, 70}, {400, 300, 90, 90}});

} // namespace

// Bursts and AR(1) shifts are carried from frame to frame, yet each frame's
// lines are a function of the seed, the frame and the truth: asked for in
// any order, from a fresh detector or on several threads at once, they are
// the same; and the same bits on every machine.
TEST(DetectorModels, FramesAreTheSameInAnyOrderAndOnAnyThread) {
    const syr::DetectionOptions o = all_models();
    const int32_t frames = 700; // past the walk's marks at 257 and 513
    std::vector<std::string> in_order(frames + 1);
    const syr::Detector ordered(o, 5, 640, 480);
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (int32_t f = 1; f <= frames; ++f) {
        const std::vector<syr::Detection> d = ordered.frame_detections(f, three);
        in_order[f] = syr::detection_lines(f, d) + syr::provenance_lines(d, 1);
        for (const char c : in_order[f]) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        }
    }
    const syr::Detector shuffled(o, 5, 640, 480);
    for (int32_t k = 0; k < frames; ++k) {
        const int32_t f = frames - ((k * 337) % frames); // 700 first, then all over the run
        const std::vector<syr::Detection> d = shuffled.frame_detections(f, three);
        EXPECT_EQ(syr::detection_lines(f, d) + syr::provenance_lines(d, 1), in_order[f]) << "frame " << f;
    }
    const syr::Detector shared(o, 5, 640, 480);
    std::vector<std::string> threaded(frames + 1);
    std::vector<std::thread> workers;
    workers.reserve(4);
    for (int32_t w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            for (int32_t f = 1 + w; f <= frames; f += 4) {
                const std::vector<syr::Detection> d = shared.frame_detections(f, three);
                threaded[f] = syr::detection_lines(f, d) + syr::provenance_lines(d, 1);
            }
        });
    }
    for (std::thread &t : workers) {
        t.join();
    }
    for (int32_t f = 1; f <= frames; ++f) {
        EXPECT_EQ(threaded[f], in_order[f]) << "frame " << f;
    }
    EXPECT_NE(syr::Detector(o, 6, 640, 480).frame_lines(9, three), syr::Detector(o, 5, 640, 480).frame_lines(9, three));
    EXPECT_RECORDED(hash, 0x3d4a73ee4f9a5104ull);
}

// Each provenance line names the object its detection came from, as the
// ground truth of a rendered scene has it: a true box lies within the
// models' largest shift of that object's box, a duplicate beside its true
// box at the configured IoU, and each false positive where its kind says;
// the IoU is that of the boxes. Lines and provenance number alike.
TEST(DetectorModels, ProvenanceNamesTheObjectOfTheGroundTruth) {
    srandom(3);
    syr::Scenario s = syr::random_scenario(320, 240, 60, 10);
    syr::Sequence sequence(s);
    syr::DetectionOptions o = all_models();
    o.jitter = 1;
    o.false_positives = 3.0;
    const syr::Detector detector(o, 11, s.width, s.height);
    std::map<std::string, int32_t> kinds;
    int64_t first = 1;
    for (int32_t f = 1; f <= 60; ++f) {
        sequence.turn_at_borders();
        const std::vector<syr::Truth> truth = syr::frame_truth(sequence);
        const std::vector<syr::Detection> d = detector.frame_detections(f, truth);
        const std::vector<Line> lines = lines_of(syr::detection_lines(f, d));
        const std::vector<Origin> origins = origins_of(syr::provenance_lines(d, first));
        ASSERT_EQ(lines.size(), origins.size());
        const auto object = [&](int32_t id) -> const syr::Truth * {
            for (const syr::Truth &t : truth) {
                if (t.id == id) {
                    return &t;
                }
            }
            return nullptr;
        };
        for (size_t i = 0; i < lines.size(); ++i) {
            const Box &b = lines[i].box;
            const Origin &from = origins[i];
            SCOPED_TRACE("frame " + std::to_string(f) + ", line " + std::to_string(from.line) + " " + from.kind);
            EXPECT_EQ(from.line, first + static_cast<int64_t>(i));
            ++kinds[from.kind];
            if (from.kind == "tp" || from.kind == "duplicate") {
                const syr::Truth *t = object(from.id);
                ASSERT_NE(t, nullptr);
                EXPECT_NEAR(from.iou, iou(b, box_of(*t)), 5e-7);
                if (from.kind == "tp") {
                    // The whole jitter, the AR(1) shift's bound (3.47 sd)
                    // and its rounding.
                    const int32_t across = 1 + static_cast<int32_t>(std::ceil(3.47 * 0.03 * t->width + 0.5));
                    const int32_t down = 1 + static_cast<int32_t>(std::ceil(3.47 * 0.03 * t->height + 0.5));
                    EXPECT_LE(std::abs(b.left - t->left), across);
                    EXPECT_LE(std::abs(b.left + b.width - t->left - t->width), across);
                    EXPECT_LE(std::abs(b.top - t->top), down);
                    EXPECT_LE(std::abs(b.top + b.height - t->top - t->height), down);
                } else {
                    ASSERT_GT(i, 0u);
                    EXPECT_EQ(origins[i - 1].kind, "tp");
                    EXPECT_EQ(origins[i - 1].id, from.id);
                    const Box &twin = lines[i - 1].box;
                    const bool uncut = b.width == twin.width && b.height == twin.height;
                    const int32_t side = b.top == twin.top ? twin.width : twin.height;
                    if (uncut) {
                        EXPECT_NEAR(iou(b, twin), 0.6, 1.0 / side + 1e-9);
                    }
                }
                continue;
            }
            EXPECT_EQ(from.id, -1);
            double best = 0.0;
            bool beside = false;
            bool alike = false;
            for (const syr::Truth &t : truth) {
                best = std::max(best, iou(b, box_of(t)));
                // Touching or overlapping a seen object's box, and where not
                // cut, of its size and overlapping it by at most a third.
                const bool touching = b.left <= t.left + t.width && t.left <= b.left + b.width &&
                                      b.top <= t.top + t.height && t.top <= b.top + b.height;
                const bool same_size = b.width == t.width && b.height == t.height;
                beside = beside ||
                         (t.visible_pixels > 0 && touching && (!same_size || iou(b, box_of(t)) <= 1.0 / 3.0 + 1e-9));
                alike = alike || same_size;
            }
            EXPECT_NEAR(from.iou, best, 5e-7);
            if (from.kind == "fp_edge") {
                EXPECT_TRUE(b.left == 0 || b.top == 0 || b.left + b.width == s.width || b.top + b.height == s.height);
            } else if (from.kind == "fp_near") {
                EXPECT_TRUE(beside);
            } else if (from.kind == "fp_lookalike") {
                EXPECT_TRUE(alike);
            } else {
                EXPECT_EQ(from.kind, "fp_uniform");
            }
        }
        first += static_cast<int64_t>(lines.size());
        sequence.step();
    }
    for (const char *kind : {"tp", "duplicate", "fp_near", "fp_lookalike", "fp_edge", "fp_uniform"}) {
        EXPECT_GT(kinds[kind], 5) << kind;
    }
}

// The knobs from a scenario file, back through the text that a dataset
// writes, and refused where out of range; a scenario of the defaults
// writes none of them.
TEST(DetectorModels, KnobsAreReadWrittenAndChecked) {
    const syr::Scenario s = syr::parse_scenario(R"({"objects": [], "detections": {
        "burst_start": 0.1, "burst_length": 7, "burst_miss": 0.8, "false_positive_count": "poisson",
        "fp_near": 0.25, "fp_lookalike": 0.125, "fp_edge": 0.5, "duplicates": 0.3, "duplicate_iou": 0.7,
        "jitter_scale": 0.04, "jitter_correlation": 0.9, "score_model": "calibrated", "calibration": [3, 2]}})",
                                                "knobs.json");
    const syr::Scenario back = syr::parse_scenario(syr::scenario_json(s), "back.json");
    for (const syr::DetectionOptions *d : {&s.detections, &back.detections}) {
        EXPECT_EQ(d->burst_start, 0.1);
        EXPECT_EQ(d->burst_length, 7.0);
        EXPECT_EQ(d->burst_miss, 0.8);
        EXPECT_EQ(d->false_positive_count, syr::FalsePositiveCount::poisson);
        EXPECT_EQ(d->fp_near, 0.25);
        EXPECT_EQ(d->fp_lookalike, 0.125);
        EXPECT_EQ(d->fp_edge, 0.5);
        EXPECT_EQ(d->duplicates, 0.3);
        EXPECT_EQ(d->duplicate_iou, 0.7);
        EXPECT_EQ(d->jitter_scale, 0.04);
        EXPECT_EQ(d->jitter_correlation, 0.9);
        EXPECT_EQ(d->score_model, syr::ScoreModel::calibrated);
        EXPECT_EQ(d->calibration_a, 3);
        EXPECT_EQ(d->calibration_b, 2);
    }
    const std::string plain = syr::scenario_json(syr::builtin_scenario(640, 480, 10));
    for (const char *name : {"burst", "fp_", "duplicate", "jitter_", "score_model", "calibration", "_count"}) {
        EXPECT_EQ(plain.find(name), std::string::npos) << name;
    }

    const std::pair<const char *, const char *> bad[] = {
        {R"("burst_start": 1.5)", "detections.burst_start: must lie in 0..1"},
        {R"("burst_length": 0.5)", "detections.burst_length: must lie in 1..100000"},
        {R"("fp_near": 0.5, "fp_edge": 0.6)", "add up to more than 1"},
        {R"("jitter_correlation": 1)", "detections.jitter_correlation: must lie in 0..0.999"},
        {R"("false_positive_count": "many")", R"(must be "fixed" or "poisson")"},
        {R"("score_model": 1)", R"(must be "visibility" or "calibrated")"},
        {R"("calibration": [0, 2])", "detections.calibration: must lie in 1..100"},
        {R"("calibration": [1.5, 2])", "detections.calibration"},
    };
    for (const auto &[field, message] : bad) {
        try {
            syr::Scenario t =
                syr::parse_scenario(std::string(R"({"objects": [], "detections": {)") + field + "}}", "bad.json");
            syr::validate_scenario(t);
            ADD_FAILURE() << field << " was taken";
        } catch (const syr::InputError &e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

// The named detectors: valid knobs, their own seeds, and the ideal one the
// ground truth itself.
TEST(DetectorModels, ProfilesAreValidAndDrawApart) {
    std::vector<uint32_t> seeds = {7};
    for (const syr::DetectorProfile &p : syr::detector_profiles()) {
        SCOPED_TRACE(std::string(p.name));
        EXPECT_NO_THROW(syr::validate_detections(p.options));
        EXPECT_EQ(syr::detector_profile(p.name), &p);
        seeds.push_back(syr::detector_profile_seed(p, 7));
    }
    EXPECT_EQ(syr::detector_profile("perfect"), nullptr);
    EXPECT_EQ(syr::detector_profile_names(), "ideal, good, noisy, bursty or crowded");
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end());

    std::vector<syr::Truth> truth = three;
    truth[1].visible_pixels = 0;
    const syr::DetectorProfile &ideal = *syr::detector_profile("ideal");
    const syr::Detector detector(ideal.options, syr::detector_profile_seed(ideal, 7), 640, 480);
    for (int32_t f = 1; f <= 20; ++f) {
        std::string want;
        for (const syr::Truth &t : truth) {
            want += std::to_string(f) + ",-1," + std::to_string(t.left + 1) + "," + std::to_string(t.top + 1) + "," +
                    std::to_string(t.width) + "," + std::to_string(t.height) + ",1.0000,-1,-1,-1\n";
        }
        EXPECT_EQ(detector.frame_lines(f, truth), want);
    }
}

// A dataset draws each sequence's detector from its det_ ranges; where a
// range is unset the base's knob stays.
TEST(DetectorModels, DatasetsDrawEachSequencesDetector) {
    syr::Scenario base;
    base.detections.duplicates = 0.25;
    syr::DatasetRanges r = syr::dataset_defaults(base.width, base.height);
    syr::read_ranges(R"({"det_miss_rate": [0.1, 0.3], "det_burst_start": [0.02, 0.02], "det_jitter_scale": [0, 0.1]})",
                     r);
    EXPECT_NO_THROW(syr::validate_ranges(r));
    double lowest = 1.0;
    double highest = 0.0;
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        const syr::DetectionOptions d = syr::draw_scenario(base, r, seed).detections;
        EXPECT_TRUE(d.miss_rate >= 0.1 && d.miss_rate <= 0.3) << d.miss_rate;
        EXPECT_EQ(d.burst_start, 0.02);
        EXPECT_TRUE(d.jitter_scale >= 0.0 && d.jitter_scale <= 0.1);
        EXPECT_EQ(d.duplicates, 0.25);
        EXPECT_EQ(d.false_positives, base.detections.false_positives);
        lowest = std::min(lowest, d.miss_rate);
        highest = std::max(highest, d.miss_rate);
        // The scene is the one drawn without them.
        syr::Scenario plain = syr::draw_scenario(base, syr::dataset_defaults(base.width, base.height), seed);
        plain.detections = d;
        EXPECT_EQ(syr::scenario_json(plain), syr::scenario_json(syr::draw_scenario(base, r, seed)));
    }
    EXPECT_LT(lowest, 0.15);
    EXPECT_GT(highest, 0.25);
    syr::read_ranges(R"({"det_false_positives": [1, 200]})", r);
    EXPECT_THROW(syr::validate_ranges(r), syr::InputError);
}

namespace {

// The measured table: what each setting gives over 100 seeds.
struct Measured {
    const char *what;
    double setting;
    double value;
    double tolerance;
};

// Rows of the run of one seed over frames 1..n.
struct SeedRun {
    std::vector<std::vector<syr::Detection>> frames; // [f - 1]
};

SeedRun run(const syr::DetectionOptions &o, uint32_t seed, int32_t frames, const std::vector<syr::Truth> &truth) {
    const syr::Detector detector(o, seed, 640, 480);
    SeedRun r;
    for (int32_t f = 1; f <= frames; ++f) {
        r.frames.push_back(detector.frame_detections(f, truth));
    }
    return r;
}

// Whether a line's box is that of object t: IoU at least 0.5, measured.
bool finds(const syr::Detection &d, const syr::Truth &t) {
    return iou({d.left, d.top, d.width, d.height}, box_of(t)) >= 0.5;
}

double binomial_tolerance(double p, double n) {
    return 4.0 * std::sqrt(p * (1.0 - p) / n);
}

void check(std::vector<Measured> &table, const Measured &m) {
    EXPECT_NEAR(m.value, m.setting, m.tolerance) << m.what;
    table.push_back(m);
}

// The expected calibration error over ten bins of score: the mean, over
// detections, of |share right - expected| in its bin, where `expected`
// gives the share that the setting states for a score.
template <typename Curve> double calibration_error(const std::vector<std::pair<double, bool>> &scored, Curve expected) {
    std::array<double, 10> want{};
    std::array<double, 10> right{};
    std::array<double, 10> count{};
    for (const auto &[score, is_right] : scored) {
        const auto bin = static_cast<size_t>(std::min(9.0, score * 10.0));
        want[bin] += expected(score);
        right[bin] += is_right ? 1.0 : 0.0;
        count[bin] += 1.0;
    }
    double error = 0.0;
    for (size_t b = 0; b < 10; ++b) {
        error += std::abs(right[b] - want[b]);
    }
    return error / static_cast<double>(scored.size());
}

} // namespace

// Each model's rate as the detections show it, over 100 seeds, within four
// standard errors of its setting (or the stated bound); the table is the
// README's.
TEST(DetectorModels, MeasuredRatesMatchTheirSettings) {
    constexpr uint32_t seeds = 100;
    std::vector<Measured> table;
    const std::vector<syr::Truth> four =
        objects({{60, 60, 61, 37}, {360, 60, 61, 37}, {60, 300, 61, 37}, {360, 300, 61, 37}});
    // A two-state chain's frames are correlated: the share of a state over
    // n frames varies as over n (1 - l) / (1 + l) independent ones,
    // l = 1 - burst_start - 1 / burst_length (here 0.04 and 6).
    const double l = 1.0 - 0.04 - (1.0 / 6.0);
    const double correlated = (1.0 + l) / (1.0 - l);
    syr::DetectionOptions quiet;
    quiet.miss_rate = 0.0;
    quiet.occluded_miss = 0.0;
    quiet.jitter = 0;
    quiet.false_positives = 0.0;

    {
        // Memoryless misses.
        syr::DetectionOptions o = quiet;
        o.miss_rate = 0.1;
        double missed = 0.0;
        double seen = 0.0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            const SeedRun r = run(o, seed, 250, four);
            for (const auto &frame : r.frames) {
                for (const syr::Truth &t : four) {
                    seen += 1.0;
                    missed += std::none_of(frame.begin(), frame.end(), [&](const auto &d) { return finds(d, t); })
                                  ? 1.0
                                  : 0.0;
                }
            }
        }
        check(table, {"miss_rate 0.1: share missed", 0.1, missed / seen, binomial_tolerance(0.1, seen)});
    }
    {
        // Bursts alone: the runs of misses are the bursts.
        syr::DetectionOptions o = quiet;
        o.burst_start = 0.04;
        o.burst_length = 6.0;
        const double lost = 0.04 / (0.04 + 1.0 / 6.0);
        double missed = 0.0;
        double seen = 0.0;
        double bursts = 0.0;
        double burst_frames = 0.0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            const SeedRun r = run(o, seed, 1000, four);
            for (const syr::Truth &t : four) {
                int32_t length = -1; // -1: no run under way that began after a find
                for (const auto &frame : r.frames) {
                    const bool found =
                        std::any_of(frame.begin(), frame.end(), [&](const auto &d) { return finds(d, t); });
                    seen += 1.0;
                    missed += found ? 0.0 : 1.0;
                    if (found) {
                        if (length > 0) {
                            bursts += 1.0;
                            burst_frames += length;
                        }
                        length = 0;
                    } else if (length >= 0) {
                        ++length;
                    }
                }
            }
        }
        check(table, {"burst_start 0.04, burst_length 6: share missed", lost, missed / seen,
                      binomial_tolerance(lost, seen / correlated)});
        // A geometric length of mean L has a standard deviation sqrt(L (L - 1)).
        check(table,
              {"burst_length 6: mean run of misses", 6.0, burst_frames / bursts, 4.0 * std::sqrt(30.0 / bursts)});
    }
    {
        // Bursts among memoryless misses, half hidden: the stated share.
        syr::DetectionOptions o = quiet;
        o.miss_rate = 0.02;
        o.occluded_miss = 0.3;
        o.burst_start = 0.04;
        o.burst_length = 6.0;
        o.burst_miss = 0.6;
        const double lost = 0.04 / (0.04 + 1.0 / 6.0);
        const double expected = (1.0 - lost) * (0.02 + 0.15) + lost * (0.6 + 0.15);
        const std::vector<syr::Truth> half = objects({{60, 60, 62, 38}, {360, 300, 62, 38}}, 0.5);
        double missed = 0.0;
        double seen = 0.0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            const SeedRun r = run(o, seed, 1000, half);
            for (const auto &frame : r.frames) {
                for (const syr::Truth &t : half) {
                    seen += 1.0;
                    missed += std::none_of(frame.begin(), frame.end(), [&](const auto &d) { return finds(d, t); })
                                  ? 1.0
                                  : 0.0;
                }
            }
        }
        check(table, {"bursts, burst_miss 0.6, visibility 0.5: share missed", expected, missed / seen,
                      binomial_tolerance(expected, seen / correlated)});
    }
    {
        // Poisson false positives in an empty frame: mean and variance.
        syr::DetectionOptions o = quiet;
        o.false_positives = 2.5;
        o.false_positive_count = syr::FalsePositiveCount::poisson;
        double n = 0.0;
        double sum = 0.0;
        double squares = 0.0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            for (const auto &frame : run(o, seed, 200, {}).frames) {
                n += 1.0;
                sum += static_cast<double>(frame.size());
                squares += static_cast<double>(frame.size() * frame.size());
            }
        }
        const double mean = sum / n;
        check(table, {"false_positives 2.5 (poisson): mean per frame", 2.5, mean, 4.0 * std::sqrt(2.5 / n)});
        // The variance of a sample variance of Poisson counts: (m + 2 m^2) / n.
        check(table, {"false_positives 2.5 (poisson): variance per frame", 2.5, squares / n - (mean * mean),
                      4.0 * std::sqrt((2.5 + (2.0 * 2.5 * 2.5)) / n)});
    }
    {
        // Where the false positives fall, and duplicates.
        syr::DetectionOptions o = quiet;
        o.false_positives = 3.0;
        o.fp_near = 0.3;
        o.fp_lookalike = 0.2;
        o.fp_edge = 0.2;
        o.duplicates = 0.15;
        std::map<syr::DetectionKind, double> kinds;
        double twin_iou = 0.0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            for (const auto &frame : run(o, seed, 100, four).frames) {
                for (size_t i = 0; i < frame.size(); ++i) {
                    kinds[frame[i].kind] += 1.0;
                    if (frame[i].kind == syr::DetectionKind::duplicate) {
                        const syr::Detection &a = frame[i - 1];
                        const syr::Detection &b = frame[i];
                        twin_iou += iou({a.left, a.top, a.width, a.height}, {b.left, b.top, b.width, b.height});
                    }
                }
            }
        }
        const double fps = kinds[syr::DetectionKind::fp_near] + kinds[syr::DetectionKind::fp_lookalike] +
                           kinds[syr::DetectionKind::fp_edge] + kinds[syr::DetectionKind::fp_uniform];
        for (const auto &[kind, share] :
             {std::pair{syr::DetectionKind::fp_near, 0.3}, std::pair{syr::DetectionKind::fp_lookalike, 0.2},
              std::pair{syr::DetectionKind::fp_edge, 0.2}, std::pair{syr::DetectionKind::fp_uniform, 0.3}}) {
            static const std::map<syr::DetectionKind, const char *> names = {
                {syr::DetectionKind::fp_near, "fp_near 0.3: share of false positives"},
                {syr::DetectionKind::fp_lookalike, "fp_lookalike 0.2: share of false positives"},
                {syr::DetectionKind::fp_edge, "fp_edge 0.2: share of false positives"},
                {syr::DetectionKind::fp_uniform, "uniform (the rest, 0.3): share of false positives"}};
            check(table, {names.at(kind), share, kinds[kind] / fps, binomial_tolerance(share, fps)});
        }
        const double tps = kinds[syr::DetectionKind::tp];
        const double twins = kinds[syr::DetectionKind::duplicate];
        check(table,
              {"duplicates 0.15: share of true boxes doubled", 0.15, twins / tps, binomial_tolerance(0.15, tps)});
        // A shift rounded to whole pixels moves the IoU by at most 1 / side.
        check(table, {"duplicate_iou 0.6: mean IoU to the first box (61x37)", 0.6, twin_iou / twins, 1.0 / 37.0});
    }
    {
        // Jitter in proportion to the box, AR(1) over frames.
        syr::DetectionOptions o = quiet;
        o.jitter_scale = 0.05;
        o.jitter_correlation = 0.7;
        const std::vector<syr::Truth> big =
            objects({{60, 60, 200, 100}, {360, 60, 200, 100}, {60, 300, 200, 100}, {360, 300, 200, 100}});
        double n = 0.0;
        double squares = 0.0;
        double lagged = 0.0;
        double pairs = 0.0;
        double lag_squares = 0.0;
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            const SeedRun r = run(o, seed, 100, big);
            std::vector<std::array<double, 4>> before;
            for (size_t f = 0; f < r.frames.size(); ++f) {
                std::vector<std::array<double, 4>> now;
                for (size_t k = 0; k < big.size(); ++k) {
                    const syr::Detection &d = r.frames[f][k];
                    const syr::Truth &t = big[k];
                    const std::array<double, 4> e = {
                        static_cast<double>(d.left - t.left) / t.width, static_cast<double>(d.top - t.top) / t.height,
                        static_cast<double>(d.left + d.width - t.left - t.width) / t.width,
                        static_cast<double>(d.top + d.height - t.top - t.height) / t.height};
                    for (size_t edge = 0; edge < 4; ++edge) {
                        n += 1.0;
                        squares += e[edge] * e[edge];
                        if (!before.empty()) {
                            pairs += 1.0;
                            lagged += e[edge] * before[k][edge];
                            lag_squares += before[k][edge] * before[k][edge];
                        }
                    }
                    now.push_back(e);
                }
                before = now;
            }
        }
        // The standard errors of a standard deviation and of a lag-one
        // correlation c of an AR(1) series: sd sqrt((1 + c^2) / (2 n (1 - c^2)))
        // and sqrt((1 - c^2) / n).
        const double c = 0.7;
        check(table, {"jitter_scale 0.05: standard deviation of an edge / side", 0.05, std::sqrt(squares / n),
                      4.0 * 0.05 * std::sqrt((1.0 + (c * c)) / (2.0 * n * (1.0 - (c * c))))});
        check(table, {"jitter_correlation 0.7: lag-one autocorrelation", 0.7, lagged / lag_squares,
                      4.0 * std::sqrt((1.0 - (c * c)) / pairs)});
    }
    {
        // Calibrated scores: with 4 objects and 1 false positive a frame, 0.8
        // of the detections are right, as calibration [4, 1] aims at; with 4
        // false positives a half, and the stated curve holds instead.
        for (const double fp : {1.0, 4.0}) {
            syr::DetectionOptions o = quiet;
            o.false_positives = fp;
            o.score_model = syr::ScoreModel::calibrated;
            std::vector<std::pair<double, bool>> scored;
            for (uint32_t seed = 1; seed <= seeds; ++seed) {
                for (const auto &frame : run(o, seed, 100, four).frames) {
                    for (const syr::Detection &d : frame) {
                        const bool right =
                            std::any_of(four.begin(), four.end(), [&](const auto &t) { return finds(d, t); });
                        scored.emplace_back(d.score, right);
                    }
                }
            }
            double right = 0.0;
            for (const auto &sr : scored) {
                right += sr.second ? 1.0 : 0.0;
            }
            const double p = right / static_cast<double>(scored.size());
            const double m = 0.8;
            const auto stated = [&](double s) {
                return p * s * (1 - m) / ((p * s * (1 - m)) + ((1 - p) * (1 - s) * m));
            };
            // Ten bins' sampling error: about sum sqrt(n_b p (1 - p)) / n.
            const double error = calibration_error(scored, stated);
            check(table, {fp == 1.0 ? "calibrated [4, 1], right share 0.8: calibration error to r(s)"
                                    : "calibrated [4, 1], right share 0.5: calibration error to r(s)",
                          0.0, error, 0.02});
            if (fp == 1.0) {
                check(table, {"calibrated [4, 1], right share 0.8: calibration error to s", 0.0,
                              calibration_error(scored, [](double s) { return s; }), 0.02});
            } else {
                table.push_back({"calibrated [4, 1], right share 0.5: calibration error to s (over-confident)", 0.0,
                                 calibration_error(scored, [](double s) { return s; }), 0.0});
            }
        }
    }
    std::printf("| setting | measured | tolerance |\n|---|---|---|\n");
    for (const Measured &m : table) {
        std::printf("| %s = %.4g | %.4f | %.4f |\n", m.what, m.setting, m.value, m.tolerance);
    }
}
