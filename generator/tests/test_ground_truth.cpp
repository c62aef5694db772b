// The ground truth against the pixels: boxes and visibility compared with
// what the rendered frames show, objects drawn alone and together, and the
// synthetic detections.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "generator/frames/sequence.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include "generator/truth/detections.h"
#include "generator/truth/ground_truth.h"
#include "recorded.h"
#include "sypolygon.hpp"
#include "test_objects.h"

namespace fs = std::filesystem;

namespace {
// While set, the image library has no memory for new images.
bool images_fail = false;
} // namespace

// The test program's own ox_image_create comes first; it forwards to the
// image library's unless images_fail is set.
extern "C" ox_image *ox_image_create(int64_t time, int32_t format, int32_t flags, int32_t width, int32_t height,
                                     const int32_t *block) PLATFORM_NOEXCEPT {
    using Create = ox_image *(*)(int64_t, int32_t, int32_t, int32_t, int32_t, const int32_t *);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "ox_image_create"));
    return images_fail || real == nullptr ? nullptr : real(time, format, flags, width, height, block);
}

namespace {

using Pixel = std::pair<int32_t, int32_t>; // (x, y)
using PixelSet = std::set<Pixel>;

using sytest::circle;
using sytest::object;
using sytest::rect;
using sytest::ring;

const std::vector<sy_point> star = {{50, 0},  {62, 34}, {98, 35}, {69, 56}, {79, 90},
                                    {50, 70}, {21, 90}, {31, 56}, {2, 35},  {38, 34}};
using sytest::bow_tie;

// Plain luma frames on a black background without noise or texture: an
// object's pixels are the ones that read 255.
class GroundTruth : public ::testing::Test {
protected:
    static syr::Scenario scene(int32_t width, int32_t height, std::vector<syr::Object> objects) {
        return sytest::plain_scene(width, height, 1, std::move(objects));
    }

    // The pixels of the frame that the objects painted, shifted by (dx, dy).
    static PixelSet painted(const sy::image &frame, int32_t dx = 0, int32_t dy = 0) {
        PixelSet out;
        int32_t stride = 0;
        const uint8_t *samples = frame.read_pixels_c(0, stride);
        for (int32_t y = 0; y < frame.get_height(); ++y) {
            for (int32_t x = 0; x < frame.get_width(); ++x) {
                if (samples[static_cast<std::ptrdiff_t>(y) * stride + x] == 255) {
                    out.insert({x + dx, y + dy});
                }
            }
        }
        return out;
    }

    // The object's pixels on an unbounded image: rendered alone, moved by
    // margin into an image large enough to hold all of it, and moved back.
    static PixelSet alone(const syr::Scenario &s, size_t k, int32_t frame) {
        constexpr int32_t margin = 200;
        syr::Object o = s.objects[k];
        o.x += margin;
        o.y += margin;
        syr::Sequence big(scene(s.width + 2 * margin, s.height + 2 * margin, {o}));
        for (int32_t f = 0; f < frame; ++f) {
            big.step();
        }
        const PixelSet all = painted(big.render(), -margin, -margin);
        // Nothing reached the edge of the large image, so nothing was lost.
        for (const Pixel &p : all) {
            EXPECT_TRUE(p.first > -margin && p.second > -margin && p.first < s.width + margin - 1 &&
                        p.second < s.height + margin - 1);
        }
        return all;
    }

    static PixelSet inside(const PixelSet &pixels, int32_t width, int32_t height) {
        PixelSet out;
        for (const Pixel &p : pixels) {
            if (p.first >= 0 && p.second >= 0 && p.first < width && p.second < height) {
                out.insert(p);
            }
        }
        return out;
    }

    // The sequence at the given frame, and its ground truth there.
    static std::vector<syr::Truth> truth_at(syr::Sequence &sequence, int32_t frame) {
        for (int32_t f = 0; f < frame; ++f) {
            sequence.step();
        }
        return syr::frame_truth(sequence);
    }

