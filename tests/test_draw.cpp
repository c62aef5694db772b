// Filled drawing, watched call by call: the test interposes the image
// library's pixel calls and the geometry library's inside test, so that it
// sees the exact Q16 value of every write (an 8-bit plane would quantise it),
// every background read and every inside test, and where they fall among the
// random numbers the noise draws, and compares them with an
// independent model of the draw fed by a private copy of the seeded stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "image_fixture.h"
#include "interpose.h"
#include "pixel_writes.h"
#include "platform/geometry.h"
#include "platform/vision.h"
#include "reference_noise.h"
#include "sypolygon.hpp"

namespace {

// A pixel asked for: written (value is the Q16), read (value 0) or tested
// as inside (value is the answer).
using Access = sytest::PixelWrite;

std::vector<Access> &g_writes = sytest::pixel_write_log().writes;
std::vector<Access> g_reads;
// Random numbers drawn while recording, and their count at each read.
long g_draws = 0;
std::vector<long> g_read_stamps;
long g_inside_calls = 0;
std::vector<Access> g_inside; // the point asked and the answer as value
bool g_recording = false;
bool g_odd_inside = false;              // answer 2 instead of 1 at odd columns, -1 instead of 0
const ox_image *g_size_image = nullptr; // the image whose size is overridden
int32_t g_width = 0;
int32_t g_height = 0;

// Records every access while alive.
struct Recording {
    Recording() {
        g_writes.clear();
        g_reads.clear();
        g_draws = 0;
        g_read_stamps.clear();
        g_inside_calls = 0;
        g_inside.clear();
        g_recording = true;
        sytest::pixel_write_log().on = true;
        sytest::pixel_write_log().stamps.clear();
        sytest::pixel_write_log().stamp = [] { return g_draws; };
    }
    ~Recording() {
        g_recording = false;
        sytest::pixel_write_log().on = false;
        sytest::pixel_write_log().stamp = nullptr;
    }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
};

// Makes the image report another size while alive.
struct SizeOverride {
    SizeOverride(const ox_image *image, int32_t width, int32_t height) {
        g_size_image = image;
        g_width = width;
        g_height = height;
    }
    ~SizeOverride() { g_size_image = nullptr; }
    SizeOverride(const SizeOverride &) = delete;
    SizeOverride &operator=(const SizeOverride &) = delete;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ox_image_get_pixel_c(const ox_image *image, int32_t plane,
                                                                               int32_t x, int32_t y) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const ox_image *, int32_t, int32_t, int32_t);
    static const Fn next = sytest::next_definition<Fn>("ox_image_get_pixel_c");
    if (g_recording) {
        g_reads.push_back({plane, x, y, 0});
        g_read_stamps.push_back(g_draws);
    }
    return next(image, plane, x, y);
}

// Counts the process-wide stream's numbers, which the noise draws.
extern "C" __attribute__((visibility("default"))) long random() noexcept {
    using Fn = long (*)();
    static const Fn next = sytest::next_definition<Fn>("random");
    if (g_recording) {
        ++g_draws;
    }
    return next();
}

extern "C" __attribute__((visibility("default"))) int32_t ox_image_get_width(const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_get_width");
    return image != nullptr && image == g_size_image ? g_width : next(image);
}

extern "C" __attribute__((visibility("default"))) int32_t ox_image_get_height(const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_get_height");
    return image != nullptr && image == g_size_image ? g_height : next(image);
}

extern "C" __attribute__((visibility("default"))) int gm_inside_p(const sy_point *point, const sy_point *points,
                                                                  int64_t count) PLATFORM_NOEXCEPT {
    using Fn = int (*)(const sy_point *, const sy_point *, int64_t);
    static const Fn next = sytest::next_definition<Fn>("gm_inside_p");
    int inside = next(point, points, count);
    if (g_odd_inside) {
        inside = inside == 1 ? (point->x % 2 != 0 ? 2 : 1) : -1;
    }
    if (g_recording) {
        ++g_inside_calls;
        g_inside.push_back({0, point->x, point->y, inside});
    }
    return inside;
}

