// The clip of the motion line, exactly: the worked examples, a motion vector
// beyond the 16-bit range, and a sweep that holds the 64-bit clip to the
// 16-bit arithmetic for every end point that 16 bits can carry.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "sy_saver_p.h"

namespace {

using sy::saver::clip_motion_end;

struct ClipCase {
    int32_t s;
    sy_point c;
    int32_t mx;
    int32_t my;
    sy_point end;
};

TEST(SaverSceneClip, WorkedExamples) {
    const ClipCase cases[] = {
        {8, {128, 0}, 256, 100, {256, 50}},   // across x only
        {8, {0, 0}, 512, -1024, {128, -256}}, // across x to (256, -512), then across y
        {8, {0, 0}, -300, 100, {-256, 85}},   // the left border
        {8, {300, 0}, 0, 10, {256, 0}},       // the centroid beyond the border: d = 0
        {0, {0, 0}, 3, 1, {1, 0}},            // no fraction bits
        {8, {0, 0}, 300, 300, {256, 255}},    // the ratio rounded to 8 bits: not (256, 256)
        {8, {10, 20}, 50, -30, {60, -10}},    // inside: unchanged
        {8, {0, 0}, 256, -256, {256, -256}},  // on the corner: unchanged
        {14, {0, 0}, 40000, 0, {16384, 0}},   // the widest scene
        {14, {-16384, 16384}, -5, 7, {-16384, 16384}},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "s=" << c.s << " c=(" << c.c.x << "," << c.c.y << ") m=(" << c.mx << "," << c.my << ")");
        const sy_point e = clip_motion_end(c.c, int64_t{c.c.x} + c.mx, int64_t{c.c.y} + c.my, c.s);
        EXPECT_EQ(e.x, c.end.x);
        EXPECT_EQ(e.y, c.end.y);
    }
}

// Kept to 16 bits before the clip, (40000, 1000) would wrap to (-25536, 1000)
// and land on the left border; formed in 64 bits it goes right.
TEST(SaverSceneClip, MotionBeyondSixteenBitsKeepsItsDirection) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const ClipCase cases[] = {
        {8, {0, 0}, 40000, 1000, {256, 8}},       {8, {0, 0}, 100, -40000, {1, -256}},
        {8, {100, 0}, kMax, 0, {256, 0}},         {8, {0, 0}, kMin, kMin, {-256, 0}},
        {8, {-200, 200}, kMax, kMax, {256, 200}}, // the ratio rounds to 0 at 8 bits
        {0, {0, 0}, kMax, kMin, {1, 0}},          {14, {16383, -16383}, kMax, kMin, {16384, -16383}},
    };
    for (const ClipCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "s=" << c.s << " m=(" << c.mx << "," << c.my << ")");
        const sy_point e = clip_motion_end(c.c, int64_t{c.c.x} + c.mx, int64_t{c.c.y} + c.my, c.s);
        EXPECT_EQ(e.x, c.end.x);
        EXPECT_EQ(e.y, c.end.y);
    }
}

// The clip as the overlay first had it: the end point a 16-bit point, the
// differences in 32 bits, the ratio and the offset in 64.
sy_point clip16(sy_point c, sy_point e, int32_t s) {
    const int32_t limit = 1 << s;
    auto pass = [&](int16_t &ea, int16_t &eb, int16_t ca, int16_t cb) {
        if (!(ea > limit || ea < -limit)) {
            return;
        }
        const int32_t border = ea < -limit ? -limit : limit;
        const int32_t d = ea - ca;
        const int32_t m = border - ca;
        int32_t h = (d < 0 ? -d : d) / 2;
        if (m < 0) {
            h = -h;
        }
        const int64_t r = d == 0 ? 0 : (int64_t{m} * (int64_t{1} << s) + h) / d;
        const int64_t q = int64_t{eb} - cb;
        const int64_t t = s == 0 ? q * r : (((q * r) >> (s - 1)) + 1) >> 1;
        ea = static_cast<int16_t>(border);
        eb = static_cast<int16_t>(cb + t);
    };
    pass(e.x, e.y, c.x, c.y);
    pass(e.y, e.x, c.y, c.x);
    return e;
}

TEST(SaverSceneClip, AgreesWithSixteenBitArithmeticWhereverItFits) {
    uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&state]() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 32);
    };
    long compared = 0;
    for (int32_t s = 0; s <= sy::saver::kMaxMotionFractionBits; ++s) {
        const int32_t limit = 1 << s;
        for (int i = 0; i < 20000; ++i) {
            // A centroid within the borders, an end point anywhere in 16 bits.
            const auto cx =
                static_cast<int16_t>(static_cast<int32_t>(next() % static_cast<uint32_t>(2 * limit + 1)) - limit);
            const auto cy =
                static_cast<int16_t>(static_cast<int32_t>(next() % static_cast<uint32_t>(2 * limit + 1)) - limit);
            const auto ex = static_cast<int16_t>(next());
            const auto ey = static_cast<int16_t>(next() >> (next() % 16));
            const sy_point c{cx, cy};
            const sy_point got = clip_motion_end(c, ex, ey, s);
            const sy_point want = clip16(c, sy_point{ex, ey}, s);
            ASSERT_EQ(got.x, want.x) << "s=" << s << " c=(" << cx << "," << cy << ") e=(" << ex << "," << ey << ")";
            ASSERT_EQ(got.y, want.y) << "s=" << s << " c=(" << cx << "," << cy << ") e=(" << ex << "," << ey << ")";
            ASSERT_LE(got.x, limit);
            ASSERT_GE(got.x, -limit);
            ASSERT_LE(got.y, limit);
            ASSERT_GE(got.y, -limit);
            ++compared;
        }
    }
    EXPECT_EQ(compared, 15 * 20000);
}

TEST(SaverSceneClip, AnyMotionVectorEndsWithinTheBorders) {
    uint64_t state = 12345;
    auto next = [&state]() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 32);
    };
    for (int32_t s = 0; s <= sy::saver::kMaxMotionFractionBits; ++s) {
        const int32_t limit = 1 << s;
        for (int i = 0; i < 20000; ++i) {
            const auto cx =
                static_cast<int16_t>(static_cast<int32_t>(next() % static_cast<uint32_t>(2 * limit + 1)) - limit);
            const auto cy =
                static_cast<int16_t>(static_cast<int32_t>(next() % static_cast<uint32_t>(2 * limit + 1)) - limit);
            const auto mx = static_cast<int32_t>(next());
            const auto my = static_cast<int32_t>(next()) >> (next() % 32);
            const sy_point e = clip_motion_end(sy_point{cx, cy}, int64_t{cx} + mx, int64_t{cy} + my, s);
            ASSERT_LE(e.x, limit);
            ASSERT_GE(e.x, -limit);
            ASSERT_LE(e.y, limit);
            ASSERT_GE(e.y, -limit);
        }
    }
}

TEST(SaverSceneClip, FractionBitsOutsideTheMotionRangeLeaveTheCentroid) {
    for (const int32_t s : {-1, 15, 31, 40, std::numeric_limits<int32_t>::min()}) {
        const sy_point e = clip_motion_end(sy_point{3, -4}, 1 << 20, -(1 << 20), s);
        EXPECT_EQ(e.x, 3);
        EXPECT_EQ(e.y, -4);
    }
}

} // namespace