    // The truth of one object (by identity), or null when it has no row.
    static const syr::Truth *row_of(const std::vector<syr::Truth> &truth, int32_t id) {
        for (const syr::Truth &t : truth) {
            if (t.id == id) {
                return &t;
            }
        }
        return nullptr;
    }

    static void expect_box_of(const syr::Truth &t, const PixelSet &pixels) {
        ASSERT_FALSE(pixels.empty());
        int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
        for (const Pixel &p : pixels) {
            x0 = std::min(x0, p.first);
            y0 = std::min(y0, p.second);
            x1 = std::max(x1, p.first);
            y1 = std::max(y1, p.second);
        }
        EXPECT_EQ(t.left, x0);
        EXPECT_EQ(t.top, y0);
        EXPECT_EQ(t.width, x1 - x0 + 1);
        EXPECT_EQ(t.height, y1 - y0 + 1);
    }
};

// One object at a time: the box is the tight box of the pixels that the
// frame shows, and visibility is the share of the object's pixels that lie
// inside the image. Boxes equal to the painted extents are what makes a
// CLEAR-MOT scoring of the painted extents against gt.txt come out at 1.0.
TEST_F(GroundTruth, BoxesAndVisibilityOfOneObjectAreItsPaintedPixels) {
    struct Case {
        const char *name;
        syr::Object object;
        int32_t frame = 0;
    };
    syr::Object growing = circle(20, 15, 9);
    growing.scale_rate = 0.13f;
    syr::Object shrinking = ring(40, 10, star);
    shrinking.scale_rate = -0.06f;
    const std::vector<Case> cases = {
        {"rectangle", rect(10, 12, 40, 25)},
        {"circle", circle(30, 20, 17)},
        {"concave star", ring(5, 3, star)},
        {"bow-tie", ring(50, 40, bow_tie)},
        {"one pixel", rect(7, 9, 2, 2)},
        {"across the left border", circle(-20, 30, 25)},
        {"across the right border", rect(100, 40, 50, 20)},
        {"across the top border", ring(60, -30, star)},
        {"across the bottom border", ring(20, 70, bow_tie)},
        {"across a corner", rect(-10, -8, 30, 20)},
        {"one pixel in the corner", rect(-1, -1, 2, 2)},
        {"growing, frame 7", growing, 7},
        {"shrinking star, frame 9", shrinking, 9},
        {"wholly outside", rect(-60, 10, 40, 40)},
        {"touching the border from outside", rect(-20, 10, 20, 20)},
    };
    constexpr int32_t width = 120;
    constexpr int32_t height = 80;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const syr::Scenario s = scene(width, height, {k.object});
        syr::Sequence sequence(s);
        const std::vector<syr::Truth> truth = truth_at(sequence, k.frame);
        const PixelSet shown = painted(sequence.render());
        const PixelSet all = alone(s, 0, k.frame);
        EXPECT_EQ(shown, inside(all, width, height));
        if (shown.empty()) {
            EXPECT_TRUE(truth.empty());
            continue;
        }
        ASSERT_EQ(truth.size(), 1u);
        EXPECT_EQ(truth[0].id, 1);
        expect_box_of(truth[0], shown);
        EXPECT_EQ(truth[0].pixels, static_cast<int64_t>(all.size()));
        EXPECT_EQ(truth[0].visible_pixels, static_cast<int64_t>(shown.size()));
    }
}

