// The renderers' internal routines: the edge blend, the Q16 rounding and one
// outline segment, the last with the raster library interposed so that the
// test can hand it chains the real rasteriser never makes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "image_fixture.h"
#include "interpose.h"
#include "pixel_writes.h"
#include "platform/lumo.h"
#include "platform/vision.h"
#include "sy_render_p.h"

namespace {

using sy::render::draw_contour_segment;
using sy::render::edge_blend;
using Write = sytest::PixelWrite;

std::vector<Write> &g_writes = sytest::pixel_write_log().writes;
// When set, the rasteriser fills the buffer with these codes (at most the
// buffer's room, max(|dx|, |dy|) + 1) and returns g_chain_result.
bool g_inject = false;
std::string g_chain;
int32_t g_chain_result = 0;
// Lines the rasteriser was asked for whose room is at least this many bytes;
// such a line is answered with no codes instead of being walked.
int64_t g_huge_room = INT64_MAX;
int g_huge_lines = 0;

// This program defines lumo_rasterize_8conn itself, so the linker would drop
// liblumo as not needed and the forward below would find nothing; a reference
// to another of its functions keeps it among the libraries loaded.
__attribute__((used)) const void *const keep_liblumo = reinterpret_cast<const void *>(&lumo_pixop_copy_u8);

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t
lumo_rasterize_8conn(char *chain, int32_t x0, int32_t y0, int32_t x1, int32_t y1) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(char *, int32_t, int32_t, int32_t, int32_t);
    static const Fn next = sytest::next_definition<Fn>("lumo_rasterize_8conn");
    if (std::max(std::llabs(int64_t{x1} - x0), std::llabs(int64_t{y1} - y0)) + 1 >= g_huge_room) {
        ++g_huge_lines;
        return 0;
    }
    if (!g_inject) {
        return next(chain, x0, y0, x1, y1);
    }
    const auto room = static_cast<std::size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1);
    std::memcpy(chain, g_chain.data(), std::min(room, g_chain.size()));
    return g_chain_result;
}