namespace {

sy::polygon make_rect(int16_t x, int16_t y, int16_t w, int16_t h, float cy, float cb, float cr, float noise,
                      float edge) {
    sy::polygon p(sy_polygon_create_as_rect(x, y, w, h));
    sy_polygon_set_color(p.get(), cy, cb, cr);
    sy_polygon_set_noise(p.get(), noise);
    sy_polygon_set_edge_smooth(p.get(), edge);
    return p;
}

// A background that differs from pixel to pixel and plane to plane, so that
// a blend toward the wrong pixel or plane shows.
void paint_gradient(ox_image *image) {
    const int32_t w = ox_image_get_width(image);
    const int32_t h = ox_image_get_height(image);
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t stride = 0;
        uint8_t *p = ox_image_write_pixels_c(image, plane, &stride);
        if (!p) {
            continue;
        }
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                p[static_cast<std::ptrdiff_t>(y) * stride + x] =
                    static_cast<uint8_t>((x * 37 + y * 11 + plane * 90) & 255);
            }
        }
    }
}

// The blend written out from its description, kept apart from the library's.
float model_blend(int32_t bx, int32_t by, int32_t bw, int32_t bh, int32_t i, int32_t j, float v, float b, float e) {
    const int32_t hw = bw / 2;
    const int32_t hh = bh / 2;
    const float dx = static_cast<float>(std::abs(bx + hw - i)) / static_cast<float>(hw);
    const float dy = static_cast<float>(std::abs(by + hh - j)) / static_cast<float>(hh);
    const float d = dx > dy ? dx : dy;
    const float r = v + ((d * d) * d) * e * (b - v);
    const float lo = std::fmin(v, b);
    const float hi = std::fmax(v, b);
    return r < lo ? lo : (r > hi ? hi : r);
}

struct Expected {
    std::vector<Access> writes;
    std::vector<Access> reads;
    // The numbers drawn before each write and read: a plane is read and
    // written right after its own sample, before the next plane's.
    std::vector<long> write_stamps;
    std::vector<long> read_stamps;
};

// What drawing the rectangle (x, y, w, h) should do: its strictly inside
// pixels in scan order, those outside the image left out, each plane's value
// from the replayed stream, blended toward the background read beforehand.
Expected model_rect_fill(const ox_image *image, int32_t x, int32_t y, int32_t w, int32_t h, const float color[3],
                         float noise, float edge, sytest::NoiseReplay &replay) {
    const int32_t W = ox_image_get_width(image);
    const int32_t H = ox_image_get_height(image);
    const bool luma = ox_image_get_format(image) == IMAGE_FORMAT_LUMA;
    const bool equal = color[0] == color[1] && color[1] == color[2];
    std::vector<std::vector<int32_t>> background;
    for (int32_t plane = 0; plane < 3; ++plane) {
        background.push_back(sytest::plane_q16(image, plane));
    }
    Expected out;
    for (int32_t j = y + 1; j < y + h; ++j) {
        for (int32_t i = x + 1; i < x + w; ++i) {
            if (i < 0 || i >= W || j < 0 || j >= H) {
                continue;
            }
            const int32_t planes = luma || equal ? 1 : 3;
            int32_t q0 = 0;
            for (int32_t plane = 0; plane < planes; ++plane) {
                float v = replay.next_rand(color[plane], 0.0f, 1.0f, noise);
                if (edge != 0.0f) {
                    out.reads.push_back({plane, i, j, 0});
                    out.read_stamps.push_back(static_cast<long>(replay.used()));
                    const float b = static_cast<float>(background[plane][j * W + i]) * 0x1p-16f;
                    v = model_blend(x, y, w, h, i, j, v, b, edge);
                }
                const int32_t q = sytest::q16(v);
                out.writes.push_back({plane, i, j, q});
                out.write_stamps.push_back(static_cast<long>(replay.used()));
                q0 = plane == 0 ? q : q0;
            }
            if (!luma && equal) {
                out.writes.push_back({1, i, j, q0});
                out.writes.push_back({2, i, j, q0});
                out.write_stamps.insert(out.write_stamps.end(), 2, static_cast<long>(replay.used()));
            }
        }
    }
    return out;
}

