// Pixel colour conversions, the field palette and identity colours.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "sy_color.h"
#include "sy_polygon.h"
#include "sypolygon.hpp"

namespace {

// Checks the byte-level colour conversions in both directions, the 256-entry label palette, and
// the colour a polygon takes from its id. Hand-written cases pin rounding, limiting and overflow.
// An int64 model then checks the conversions over all RGB colours and over a grid of extreme
// inputs. The palette tests compare the lookup tables with a twelve-colour cycle, then the label
// conversion with those tables. The identity test builds on both, since its expected values are
// mostly palette colours put through the forward conversion and divided by 255.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Holds int32 values so that one type serves both byte results and inputs far outside 0..255.
struct Triple {
    int32_t a, b, c;
};

struct PixelCase {
    const char *why;
    Triple in;
    Triple out;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PixelCase. Failures then show the case's reason instead of raw bytes.
void PrintTo(const PixelCase &c, std::ostream *os) {
    *os << c.why;
}

// The fixture is empty; it exists to give these cases a suite of their own, apart from the reverse
// conversion that shares PixelCase.
class Rgb2Yc : public testing::TestWithParam<PixelCase> {};

TEST_P(Rgb2Yc, GivesDocumentedBytes) {
    const PixelCase &c = GetParam();
    // No expected result in the table is 1, so an output left unwritten fails its comparison.
    uint8_t y = 1, cb = 1, cr = 1;
    sy_color_pixel_rgb2yc(&y, &cb, &cr, static_cast<uint8_t>(c.in.a), static_cast<uint8_t>(c.in.b),
                          static_cast<uint8_t>(c.in.c));
    EXPECT_EQ(y, c.out.a);
    EXPECT_EQ(cb, c.out.b);
    EXPECT_EQ(cr, c.out.c);
}

// For blue, the Cb sum is 128 * 255 + 128 = 32768, which divided by 256 gives 128; adding the
// offset 128 makes 256, one more than a byte holds. Without the limit it would wrap to 0.
INSTANTIATE_TEST_SUITE_P(Cases, Rgb2Yc,
                         testing::Values(PixelCase{"black", {0, 0, 0}, {0, 128, 128}},
                                         PixelCase{"white", {255, 255, 255}, {255, 128, 128}},
                                         PixelCase{"mid grey", {128, 128, 128}, {128, 128, 128}},
                                         // Sums -212 and -300: truncation gives 0 and -1, flooring -1 and -2.
                                         PixelCase{"truncates toward zero", {0, 4, 0}, {2, 128, 127}},
                                         PixelCase{"blue: Cb 256 kept at 255", {0, 0, 255}, {29, 255, 108}},
                                         PixelCase{"red: Cr 256 kept at 255", {255, 0, 0}, {77, 86, 255}},
                                         PixelCase{"green", {0, 255, 0}, {149, 44, 22}},
                                         PixelCase{"palette colour 7", {237, 18, 138}, {97, 151, 228}}));

class Yc2Rgb : public testing::TestWithParam<PixelCase> {};

TEST_P(Yc2Rgb, GivesDocumentedBytes) {
    const PixelCase &c = GetParam();
    uint8_t r = 1, g = 1, b = 1;
    // Unlike the forward call, the inputs go in as int32 without a cast, which lets the table
    // reach values no byte can hold.
    sy_color_pixel_yc2rgb(&r, &g, &b, c.in.a, c.in.b, c.in.c);
    EXPECT_EQ(r, c.out.a);
    EXPECT_EQ(g, c.out.b);
    EXPECT_EQ(b, c.out.c);
}

// Trace of "small cross weights": Cb 255 and Cr 108 give d_b = 127 and d_r = -20. Red is (256 * 29
// + 127 - 358 * 20 + 128) / 256 = 519 / 256 = 2; dropping the 127 would leave 392 and give 1, so
// the case detects a missing d_b term.
INSTANTIATE_TEST_SUITE_P(Cases, Yc2Rgb,
                         testing::Values(PixelCase{"mid grey", {128, 128, 128}, {128, 128, 128}},
                                         PixelCase{"black", {0, 128, 128}, {0, 0, 0}},
                                         PixelCase{"white", {255, 128, 128}, {255, 255, 255}},
                                         PixelCase{"red and blue limited at 0", {0, 0, 0}, {0, 136, 0}},
                                         PixelCase{"red and blue limited at 255", {255, 255, 255}, {255, 120, 255}},
                                         // Red carries d_b with weight 1 and blue d_r with weight -2.
                                         PixelCase{"small cross weights", {29, 255, 108}, {2, 0, 254}},
                                         PixelCase{"blue back", {29, 255, 0}, {0, 77, 255}},
                                         // Inputs outside 0..255 enter the sums unreduced.
                                         PixelCase{"negative Y, unreduced", {-10, 200, 128}, {0, 0, 118}},
                                         PixelCase{"Cb above 255, unreduced", {128, 300, 60}, {34, 118, 255}},
                                         PixelCase{"negative Cb, unreduced", {100, -40, 200}, {200, 106, 0}},
                                         PixelCase{"Y above 255", {300, 128, 128}, {255, 255, 255}},
                                         PixelCase{"Y -1", {-1, 128, 128}, {0, 0, 0}},
                                         // Sums that leave int32: the results are still the limited true values.
                                         PixelCase{"Y INT32_MAX", {kMax, 128, 128}, {255, 255, 255}},
                                         PixelCase{"Y INT32_MIN", {kMin, 128, 128}, {0, 0, 0}},
                                         PixelCase{"Cb INT32_MAX", {128, kMax, 128}, {255, 0, 255}},
                                         PixelCase{"Cb INT32_MIN", {128, kMin, 128}, {0, 255, 0}},
                                         PixelCase{"Cr INT32_MAX", {128, 128, kMax}, {255, 0, 0}},
                                         PixelCase{"Cr INT32_MIN", {128, 128, kMin}, {0, 255, 255}},
                                         PixelCase{"all INT32_MAX", {kMax, kMax, kMax}, {255, 0, 255}},
                                         PixelCase{"all INT32_MIN", {kMin, kMin, kMin}, {0, 255, 0}},
                                         PixelCase{"MAX MIN MAX", {kMax, kMin, kMax}, {255, 255, 0}},
                                         PixelCase{"MIN MAX MIN", {kMin, kMax, kMin}, {0, 0, 255}}));

// Independent model: the sums in int64, truncation spelled out by sign.
int64_t trunc256(int64_t n) {
    // Integer division already truncates toward zero; the negative branch just makes that visible,
    // as in -300 giving -(300 / 256) = -1. Negating n is defined for every sum formed here, as
    // their magnitudes stay below 2^41.
    return n >= 0 ? n / 256 : -((-n) / 256);
}
// Applied after the division. Any negative sum ends at 0 whether truncated or floored, so the
// rounding direction shows only in the forward conversion, where 128 is added afterwards.
int32_t limit(int64_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int32_t>(v));
}

TEST(ColorPixel, EveryRgbColourConvertsAsModelledAndRoundTripsWithin3) {
    // All 2^24 colours: the forward conversion against the model, and the
    // way back within 3 of the start in every channel. Failures are counted
    // rather than reported one by one.
    int64_t forward_mismatches = 0;
    int64_t back_mismatches = 0;
    int worst = 0;
    for (int32_t r = 0; r < 256; ++r) {
        for (int32_t g = 0; g < 256; ++g) {
            for (int32_t b = 0; b < 256; ++b) {
                uint8_t y = 0, cb = 0, cr = 0;
                sy_color_pixel_rgb2yc(&y, &cb, &cr, static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                                      static_cast<uint8_t>(b));
                // The weights add up to 256, so white gives (256 * 255 + 128) / 256 = 255 and Y
                // needs no limit.
                const int64_t my = (77 * r + 150 * g + 29 * b + 128) / 256;
                // Only an upper limit is needed. The smallest sum, at red and green 255 with blue
                // 0, is -128 * 255 + 128 = -32512, which truncates to -127 and leaves Cb at 1. Cr
                // has the same extremes because 107 + 21 is also 128.
                const int64_t mcb = std::min<int64_t>(255, 128 + trunc256(128 * b - 85 * g - 43 * r + 128));
                const int64_t mcr = std::min<int64_t>(255, 128 + trunc256(128 * r - 107 * g - 21 * b + 128));
                // Each comparison adds 0 or 1, so one colour can count up to three mismatches.
                forward_mismatches += (y != my) + (cb != mcb) + (cr != mcr);

                uint8_t r2 = 0, g2 = 0, b2 = 0;
                sy_color_pixel_yc2rgb(&r2, &g2, &b2, y, cb, cr);
                // The reverse model starts from the bytes the library returned, not from my, mcb
                // and mcr, so a forward error is not counted again as a reverse one.
                const int64_t dy = y, db = cb - 128, dr = cr - 128;
                back_mismatches += (r2 != limit(trunc256(256 * dy + db + 358 * dr + 128))) +
                                   (g2 != limit(trunc256(256 * dy - 88 * db - 184 * dr + 128))) +
                                   (b2 != limit(trunc256(256 * dy + 454 * db - 2 * dr + 128)));
                worst = std::max({worst, std::abs(r2 - r), std::abs(g2 - g), std::abs(b2 - b)});
            }
        }
    }
    EXPECT_EQ(forward_mismatches, 0);
    EXPECT_EQ(back_mismatches, 0);
    EXPECT_LE(worst, 3);
}

TEST(ColorPixel, Yc2RgbMatchesModelOnAWideGrid) {
    // Steps through and far beyond 0..255 on every input, including both ends of int32.
    const int32_t values[] = {kMin, kMin + 1, -65536, -1000, -129, -128, -1,   0,     1,       100,      127, 128,
                              129,  200,      254,    255,   256,  383,  1000, 65536, 8388608, kMax - 1, kMax};
    for (int32_t y : values) {
        for (int32_t cb : values) {
            for (int32_t cr : values) {
                uint8_t r = 0, g = 0, b = 0;
                sy_color_pixel_yc2rgb(&r, &g, &b, y, cb, cr);
                // Widening must come before the subtraction and the multiplication: kMin - 128
                // does not fit in int32, and neither does 256 * 8388608 = 2^31. The rounding term
                // 128 is folded into base, which all three channels share.
                const int64_t db = int64_t{cb} - 128, dr = int64_t{cr} - 128, base = 256 * int64_t{y} + 128;
                // ASSERT stops at the first mismatch, so a broken conversion does not report
                // thousands of triples; the streamed values identify the one that failed.
                ASSERT_EQ(r, limit(trunc256(base + db + 358 * dr))) << y << " " << cb << " " << cr;
                ASSERT_EQ(g, limit(trunc256(base - 88 * db - 184 * dr))) << y << " " << cb << " " << cr;
                ASSERT_EQ(b, limit(trunc256(base + 454 * db - 2 * dr))) << y << " " << cb << " " << cr;
            }
        }
    }
}

struct CycleColour {
    uint8_t r, g, b;
};
// Labels start at 1, so label k uses entry (k - 1) % 12: label 13 is red again, like label 1.
// Label 0 is black and lies outside the cycle.
constexpr CycleColour kCycle[12] = {{255, 0, 0},    {0, 0, 255},     {0, 255, 0},    {255, 217, 0},
                                    {255, 0, 255},  {0, 230, 255},   {255, 166, 0},  {237, 18, 138},
                                    {179, 237, 61}, {122, 184, 207}, {255, 194, 38}, {0, 199, 140}};

TEST(ColorPalette, WholeTable) {
    EXPECT_EQ(lut_flag_r[0], 0);
    EXPECT_EQ(lut_flag_g[0], 0);
    EXPECT_EQ(lut_flag_b[0], 0);
    // Runs to 255 because the tables hold an entry there too: 254 % 12 = 2, green. The pixel
    // conversion tested below does not return it, as it reduces label 255 to 0.
    for (int k = 1; k < 256; ++k) {
        const CycleColour &c = kCycle[(k - 1) % 12];
        EXPECT_EQ(lut_flag_r[k], c.r) << "label " << k;
        EXPECT_EQ(lut_flag_g[k], c.g) << "label " << k;
        EXPECT_EQ(lut_flag_b[k], c.b) << "label " << k;
    }
}

TEST(ColorPalette, PixelLabelIsReducedMod255) {
    struct {
        uint8_t label;
        CycleColour rgb;
    } const cases[] = {{0, {0, 0, 0}},    {1, {255, 0, 0}},   {12, {0, 199, 140}},
                       {13, {255, 0, 0}}, {254, {0, 0, 255}}, {255, {0, 0, 0}}};
    for (const auto &c : cases) {
        // 7 occurs in no palette colour, so even a black result proves that all three outputs were
        // written.
        uint8_t r = 7, g = 7, b = 7;
        sy_color_pixel_field2rgb(c.label, &r, &g, &b);
        EXPECT_EQ(r, c.rgb.r) << "label " << int{c.label};
        EXPECT_EQ(g, c.rgb.g) << "label " << int{c.label};
        EXPECT_EQ(b, c.rgb.b) << "label " << int{c.label};
    }
    // Stops before 255, the one label whose colour is not the table entry of the same index.
    for (int label = 0; label < 255; ++label) {
        uint8_t r = 7, g = 7, b = 7;
        sy_color_pixel_field2rgb(static_cast<uint8_t>(label), &r, &g, &b);
        EXPECT_EQ(r, lut_flag_r[label]);
        EXPECT_EQ(g, lut_flag_g[label]);
        EXPECT_EQ(b, lut_flag_b[label]);
    }
}

// Expected colour components are floats on a 0..1 scale, in the order the polygon stores them.
struct IdentityCase {
    int32_t id;
    float y, cb, cr;
};

TEST(IdentityColour, FromIdentity) {
    constexpr float k78 = 0.78f, k55 = 0.55f;
    // The label a is id % 255 taken as a byte, so a negative remainder wraps by 256: -254 becomes
    // 2 and -128 becomes 128, while -255 leaves remainder 0. Label 0 has a fixed colour that is
    // not the palette's black.
    const IdentityCase cases[] = {
        {0, 0.0f, k78, k55},
        {255, 0.0f, k78, k55},
        {510, 0.0f, k78, k55},
        {-255, 0.0f, k78, k55},
        {1, 77 / 255.0f, 86 / 255.0f, 1.0f},
        {256, 77 / 255.0f, 86 / 255.0f, 1.0f},
        // Label 2 alone takes the override; 14 and 254 are painted the same blue.
        {2, 29 / 255.0f, 1.0f, 0.0f},
        {257, 29 / 255.0f, 1.0f, 0.0f},
        {-254, 29 / 255.0f, 1.0f, 0.0f},
        {14, 29 / 255.0f, 1.0f, 108 / 255.0f},
        {254, 29 / 255.0f, 1.0f, 108 / 255.0f},
        // -1 keeps its sign in the remainder: a = 255, which the pixel palette paints black.
        {-1, 0.0f, 128 / 255.0f, 128 / 255.0f},
        {3, 149 / 255.0f, 44 / 255.0f, 22 / 255.0f},
        // a = 45, palette colour 8 (179, 237, 61).
        {300, 200 / 255.0f, 51 / 255.0f, 114 / 255.0f},
        // INT32_MIN % 255 is -128: a = 128, palette colour 7 (237, 18, 138).
        {kMin, 97 / 255.0f, 151 / 255.0f, 228 / 255.0f},
    };
    for (const IdentityCase &c : cases) {
        const sy::polygon polygon(sy_polygon_create_as_rect(0, 0, 4, 4));
        ASSERT_TRUE(polygon);
        // Starts from a colour that no case expects, so a call that changes nothing cannot pass.
        sy_polygon_set_color(polygon.get(), 0.25f, 0.5f, 0.75f);
        sy_polygon_set_id(polygon.get(), c.id);
        sy_polygon_set_color_using_id(polygon.get());
        const float *colour = sy_polygon_get_color(polygon.get());
        ASSERT_NE(colour, nullptr);
        // Compared exactly, without a tolerance: the library must arrive at the same float as the
        // byte divided by 255.0f.
        EXPECT_EQ(colour[0], c.y) << "id " << c.id;
        EXPECT_EQ(colour[1], c.cb) << "id " << c.id;
        EXPECT_EQ(colour[2], c.cr) << "id " << c.id;
        // The polygon must keep the full id; the reduction to a label serves only the choice of
        // colour.
        EXPECT_EQ(sy_polygon_get_id(polygon.get()), c.id);
    }
}

} // namespace