namespace {

// The blend's last three steps, written out from their description.
float blend_at(float d, float v, float b, float e) {
    const float r = v + ((d * d) * d) * e * (b - v);
    const float lo = std::fmin(v, b);
    const float hi = std::fmax(v, b);
    return r < lo ? lo : (r > hi ? hi : r);
}

struct BlendCase {
    const char *what;
    sy_box box;
    int32_t i, j;
    float v, b, e;
    float d; // the normalised distance the pixel must get
};

TEST(EdgeBlend, DistanceFromTheBoxCentre) {
    const BlendCase cases[] = {
        {"centre keeps v", {0, 0, 10, 10}, 5, 5, 0.3f, 0.9f, 1.0f, 0.0f},
        {"right edge", {0, 0, 10, 10}, 10, 5, 0.3f, 0.9f, 1.0f, 1.0f},
        {"left edge", {0, 0, 10, 10}, 0, 5, 0.3f, 0.9f, 0.5f, 1.0f},
        {"bottom edge, background below v", {0, 0, 10, 10}, 5, 10, 0.8f, 0.1f, 0.5f, 1.0f},
        {"larger of dx and dy", {0, 0, 10, 10}, 7, 6, 0.2f, 0.7f, 0.9f, 2.0f / 5.0f},
        {"larger of dx and dy, vertical", {0, 0, 10, 20}, 6, 16, 0.2f, 0.7f, 0.9f, 6.0f / 10.0f},
        {"odd width: left of the middle columns is the centre", {0, 0, 5, 5}, 2, 2, 0.2f, 0.7f, 1.0f, 0.0f},
        {"odd width: rightmost column beyond 1", {0, 0, 5, 5}, 5, 2, 0.2f, 0.7f, 0.25f, 1.5f},
        {"odd width: column before it at 1", {0, 0, 5, 5}, 4, 2, 0.2f, 0.7f, 0.25f, 1.0f},
        {"odd height: bottom row beyond 1", {0, 0, 4, 7}, 2, 7, 0.2f, 0.7f, 0.1f, 4.0f / 3.0f},
        {"box away from the origin", {-7, -3, 9, 4}, 1, -1, 0.6f, 0.2f, 0.5f, 1.0f},
        {"box away from the origin, row", {-7, -3, 9, 4}, -3, 1, 0.6f, 0.2f, 0.5f, 1.0f},
        {"softness above 1 held at the background", {0, 0, 10, 10}, 9, 5, 0.2f, 0.7f, 3.0f, 4.0f / 5.0f},
        {"negative softness keeps v", {0, 0, 10, 10}, 9, 5, 0.2f, 0.7f, -0.5f, 4.0f / 5.0f},
        {"negative softness, background below v", {0, 0, 10, 10}, 10, 10, 0.7f, 0.2f, -2.0f, 1.0f},
        // A box under 2 pixels on an axis has no half size there: that axis
        // gives no distance, and a box thin on both keeps v.
        {"zero half width, distance from rows", {0, 0, 1, 6}, 1, 6, 0.2f, 0.7f, 1.0f, 1.0f},
        {"zero half height, distance from columns", {0, 0, 8, 0}, 8, 0, 0.2f, 0.7f, 1.0f, 1.0f},
        {"zero half sizes keep v", {3, 3, 1, 1}, 4, 4, 0.2f, 0.7f, 1.0f, 0.0f},
    };
    for (const BlendCase &c : cases) {
        const float got = edge_blend(c.box, c.i, c.j, c.v, c.b, c.e);
        EXPECT_EQ(got, blend_at(c.d, c.v, c.b, c.e)) << c.what;
        EXPECT_TRUE(got >= std::fmin(c.v, c.b) && got <= std::fmax(c.v, c.b)) << c.what;
    }
    // The exact figures behind some of the rows above.
    EXPECT_EQ(edge_blend({0, 0, 10, 10}, 5, 5, 0.3f, 0.9f, 1.0f), 0.3f);
    EXPECT_EQ(edge_blend({0, 0, 10, 10}, 9, 5, 0.2f, 0.7f, -0.5f), 0.2f);
    EXPECT_EQ(edge_blend({0, 0, 10, 10}, 9, 5, 0.2f, 0.7f, 3.0f), 0.7f);
    EXPECT_EQ(edge_blend({3, 3, 1, 1}, 4, 4, 0.2f, 0.7f, 1.0f), 0.2f);
    EXPECT_EQ(edge_blend({0, 0, 5, 5}, 5, 2, 0.2f, 0.7f, 0.25f), 0.2f + 3.375f * 0.25f * (0.7f - 0.2f));
}

// Softness that is infinite or NaN: whatever comes back lies between v and b
// (never a NaN that would then be converted to an integer).
TEST(EdgeBlend, NonFiniteSoftnessStaysBetweenValueAndBackground) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const sy_box box{0, 0, 10, 10};
    struct Case {
        int32_t i;
        float v, b, e, want;
    };
    const Case cases[] = {
        {9, 0.2f, 0.7f, inf, 0.7f},  // pulled all the way to the background
        {9, 0.7f, 0.2f, inf, 0.2f},  // likewise from above
        {9, 0.2f, 0.7f, -inf, 0.2f}, // pushed away, held at v
        {5, 0.2f, 0.7f, inf, 0.2f},  // centre: 0 x inf has no value, v kept
        {9, 0.4f, 0.4f, inf, 0.4f},  // b = v: inf x 0 has no value, v kept
        {9, 0.2f, 0.7f, nan, 0.2f},  // NaN: no blend
        {5, 0.2f, 0.7f, nan, 0.2f},
    };
    for (const Case &c : cases) {
        const float got = edge_blend(box, c.i, 5, c.v, c.b, c.e);
        EXPECT_EQ(got, c.want) << c.i << " " << c.v << " " << c.b << " " << c.e;
    }
}

TEST(Q16, RoundsHalfAwayFromZeroAndNeverConvertsOutOfRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        int32_t want;
    };
    const Case cases[] = {
        {1.0f, 65536},
        {0.5f, 32768},
        {0.25f, 16384},
        {0.0f, 0},
        {-0.0f, 0},
        {0x1p-17f, 1}, // 0.5 rounds up
        {-0x1p-17f, -1},
        {0x1.fffffep-18f, 1}, // just under a half: the single-precision sum rounds to 1.0
        {-0.3f, -19661},
        {nan, 0},
        {inf, INT32_MAX},
        {-inf, INT32_MIN},
        {40000.0f, INT32_MAX},
        {-40000.0f, INT32_MIN},
        {32767.99f, static_cast<int32_t>(32767.99f * 65536.0f + 0.5f)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sy::render::q16_from_unit(c.v), c.want) << c.v;
    }
}