void expect_same_accesses(const std::vector<Access> &got, const std::vector<Access> &want, const char *what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k], want[k]) << what << " #" << k << ": got plane " << got[k].plane << " (" << got[k].x << ","
                                   << got[k].y << ") = " << got[k].value << ", want plane " << want[k].plane << " ("
                                   << want[k].x << "," << want[k].y << ") = " << want[k].value;
    }
}

struct OrderCase {
    const char *name;
    int32_t format;
    float color[3];
    float noise;
    float edge;
    long draws_per_pixel;
};

// Test listings show the case's name rather than its bytes.
void PrintTo(const OrderCase &c, std::ostream *os) {
    *os << c.name;
}

class FillOrder : public testing::TestWithParam<OrderCase> {};

// The rectangle (-3, -2, 9, 7) on an 8x6 image: partly outside on the left
// and top, so the scan also has to skip pixels, and its box (hence the blend)
// reaches beyond the image.
TEST_P(FillOrder, WritesAndDrawsMatchTheReplayedStream) {
    const OrderCase &c = GetParam();
    constexpr unsigned kSeed = 20240611u;
    auto image = sytest::make_image(c.format, 8, 6);
    ASSERT_NE(image, nullptr);
    paint_gradient(image.get());
    auto polygon = make_rect(-3, -2, 9, 7, c.color[0], c.color[1], c.color[2], c.noise, c.edge);
    ASSERT_TRUE(polygon);

    sytest::NoiseReplay replay(kSeed);
    const Expected want = model_rect_fill(image.get(), -3, -2, 9, 7, c.color, c.noise, c.edge, replay);

    int result = -1;
    long used = 0;
    long inside_calls = 0;
    {
        Recording recording;
        used = sytest::draws_consumed(kSeed, [&] { result = sy_polygon_draw(polygon.get(), image.get()); });
        inside_calls = g_inside_calls;
    }
    EXPECT_EQ(result, 1);
    expect_same_accesses(g_writes, want.writes, "write");
    expect_same_accesses(g_reads, want.reads, "read");
    EXPECT_EQ(sytest::pixel_write_log().stamps, want.write_stamps) << "numbers drawn before each write";
    EXPECT_EQ(g_read_stamps, want.read_stamps) << "numbers drawn before each read";
    // Strictly inside and in the image: columns 0..5, rows 0..4.
    EXPECT_EQ(used, 30 * c.draws_per_pixel);
    EXPECT_EQ(static_cast<std::size_t>(used), replay.used());
    // One inside test per box pixel in the image (columns 0..6, rows 0..5),
    // none for the box pixels outside it.
    EXPECT_EQ(inside_calls, 7 * 6);
}

INSTANTIATE_TEST_SUITE_P(
    Draw, FillOrder,
    testing::Values(OrderCase{"differing_yc", IMAGE_FORMAT_YC, {0.2f, 0.5f, 0.8f}, 0.1f, 0.0f, 6},
                    OrderCase{"differing_rgb", IMAGE_FORMAT_RGB, {0.9f, 0.1f, 0.4f}, 0.3f, 0.0f, 6},
                    OrderCase{"all_equal_yc", IMAGE_FORMAT_YC, {0.4f, 0.4f, 0.4f}, 0.1f, 0.0f, 2},
                    OrderCase{"luma", IMAGE_FORMAT_LUMA, {0.3f, 0.6f, 0.9f}, 0.1f, 0.0f, 2},
                    OrderCase{"noise_free", IMAGE_FORMAT_YC, {0.2f, 0.5f, 0.8f}, 0.0f, 0.0f, 0},
                    OrderCase{"negative_zero_noise", IMAGE_FORMAT_YC, {0.2f, 0.5f, 0.8f}, -0.0f, 0.0f, 0},
                    OrderCase{"differing_soft", IMAGE_FORMAT_YC, {0.2f, 0.5f, 0.8f}, 0.05f, 0.7f, 6},
                    OrderCase{"all_equal_soft", IMAGE_FORMAT_YC, {0.6f, 0.6f, 0.6f}, 0.05f, 0.7f, 2},
                    OrderCase{"luma_soft", IMAGE_FORMAT_LUMA, {0.6f, 0.1f, 0.1f}, 0.05f, 2.5f, 2},
                    OrderCase{"negative_soft", IMAGE_FORMAT_YC, {0.2f, 0.5f, 0.8f}, 0.05f, -0.5f, 6}),
    [](const testing::TestParamInfo<OrderCase> &param_info) { return std::string(param_info.param.name); });

