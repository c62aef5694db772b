/*
 * Checks three C calls from the outside: a chain-code rasterizer, a block copy and an in-place
 * byte look-up. Line tests go through rasterize, which hands the call a guarded buffer and returns
 * count and codes together; expect_line then replays the codes and measures each pixel against the
 * ideal line in integers. The copy and look-up tests compare whole strides, so a write into the
 * padding shows as well as a wrong sample. Refusal tests expect -1 and then look for stray writes.
 * The tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "platform/lumo.h"

namespace {

// The direction table callers walk chains with.
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
// Codes 1 to 3 lower y and codes 5 to 7 raise it, so the line from (0, 3) up to (0, 0) reads 222.
constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// codes holds exactly count characters, or none when count is zero or negative.
struct Chain {
    int32_t count;
    std::string codes;
};

Chain rasterize(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Widened before the subtraction, since INT32_MAX - INT32_MIN does not fit 32 bits. The longer
    // axis sets the number of steps: (0,0) to (4,2) gives n = 4 and a 6-byte buffer, bytes 0 to 4
    // for the call and byte 5 as the guard.
    const int64_t n = std::max(std::llabs(int64_t{x1} - x0), std::llabs(int64_t{y1} - y0));
    std::string buffer(static_cast<std::size_t>(n) + 2, '#'); // one guard byte beyond the room callers give
    const int32_t count = lumo_rasterize_8conn(buffer.data(), x0, y0, x1, y1);
    EXPECT_EQ(buffer.back(), '#') << "written past max(|dx|,|dy|) + 1 bytes";
    return {count, buffer.substr(0, count > 0 ? static_cast<std::size_t>(count) : 0)};
}

// Walks the chain from the start: every code a step of the table, the walk
// ends on the end point, and every pixel lies within half a pixel of the
// true line along the minor axis (so the line is as straight as it can be).
void expect_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ")->(" << x1 << "," << y1 << ")");
    const Chain chain = rasterize(x0, y0, x1, y1);
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    // Has to end the check on a mismatch, because the loop indexes codes up to n - 1.
    ASSERT_EQ(chain.count, n);
    int64_t x = x0, y = y0;
    for (int64_t i = 0; i < n; ++i) {
        const char c = chain.codes[static_cast<std::size_t>(i)];
        // Tested before the tables are indexed, as another character would read outside their 8
        // entries.
        ASSERT_TRUE(c >= '0' && c <= '7') << "code " << int{c};
        x += kStepX[c - '0'];
        y += kStepY[c - '0'];
        // Distance from the ideal line, scaled by n: |(x - x0) * n - dx * (i + 1)| along x, same along y.
        const int64_t ex = (x - x0) * n - dx * (i + 1);
        const int64_t ey = (y - y0) * n - dy * (i + 1);
        // On the longer axis the error is a multiple of n, so this bound forces it to zero: that
        // axis must advance on each step. On the shorter axis a tie passes: the first 0 of (0,0)
        // to (4,2) gives ey = 0 * 4 - 2 * 1 = -2, and 2 * 2 <= 4.
        ASSERT_LE(2 * std::llabs(ex), n) << "step " << i;
        ASSERT_LE(2 * std::llabs(ey), n) << "step " << i;
    }
    EXPECT_EQ(x, x1);
    EXPECT_EQ(y, y1);
}

TEST(LumoRasterize, KnownChains) {
    struct Case {
        int32_t x0, y0, x1, y1;
        const char *codes;
    };
    // The last two rows pin the ties that expect_line leaves open. From (0,0) to (4,2) the line is
    // at y = 0.5 when x = 1, and the walk must stay at 0 there, hence 0707 and not 7070.
    const Case cases[] = {
        {2, 5, 6, 5, "0000"}, {6, 5, 2, 5, "4444"},  {0, 3, 0, 0, "222"},  {0, 0, 0, 3, "666"},
        {0, 0, 3, -3, "111"}, {0, 0, -3, -3, "333"}, {0, 0, -3, 3, "555"}, {0, 0, 3, 3, "777"},
        {0, 0, 1, 0, "0"},    {0, 0, 4, 2, "0707"},  {0, 0, 2, 4, "6767"},
    };
    for (const Case &c : cases) {
        const Chain chain = rasterize(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(chain.count, static_cast<int32_t>(std::string(c.codes).size()));
        EXPECT_EQ(chain.codes, c.codes) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
    }
}

// With n = 0 not even a terminator may land in the first byte. The second call repeats this at the
// ends of the coordinate range.
TEST(LumoRasterize, APointHasNoSteps) {
    char buffer[2] = {'#', '#'};
    EXPECT_EQ(lumo_rasterize_8conn(buffer, 7, -3, 7, -3), 0);
    EXPECT_EQ(lumo_rasterize_8conn(buffer, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX), 0);
    EXPECT_EQ(buffer[0], '#');
}

// Every end point around two starts: all eight octants, both axes, both
// diagonals and every slope in between.
TEST(LumoRasterize, EveryShortLineIsAStraightEightConnectedWalk) {
    // Each start gets 27 x 27 end points, itself included. The start away from the origin exposes
    // code that mixes up coordinates and differences.
    for (const auto &[x0, y0] : {std::pair{0, 0}, std::pair{-5, 9}}) {
        for (int32_t dy = -13; dy <= 13; ++dy) {
            for (int32_t dx = -13; dx <= 13; ++dx) {
                expect_line(x0, y0, x0 + dx, y0 + dy);
            }
        }
    }
}

// The lines at INT32_MIN and INT32_MAX are short, 1000 and 1001 steps, so they test overflow at
// the range's ends and not length. The last one takes 1000003 steps close to a diagonal, where a
// drifting error term would show.
TEST(LumoRasterize, LongLinesAndExtremeCoordinates) {
    expect_line(-40000, -30000, 40000, 31000);
    expect_line(32767, -32768, -32768, 32767);
    expect_line(65534, 3, -65535, -1);
    expect_line(INT32_MAX - 1000, INT32_MIN, INT32_MAX, INT32_MIN + 301);
    expect_line(INT32_MIN + 77, INT32_MAX, INT32_MIN, INT32_MAX - 1001);
    expect_line(0, 0, 1000003, 999999);
}

TEST(LumoRasterize, RefusesWhatItCannotReport) {
    char c = '#';
    EXPECT_EQ(lumo_rasterize_8conn(nullptr, 0, 0, 5, 5), -1);
    // Null is refused even for a point, which has no steps to store.
    EXPECT_EQ(lumo_rasterize_8conn(nullptr, 0, 0, 0, 0), -1);
    // 2^32 - 1 steps do not fit a 32-bit count: refused before anything is written.
    EXPECT_EQ(lumo_rasterize_8conn(&c, INT32_MIN, 0, INT32_MAX, 0), -1);
    // From 2^31 - 1 down to -2 is 2^31 + 1 steps, again more than INT32_MAX. The buffer is the
    // single byte c, so a first write would change it.
    EXPECT_EQ(lumo_rasterize_8conn(&c, 0, INT32_MAX, 0, -2), -1);
    EXPECT_EQ(c, '#');
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
std::vector<uint8_t> random_bytes(std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(n);
    for (uint8_t &b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

TEST(LumoCopy, CopiesTheBlockRowByRowAndNothingElse) {
    struct Case {
        int32_t width, height, src_stride, dst_stride;
    };
    // Strides equal to the width, wider on both sides, and wider on one side only, so that
    // swapping the two strides misplaces samples.
    const Case cases[] = {{1, 1, 1, 1}, {5, 3, 5, 5}, {5, 3, 9, 64}, {67, 4, 128, 67}, {1920, 2, 1920, 1984}};
    for (const Case &c : cases) {
        const std::vector<uint8_t> src = random_bytes(static_cast<std::size_t>(c.src_stride * c.height), 1);
        std::vector<uint8_t> dst(static_cast<std::size_t>(c.dst_stride * c.height), 0xA5);
        ASSERT_EQ(lumo_pixop_copy_u8(dst.data(), c.dst_stride, src.data(), c.src_stride, c.width, c.height), 0);
        for (int32_t y = 0; y < c.height; ++y) {
            // Runs over the full stride: from width on, the filler must have survived.
            for (int32_t x = 0; x < c.dst_stride; ++x) {
                const uint8_t want = x < c.width ? src[static_cast<std::size_t>(y * c.src_stride + x)] : 0xA5;
                ASSERT_EQ(dst[static_cast<std::size_t>(y * c.dst_stride + x)], want) << c.width << " " << x << "," << y;
            }
        }
    }
}

TEST(LumoCopy, RefusesBadArgumentsWithoutWriting) {
    // Ones over zeros: a copied byte would show in the final comparison.
    std::vector<uint8_t> src(64, 1), dst(64, 0);
    EXPECT_EQ(lumo_pixop_copy_u8(nullptr, 8, src.data(), 8, 8, 8), -1);
    EXPECT_EQ(lumo_pixop_copy_u8(dst.data(), 8, nullptr, 8, 8, 8), -1);
    EXPECT_EQ(lumo_pixop_copy_u8(dst.data(), 8, src.data(), 8, 0, 8), -1);
    EXPECT_EQ(lumo_pixop_copy_u8(dst.data(), 8, src.data(), 8, 8, -1), -1);
    EXPECT_EQ(lumo_pixop_copy_u8(dst.data(), 7, src.data(), 8, 8, 8), -1); // rows would overlap
    EXPECT_EQ(lumo_pixop_copy_u8(dst.data(), 8, src.data(), -8, 8, 8), -1);
    EXPECT_EQ(dst, std::vector<uint8_t>(64, 0));
}

TEST(LumoLut, ReplacesEveryByteOfTheBlockInPlace) {
    std::vector<uint8_t> table(256);
    std::iota(table.begin(), table.end(), uint8_t{0});
    // A permutation gives each index a different result, so a look-up of the wrong entry cannot
    // pass through equal values.
    std::shuffle(table.begin(), table.end(), std::mt19937(7));
    struct Case {
        int32_t width, height, stride;
    };
    const Case cases[] = {{1, 1, 1}, {256, 1, 256}, {31, 3, 31}, {33, 5, 64}, {100, 7, 101}, {1920, 3, 1920}};
    for (const Case &c : cases) {
        std::vector<uint8_t> plane = random_bytes(static_cast<std::size_t>(c.stride * c.height), 3);
        if (c.width == 256) {
            std::iota(plane.begin(), plane.end(), uint8_t{0}); // every entry once
        }
        // The look-up overwrites its own input, so the expected values need the bytes from before
        // the call.
        const std::vector<uint8_t> before = plane;
        ASSERT_EQ(lumo_pixop_lut_u8(plane.data(), c.stride, c.width, c.height, table.data()), 0);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            // The position within the row tells block from padding: at width 33 and stride 64,
            // byte 97 is position 33 of row 1 and must stay as it was.
            const bool in_block = static_cast<int32_t>(i % static_cast<std::size_t>(c.stride)) < c.width;
            ASSERT_EQ(plane[i], in_block ? table[before[i]] : before[i]) << c.width << "x" << c.height << " at " << i;
        }
    }
}

TEST(LumoLut, RefusesBadArgumentsWithoutWriting) {
    // A table of zeros would turn a 9 into a 0, so a write shows.
    std::vector<uint8_t> plane(64, 9), table(256, 0);
    EXPECT_EQ(lumo_pixop_lut_u8(nullptr, 8, 8, 8, table.data()), -1);
    EXPECT_EQ(lumo_pixop_lut_u8(plane.data(), 8, 8, 8, nullptr), -1);
    EXPECT_EQ(lumo_pixop_lut_u8(plane.data(), 8, 0, 8, table.data()), -1);
    EXPECT_EQ(lumo_pixop_lut_u8(plane.data(), 8, 8, 0, table.data()), -1);
    EXPECT_EQ(lumo_pixop_lut_u8(plane.data(), 4, 8, 8, table.data()), -1);
    EXPECT_EQ(plane, std::vector<uint8_t>(64, 9));
}

} // namespace