// Two objects: what is seen of the first is its own pixels in the image
// less those of the second, each found by drawing it alone.
TEST_F(GroundTruth, VisibilityIsWhatLaterObjectsLeaveOfTheOwnPixels) {
    struct Case {
        const char *name;
        syr::Object first;
        syr::Object second;
    };
    const std::vector<Case> cases = {
        {"half covered", rect(10, 10, 40, 20), rect(30, 0, 40, 50)},
        {"wholly covered", rect(20, 20, 10, 10), circle(10, 10, 20)},
        {"apart", circle(0, 0, 10), rect(60, 40, 20, 20)},
        {"bow-tie behind a star", ring(40, 30, bow_tie), ring(30, 10, star)},
        {"covered and across the border", circle(-15, 40, 20), rect(0, 30, 30, 40)},
        {"star behind a bow-tie over the border", ring(90, 30, star), ring(100, 50, bow_tie)},
    };
    constexpr int32_t width = 120;
    constexpr int32_t height = 80;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const syr::Scenario s = scene(width, height, {k.first, k.second});
        syr::Sequence sequence(s);
        const std::vector<syr::Truth> truth = syr::frame_truth(sequence);
        const PixelSet a = alone(s, 0, 0);
        const PixelSet b = alone(s, 1, 0);
        const PixelSet a_in = inside(a, width, height);
        const PixelSet b_in = inside(b, width, height);
        PixelSet a_seen;
        std::set_difference(a_in.begin(), a_in.end(), b_in.begin(), b_in.end(), std::inserter(a_seen, a_seen.begin()));
        const syr::Truth *ta = row_of(truth, 1);
        const syr::Truth *tb = row_of(truth, 2);
        ASSERT_NE(ta, nullptr);
        ASSERT_NE(tb, nullptr);
        expect_box_of(*ta, a_in); // amodal: the covered part counts
        expect_box_of(*tb, b_in);
        EXPECT_EQ(ta->pixels, static_cast<int64_t>(a.size()));
        EXPECT_EQ(ta->visible_pixels, static_cast<int64_t>(a_seen.size()));
        EXPECT_EQ(tb->pixels, static_cast<int64_t>(b.size()));
        EXPECT_EQ(tb->visible_pixels, static_cast<int64_t>(b_in.size()));
    }
}

// Without memory for its scratch plane the ground truth is refused, never
// made up.
TEST_F(GroundTruth, NoMemoryIsAnErrorNotAnEmptyFrame) {
    syr::Sequence sequence(scene(64, 48, {rect(5, 5, 10, 10)}));
    images_fail = true;
    EXPECT_THROW(syr::frame_truth(sequence), std::runtime_error);
    images_fail = false;
    EXPECT_EQ(syr::frame_truth(sequence).size(), 1u);
}

TEST_F(GroundTruth, LinesAreOneBasedWithSixDecimals) {
    syr::Truth t;
    t.id = 3;
    t.left = 0;
    t.top = 9;
    t.width = 1;
    t.height = 12;
    t.pixels = 3;
    t.visible_pixels = 2;
    EXPECT_EQ(syr::mot_line(7, t), "7,3,1,10,1,12,1,1,0.666667\n");
    t.visible_pixels = 0;
    EXPECT_EQ(syr::mot_line(1, t), "1,3,1,10,1,12,1,1,0.000000\n");
    t.visible_pixels = 3;
    EXPECT_EQ(syr::mot_line(100000, t), "100000,3,1,10,1,12,1,1,1.000000\n");
}

// A random scene, noisy and textured, shares the random() stream with the
// ground truth's drawing: the frames must be the same bytes whether or not
// the ground truth is made, and so must the stream afterwards.
TEST_F(GroundTruth, MakingTheGroundTruthChangesNoFrame) {
    auto run = [](bool with_truth) {
        srandom(7);
        syr::Scenario s = syr::random_scenario(96, 64, 6, 9);
        s.objects.push_back(ring(30, 20, bow_tie));
        s.objects.back().noise = 0.05f;
        syr::Sequence sequence(s);
        std::string bytes;
        for (int32_t f = 0; f < s.frames; ++f) {
            sequence.turn_at_borders();
            const sy::image frame = sequence.render();
            if (with_truth) {
                EXPECT_FALSE(syr::frame_truth(sequence).empty());
            }
            for (int32_t p = 0; p < 3; ++p) {
                int32_t stride = 0;
                const uint8_t *samples = frame.read_pixels_c(p, stride);
                for (int32_t y = 0; y < frame.get_height(); ++y) {
                    bytes.append(reinterpret_cast<const char *>(samples) + static_cast<std::ptrdiff_t>(y) * stride,
                                 static_cast<size_t>(frame.get_width()));
                }
            }
            sequence.step();
        }
        bytes += std::to_string(random());
        return bytes;
    };
    EXPECT_EQ(run(true), run(false));
}