// Draws the polygon while recording; the writes keyed by plane and pixel.
int32_t written(int32_t plane, int32_t x, int32_t y) {
    for (auto it = g_writes.rbegin(); it != g_writes.rend(); ++it) {
        if (it->plane == plane && it->x == x && it->y == y) {
            return it->value;
        }
    }
    return -1;
}

TEST(Draw, FlatColourWritesItsQ16InsideAndLeavesTheOutlineAlone) {
    struct Flat {
        float color[3];
        int32_t q[3];
    };
    for (const Flat &f : {Flat{{1.0f, 1.0f, 1.0f}, {65536, 65536, 65536}},
                          Flat{{0.5f, 0.25f, 0.75f}, {32768, 16384, 49152}}, Flat{{0.0f, 0.0f, 0.0f}, {0, 0, 0}}}) {
        auto image = sytest::make_image(IMAGE_FORMAT_YC, 10, 8);
        paint_gradient(image.get());
        std::vector<std::vector<uint8_t>> before;
        for (int32_t plane = 0; plane < 3; ++plane) {
            before.push_back(sytest::plane_samples(image.get(), plane));
        }
        auto polygon = make_rect(2, 1, 5, 4, f.color[0], f.color[1], f.color[2], 0.0f, 0.0f);
        long used = -1;
        {
            Recording recording;
            used = sytest::draws_consumed(7u, [&] { EXPECT_EQ(sy_polygon_draw(polygon.get(), image.get()), 1); });
        }
        EXPECT_EQ(used, 0);
        EXPECT_EQ(g_writes.size(), 4u * 3u * 3u);
        for (const Access &w : g_writes) {
            EXPECT_EQ(w.value, f.q[w.plane]) << "plane " << w.plane;
        }
        for (int32_t plane = 0; plane < 3; ++plane) {
            const auto after = sytest::plane_samples(image.get(), plane);
            for (int32_t y = 0; y < 8; ++y) {
                for (int32_t x = 0; x < 10; ++x) {
                    const bool inside = x > 2 && x < 7 && y > 1 && y < 5;
                    if (!inside) { // the outline and everything beyond it
                        EXPECT_EQ(after[y * 10 + x], before[plane][y * 10 + x]) << plane << " " << x << "," << y;
                    }
                }
            }
        }
    }
}

// The rectangle (0, 0, 11, 11): box half sizes 5, centre (5, 5); the pixels
// (10, 5) and (5, 10) are strictly inside and at d = 1.
TEST(Draw, EdgeBlendKeepsTheCentreAndReachesTheBackgroundAtDistanceOne) {
    auto image = sytest::make_image(IMAGE_FORMAT_YC, 12, 12);
    paint_gradient(image.get());
    const float color[3] = {0.25f, 0.5f, 0.75f};
    std::vector<std::vector<int32_t>> background;
    for (int32_t plane = 0; plane < 3; ++plane) {
        background.push_back(sytest::plane_q16(image.get(), plane));
    }
    for (const float e : {1.0f, 0.5f}) {
        auto polygon = make_rect(0, 0, 11, 11, color[0], color[1], color[2], 0.0f, e);
        auto target = sytest::make_image(IMAGE_FORMAT_YC, 12, 12);
        paint_gradient(target.get());
        Recording recording;
        ASSERT_EQ(sy_polygon_draw(polygon.get(), target.get()), 1);
        for (int32_t plane = 0; plane < 3; ++plane) {
            EXPECT_EQ(written(plane, 5, 5), sytest::q16(color[plane])) << plane;
            for (const auto &[x, y] : {std::pair{10, 5}, std::pair{5, 10}}) {
                const int32_t read = background[plane][y * 12 + x];
                if (e == 1.0f) {
                    EXPECT_EQ(written(plane, x, y), read) << plane << " " << x << "," << y;
                } else {
                    const float b = static_cast<float>(read) * 0x1p-16f;
                    EXPECT_EQ(written(plane, x, y), sytest::q16(color[plane] + 0.5f * (b - color[plane])));
                }
            }
        }
    }
}