class Segment : public testing::Test {
protected:
    void SetUp() override {
        image_ = sytest::make_image(IMAGE_FORMAT_LUMA, 10, 10);
        ASSERT_NE(image_, nullptr);
        g_writes.clear();
        sytest::pixel_write_log().on = true;
    }
    void TearDown() override {
        sytest::pixel_write_log().on = false;
        g_inject = false;
    }
    // Draws with an injected chain; noise 0, so every write is 32768.
    void draw_injected(int32_t x0, int32_t y0, int32_t x1, int32_t y1, std::string chain, int32_t result) {
        g_inject = true;
        g_chain = std::move(chain);
        g_chain_result = result;
        draw_contour_segment(image_.get(), 0, x0, y0, x1, y1, 0.5f, 0.0f);
        g_inject = false;
    }
    std::vector<Write> row_writes(int32_t y, std::initializer_list<int32_t> xs) const {
        std::vector<Write> out;
        for (const int32_t x : xs) {
            out.push_back({0, x, y, 32768});
        }
        return out;
    }
    sytest::ImagePtr image_;
};

TEST_F(Segment, StraightRunPaintsStartThenEachStep) {
    draw_contour_segment(image_.get(), 0, 2, 5, 6, 5, 0.5f, 0.0f);
    EXPECT_EQ(g_writes, row_writes(5, {2, 3, 4, 5, 6}));
}

TEST_F(Segment, OnlyPixelsInsideTheImageArePainted) {
    draw_contour_segment(image_.get(), 0, -3, 4, 13, 4, 0.5f, 0.0f);
    EXPECT_EQ(g_writes, row_writes(4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Segment, PositionMovesOutsideTheImageAndComesBack) {
    // Two steps left out of the image, two back: only the start and the
    // return to it are painted.
    draw_injected(0, 3, 4, 3, "4400", 4);
    EXPECT_EQ(g_writes, row_writes(3, {0, 0}));
}

TEST_F(Segment, NoCodesPaintsNotEvenTheStart) {
    for (const int32_t result : {0, -1, INT32_MIN}) {
        draw_injected(2, 2, 5, 2, "000", result);
        EXPECT_TRUE(g_writes.empty()) << result;
    }
}

TEST_F(Segment, ByteOutsideTheCodesEndsTheSegment) {
    for (const char *chain : {"00x0", "008", "00/", "00\xff"}) {
        g_writes.clear();
        draw_injected(1, 1, 5, 1, chain, 4);
        EXPECT_EQ(g_writes, row_writes(1, {1, 2, 3})) << chain;
    }
}

TEST_F(Segment, CountBeyondTheBufferIsCutToIt) {
    // Room for max(|dx|, |dy|) + 1 = 3 codes; a claim of 50 reads just those.
    draw_injected(1, 6, 3, 6, "000", 50);
    EXPECT_EQ(g_writes, row_writes(6, {1, 2, 3, 4}));
}

// A segment whose chain buffer cannot be allocated paints nothing, and the
// next segment is drawn as usual. The buffer of a line of 2^31 steps is made
// to fail by lowering the address-space limit for the moment of the call.
TEST_F(Segment, ABufferThatCannotBeHadCostsOnlyItsOwnSegment) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocators abort on an address-space limit instead of returning null";
#else
    constexpr int32_t kHalf = 1 << 30; // from -2^30 to 2^30: 2^31 + 1 bytes of room
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    // The process's size now, plus room for the small segments' buffers.
    long pages = 0;
    {
        std::FILE *statm = std::fopen("/proc/self/statm", "r");
        ASSERT_NE(statm, nullptr);
        ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
        std::fclose(statm);
    }
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
    if (saved.rlim_cur != RLIM_INFINITY && saved.rlim_cur < lowered.rlim_cur) {
        lowered.rlim_cur = saved.rlim_cur;
    }
    g_huge_room = int64_t{1} << 31;
    g_huge_lines = 0;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    draw_contour_segment(image_.get(), 0, 2, 5, 6, 5, 0.5f, 0.0f);
    draw_contour_segment(image_.get(), 0, -kHalf, 3, kHalf, 3, 0.5f, 0.0f);
    draw_contour_segment(image_.get(), 0, 2, 7, 4, 7, 0.5f, 0.0f);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    g_huge_room = INT64_MAX;
    if (g_huge_lines != 0) {
        GTEST_SKIP() << "the 2 GiB chain buffer was allocated despite the limit";
    }
    std::vector<Write> want = row_writes(5, {2, 3, 4, 5, 6});
    for (const Write &w : row_writes(7, {2, 3, 4})) {
        want.push_back(w);
    }
    EXPECT_EQ(g_writes, want);
#endif
}

TEST_F(Segment, NullImageIsIgnored) {
    draw_contour_segment(nullptr, 0, 2, 5, 6, 5, 0.5f, 0.1f);
    EXPECT_TRUE(g_writes.empty());
}

} // namespace