// The motion line shows where the object really is ten frames on, turns at
// the borders and growth included.
TEST_F(GroundTruth, MotionIsTheNextTenSteps) {
    srandom(3);
    syr::Scenario s = syr::random_scenario(64, 48, 40, 12);
    syr::Sequence sequence(s);
    for (int32_t f = 0; f < 25; ++f) {
        sequence.turn_at_borders();
        std::vector<std::pair<int32_t, int32_t>> motion(sequence.objects().size());
        std::vector<std::pair<int16_t, int16_t>> start(sequence.objects().size());
        for (size_t k = 0; k < sequence.objects().size(); ++k) {
            sequence.objects().motion_ahead(k, syr::motion_steps, motion[k].first, motion[k].second);
            sequence.objects().drawn(k).get_topleft(start[k].first, start[k].second);
        }
        syr::Sequence ahead(s);
        for (int32_t g = 0; g <= f + syr::motion_steps; ++g) {
            if (g > 0) {
                ahead.step();
            }
            ahead.turn_at_borders();
        }
        for (size_t k = 0; k < sequence.objects().size(); ++k) {
            int16_t x = 0;
            int16_t y = 0;
            ahead.objects().drawn(k).get_topleft(x, y);
            EXPECT_EQ(x - start[k].first, motion[k].first) << "frame " << f << ", object " << k;
            EXPECT_EQ(y - start[k].second, motion[k].second) << "frame " << f << ", object " << k;
        }
        sequence.step();
    }
}

// One checksum over the ground truth of a seeded run of many overlapping,
// self-crossing, growing objects that cross the borders: the same figure
// natively and under qemu-aarch64.
TEST_F(GroundTruth, SeededRunHasTheSameGroundTruthOnEveryArchitecture) {
    srandom(11);
    syr::Scenario s = syr::random_scenario(160, 120, 30, 40);
    for (int32_t k = 0; k < 8; ++k) {
        syr::Object o = ring(k * 20 - 10, (k * 37) % 100 - 5, {{0, 0}, {35, 28}, {35, 0}, {0, 28}, {18, -6}});
        o.motion = sytest::speed(k - 4, 3 - k);
        o.scale_rate = 0.02f;
        o.scale_period = 12;
        s.objects.push_back(o);
    }
    syr::validate_scenario(s);
    syr::Sequence sequence(s);
    uint64_t hash = 14695981039346656037ULL; // FNV-1a
    size_t rows = 0;
    for (int32_t f = 0; f < s.frames; ++f) {
        sequence.turn_at_borders();
        for (const syr::Truth &t : syr::frame_truth(sequence)) {
            char motion[64];
            std::snprintf(motion, sizeof motion, "%d,%d;", t.motion_x, t.motion_y);
            for (const char c : syr::mot_line(f + 1, t) + motion) {
                hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
            }
            ++rows;
        }
        sequence.step();
    }
    EXPECT_GT(rows, 30u * 40u);
    SCOPED_TRACE(std::to_string(rows) + " rows");
    EXPECT_RECORDED(hash, 0x5e4e2aabf30c83c1ull);
}