TEST(Draw, AllEqualComponentsCopyPlaneZerosBlendToPlanesOneAndTwo) {
    struct Case {
        float color[3];
        int32_t at_edge[3];
    };
    // Background 65536 / 0 / 0: grey copies plane 0's blend (65536) into all
    // three; differing components blend each plane toward its own background.
    for (const Case &c : {Case{{0.5f, 0.5f, 0.5f}, {65536, 65536, 65536}}, Case{{0.5f, 0.4f, 0.6f}, {65536, 0, 0}}}) {
        auto image = sytest::make_image(IMAGE_FORMAT_YC, 12, 12);
        sytest::fill_plane(image.get(), 0, 255);
        sytest::fill_plane(image.get(), 1, 0);
        sytest::fill_plane(image.get(), 2, 0);
        ASSERT_EQ(ox_image_get_pixel_c(image.get(), 0, 10, 5), 65536);
        auto polygon = make_rect(0, 0, 11, 11, c.color[0], c.color[1], c.color[2], 0.0f, 1.0f);
        Recording recording;
        ASSERT_EQ(sy_polygon_draw(polygon.get(), image.get()), 1);
        for (int32_t plane = 0; plane < 3; ++plane) {
            EXPECT_EQ(written(plane, 10, 5), c.at_edge[plane]) << plane;
        }
        const bool grey = c.color[0] == c.color[1];
        for (const Access &r : g_reads) {
            EXPECT_TRUE(!grey || r.plane == 0) << "a grey fill reads plane 0 only";
        }
    }
}

TEST(Draw, PolygonOutsideTheImagePaintsNothingAndDrawsNoNoise) {
    auto image = sytest::make_image(IMAGE_FORMAT_YC, 10, 10);
    for (const auto &[x, y] : {std::pair<int16_t, int16_t>{20, 20}, {-30, 2}, {2, -30}, {10, 0}}) {
        auto polygon = make_rect(x, y, 5, 5, 0.2f, 0.5f, 0.8f, 0.1f, 0.5f);
        Recording recording;
        long used = -1;
        used = sytest::draws_consumed(3u, [&] { EXPECT_EQ(sy_polygon_draw(polygon.get(), image.get()), 1); });
        EXPECT_EQ(used, 0);
        EXPECT_TRUE(g_writes.empty());
        EXPECT_TRUE(g_reads.empty());
        EXPECT_EQ(g_inside_calls, 0) << x << "," << y;
    }
}

TEST(Draw, NothingToDrawOnReturnsZero) {
    auto image = sytest::make_image(IMAGE_FORMAT_YC, 10, 10);
    auto polygon = make_rect(1, 1, 5, 5, 0.2f, 0.5f, 0.8f, 0.1f, 0.5f);
    auto hidden = make_rect(1, 1, 5, 5, 0.2f, 0.5f, 0.8f, 0.1f, 0.5f);
    sy_polygon_set_visible(hidden.get(), false);
    Recording recording;
    EXPECT_EQ(sytest::draws_consumed(1u,
                                     [&] {
                                         EXPECT_EQ(sy_polygon_draw(nullptr, image.get()), 0);
                                         EXPECT_EQ(sy_polygon_draw(polygon.get(), nullptr), 0);
                                         EXPECT_EQ(sy_polygon_draw(hidden.get(), image.get()), 0);
                                         for (const auto &[w, h] : {std::pair{0, 10}, {10, 0}, {-1, 10}, {10, -5}}) {
                                             SizeOverride size(image.get(), w, h);
                                             EXPECT_EQ(sy_polygon_draw(polygon.get(), image.get()), 0);
                                         }
                                     }),
              0);
    EXPECT_TRUE(g_writes.empty());
    EXPECT_EQ(g_inside_calls, 0);
}