// The detector: its own stream, its knobs, and lines in the det.txt layout.
TEST_F(GroundTruth, DetectionsFollowTheirKnobsAndLeaveRandomAlone) {
    std::vector<syr::Truth> truth(3);
    for (int32_t i = 0; i < 3; ++i) {
        truth[i].id = i + 1;
        truth[i].left = 10 * i; // the first at the border: its jittered box is cut
        truth[i].top = 5;
        truth[i].width = 8;
        truth[i].height = 6;
        truth[i].pixels = 40;
        truth[i].visible_pixels = 40 - 20 * i; // 1, 0.5, 0
    }
    syr::DetectionOptions exact;
    exact.miss_rate = 0.0;
    exact.occluded_miss = 0.0;
    exact.jitter = 0;
    exact.false_positives = 0.0;
    exact.score_noise = 0.0;
    srandom(5);
    const long next = random();
    srandom(5);
    EXPECT_EQ(syr::Detector(exact, 1, 64, 48).frame_lines(4, truth),
              "4,-1,1,6,8,6,0.9500,-1,-1,-1\n4,-1,11,6,8,6,0.7250,-1,-1,-1\n4,-1,21,6,8,6,0.5000,-1,-1,-1\n");
    EXPECT_EQ(random(), next);

    // With the defaults an object in full view is found 95 % of the time, a
    // hidden one never, and a frame's lines depend only on the seed and the
    // frame.
    syr::DetectionOptions only_true;
    only_true.false_positives = 0.0;
    const syr::Detector detector(only_true, 9, 64, 48);
    size_t found = 0;
    for (int32_t f = 1; f <= 400; ++f) {
        const std::string in_view = detector.frame_lines(f, {truth[0]});
        EXPECT_EQ(in_view, syr::Detector(only_true, 9, 64, 48).frame_lines(f, {truth[0]}));
        found += std::count(in_view.begin(), in_view.end(), '\n');
        EXPECT_EQ(detector.frame_lines(f, {truth[2]}), "");
    }
    EXPECT_GT(found, 360u);
    EXPECT_LT(found, 396u);
    EXPECT_NE(syr::Detector(syr::DetectionOptions{}, 9, 64, 48).frame_lines(1, truth),
              syr::Detector(syr::DetectionOptions{}, 10, 64, 48).frame_lines(1, truth));

    // Jittered true boxes stay within the jitter of the truth and inside the
    // image; the false positives follow them, of the documented sizes.
    syr::DetectionOptions jittered = exact;
    jittered.jitter = 3;
    jittered.false_positives = 2.0;
    bool moved = false;
    for (int32_t f = 1; f <= 50; ++f) {
        const std::string lines = syr::Detector(jittered, 2, 64, 48).frame_lines(f, truth);
        size_t n = 0;
        for (size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1, ++n) {
            int frame = 0, id = 0, l = 0, t = 0, w = 0, h = 0;
            double score = 0;
            ASSERT_EQ(std::sscanf(lines.c_str() + at, "%d,%d,%d,%d,%d,%d,%lf", &frame, &id, &l, &t, &w, &h, &score), 7);
            EXPECT_EQ(frame, f);
            EXPECT_EQ(id, -1);
            EXPECT_TRUE(l >= 1 && t >= 1 && w >= 1 && h >= 1 && l + w - 1 <= 64 && t + h - 1 <= 48) << lines;
            if (n < 3) {
                const syr::Truth &o = truth[n];
                EXPECT_LE(std::abs(l - 1 - o.left), 3) << lines;
                EXPECT_LE(std::abs(t - 1 - o.top), 3) << lines;
                EXPECT_LE(std::abs(l + w - 1 - (o.left + o.width)), 3) << lines;
                EXPECT_LE(std::abs(t + h - 1 - (o.top + o.height)), 3) << lines;
                moved = moved || l - 1 != o.left || w != o.width;
            } else {
                EXPECT_TRUE(w >= 4 && w <= 12 && h >= 4 && h <= 12) << lines;
                EXPECT_TRUE(score >= 0.1 && score <= 0.6) << lines;
            }
        }
        EXPECT_EQ(n, 5u) << lines; // three objects, two false positives
    }
    EXPECT_TRUE(moved);
}

} // namespace