// Only an answer of exactly 1 counts as inside; 2 and -1 are both outside.
TEST(Draw, OnlyAnInsideAnswerOfOnePaints) {
    auto image = sytest::make_image(IMAGE_FORMAT_LUMA, 10, 8);
    auto polygon = make_rect(1, 1, 7, 5, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
    Recording recording;
    g_odd_inside = true;
    const int result = sy_polygon_draw(polygon.get(), image.get());
    g_odd_inside = false;
    EXPECT_EQ(result, 1);
    std::vector<Access> want;
    for (int32_t y = 2; y < 6; ++y) {
        for (const int32_t x : {2, 4, 6}) {
            want.push_back({0, x, y, 32768});
        }
    }
    expect_same_accesses(g_writes, want, "write");
}

// Beyond 32767 columns or rows the image rectangle cannot be held in 16 bits;
// a wrapped one would miss the polygon, so the fill must still happen.
TEST(Draw, ImagesBeyondSixteenBitsAreStillPainted) {
    struct Case {
        int32_t w, h;
        int16_t x, y, rw, rh;
    };
    for (const Case &c :
         {Case{40000, 3, 32700, 0, 67, 2}, Case{3, 40000, 0, 32700, 2, 67}, Case{33000, 2, 0, 0, 3, 2}}) {
        auto image = sytest::make_image(IMAGE_FORMAT_LUMA, c.w, c.h);
        ASSERT_NE(image, nullptr);
        auto polygon = make_rect(c.x, c.y, c.rw, c.rh, 0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
        Recording recording;
        ASSERT_EQ(sy_polygon_draw(polygon.get(), image.get()), 1);
        EXPECT_EQ(g_writes.size(), static_cast<std::size_t>((c.rw - 1) * (c.rh - 1))) << c.w << "x" << c.h;
        for (const Access &w : g_writes) {
            EXPECT_EQ(w.value, 32768);
            EXPECT_TRUE(w.x > c.x && w.x < c.x + c.rw && w.y > c.y && w.y < c.y + c.rh);
        }
    }
}

// For a shape that is not a rectangle the inside test is the oracle: it is
// asked once per box pixel in the image, in scan order, and exactly the
// pixels it accepts with 1 are painted.
TEST(Draw, CircleFillPaintsExactlyThePixelsTheInsideTestAccepts) {
    auto image = sytest::make_image(IMAGE_FORMAT_LUMA, 30, 20);
    sy::polygon circle(sy_polygon_create_as_circle(-4, -6, 14));
    ASSERT_TRUE(circle);
    sy_polygon_set_color_all(circle.get(), 0.75f);
    Recording recording;
    ASSERT_EQ(sy_polygon_draw(circle.get(), image.get()), 1);
    const sy_box box = sy_polygon_get_box(circle.get());
    std::vector<Access> asked;
    for (int32_t j = std::max(box.y, 0); j <= box.y + box.height && j < 20; ++j) {
        for (int32_t i = std::max(box.x, 0); i <= box.x + box.width && i < 30; ++i) {
            asked.push_back({0, i, j, 0});
        }
    }
    std::vector<Access> got_asked;
    std::vector<Access> want_writes;
    for (const Access &a : g_inside) {
        got_asked.push_back({0, a.x, a.y, 0});
        if (a.value == 1) {
            want_writes.push_back({0, a.x, a.y, 49152});
        }
    }
    expect_same_accesses(got_asked, asked, "inside test");
    EXPECT_FALSE(want_writes.empty());
    expect_same_accesses(g_writes, want_writes, "write");
}

} // namespace
