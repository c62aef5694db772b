// Outline drawing, watched call by call: every Q16 write is recorded by
// interposing the image library's pixel call, and compared with an
// independent walk of the raster library's chains fed by a private copy of
// the seeded stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "image_fixture.h"
#include "interpose.h"
#include "pixel_writes.h"
#include "platform/lumo.h"
#include "platform/vision.h"
#include "reference_noise.h"
#include "sy_polygon.h"
#include "sypolygon.hpp"

namespace {

using Write = sytest::PixelWrite;

std::vector<Write> &g_writes = sytest::pixel_write_log().writes;
const ox_image *g_size_image = nullptr;
int32_t g_width = 0;
int32_t g_height = 0;
// Ends of every edge the library asks the rasteriser for, while watched.
bool g_watch_chains = false;
std::vector<std::pair<sy_point, sy_point>> g_chains;

struct Recording {
    Recording() {
        g_writes.clear();
        sytest::pixel_write_log().on = true;
    }
    ~Recording() { sytest::pixel_write_log().on = false; }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ox_image_get_height(const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_get_height");
    return image != nullptr && image == g_size_image ? g_height : next(image);
}

extern "C" __attribute__((visibility("default"))) int32_t ox_image_get_width(const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_get_width");
    return image != nullptr && image == g_size_image ? g_width : next(image);
}

extern "C" __attribute__((visibility("default"))) int32_t
lumo_rasterize_8conn(char *chain, int32_t x0, int32_t y0, int32_t x1, int32_t y1) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(char *, int32_t, int32_t, int32_t, int32_t);
    static const Fn next = sytest::next_definition<Fn>("lumo_rasterize_8conn");
    if (g_watch_chains) {
        g_chains.push_back({{static_cast<int16_t>(x0), static_cast<int16_t>(y0)},
                            {static_cast<int16_t>(x1), static_cast<int16_t>(y1)}});
    }
    return next(chain, x0, y0, x1, y1);
}

namespace {

sy::polygon make_polygon(const std::vector<sy_point> &vertices, float y, float cb, float cr, float noise) {
    sy::polygon p(sy_polygon_create(vertices.data(), static_cast<int32_t>(vertices.size())));
    sy_polygon_set_color(p.get(), y, cb, cr);
    sy_polygon_set_noise(p.get(), noise);
    return p;
}

// The outline as described: segment by segment, plane 0 then 1 then 2 (0 only
// on luma), within a plane the start pixel and then one pixel per chain code,
// painting and drawing noise only inside the image.
std::vector<Write> model_outline(const std::vector<sy_point> &vertices, int32_t W, int32_t H, bool luma,
                                 const float color[3], float noise, sytest::NoiseReplay &replay) {
    static const int kStep[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    std::vector<Write> out;
    const std::size_t n = vertices.size();
    for (std::size_t k = 0; k < n; ++k) {
        const sy_point a = vertices[k];
        const sy_point b = vertices[(k + 1) % n];
        for (int32_t plane = 0; plane < (luma ? 1 : 3); ++plane) {
            std::vector<char> chain(static_cast<std::size_t>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1));
            const int32_t codes = lumo_rasterize_8conn(chain.data(), a.x, a.y, b.x, b.y);
            if (codes <= 0) {
                continue;
            }
            int32_t x = a.x;
            int32_t y = a.y;
            for (int32_t c = -1; c < codes; ++c) {
                if (c >= 0) {
                    x += kStep[chain[static_cast<std::size_t>(c)] - '0'][0];
                    y += kStep[chain[static_cast<std::size_t>(c)] - '0'][1];
                }
                if (x >= 0 && x < W && y >= 0 && y < H) {
                    out.push_back({plane, x, y, sytest::q16(replay.next_rand(color[plane], 0.0f, 1.0f, noise))});
                }
            }
        }
    }
    return out;
}

void expect_same_writes(const std::vector<Write> &got, const std::vector<Write> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k], want[k]) << "#" << k << ": got plane " << got[k].plane << " (" << got[k].x << "," << got[k].y
                                   << ") = " << got[k].value << ", want plane " << want[k].plane << " (" << want[k].x
                                   << "," << want[k].y << ") = " << want[k].value;
    }
}

struct OutlineCase {
    const char *name;
    int32_t format;
    std::vector<sy_point> vertices;
    float color[3];
    float noise;
};

// Named in test output by its case name (GoogleTest would otherwise dump the
// struct's bytes, padding included).
void PrintTo(const OutlineCase &c, std::ostream *os) {
    *os << c.name;
}

class Outline : public testing::TestWithParam<OutlineCase> {};

// 12x9 image. Every case is compared write for write with the model, and the
// stream must advance by exactly two numbers per noisy write.
TEST_P(Outline, WritesAndDrawsMatchTheReplayedStream) {
    const OutlineCase &c = GetParam();
    constexpr unsigned kSeed = 99173u;
    auto image = sytest::make_image(c.format, 12, 9);
    ASSERT_NE(image, nullptr);
    auto polygon = make_polygon(c.vertices, c.color[0], c.color[1], c.color[2], c.noise);
    ASSERT_TRUE(polygon);
    sytest::NoiseReplay replay(kSeed);
    const auto want = model_outline(c.vertices, 12, 9, c.format == IMAGE_FORMAT_LUMA, c.color, c.noise, replay);

    int result = -1;
    long used = -1;
    {
        Recording recording;
        used = sytest::draws_consumed(kSeed, [&] { result = sy_polygon_draw_contour(polygon.get(), image.get()); });
    }
    EXPECT_EQ(result, 1);
    expect_same_writes(g_writes, want);
    EXPECT_EQ(used, static_cast<long>(replay.used()));
    EXPECT_EQ(used, c.noise != 0.0f ? static_cast<long>(2 * want.size()) : 0L);
    for (const Write &w : g_writes) {
        EXPECT_TRUE(w.x >= 0 && w.x < 12 && w.y >= 0 && w.y < 9);
        EXPECT_TRUE(c.format != IMAGE_FORMAT_LUMA || w.plane == 0);
    }
}

const std::vector<sy_point> kPentagon = {{-3, 2}, {6, -4}, {14, 3}, {9, 11}, {1, 7}};

INSTANTIATE_TEST_SUITE_P(
    Contour, Outline,
    testing::Values(
        // Partly outside on every side; the edges leave and re-enter the image.
        OutlineCase{"pentagon_differing", IMAGE_FORMAT_YC, kPentagon, {0.2f, 0.5f, 0.8f}, 0.1f},
        // Equal components still get three walks of the chain and three samples.
        OutlineCase{"pentagon_all_equal", IMAGE_FORMAT_YC, kPentagon, {0.4f, 0.4f, 0.4f}, 0.1f},
        OutlineCase{"pentagon_luma", IMAGE_FORMAT_LUMA, kPentagon, {0.3f, 0.6f, 0.9f}, 0.2f},
        OutlineCase{"noise_free", IMAGE_FORMAT_YC, kPentagon, {0.5f, 0.25f, 0.75f}, 0.0f},
        // One edge, drawn forward and back, with fresh noise each way.
        OutlineCase{"two_vertices", IMAGE_FORMAT_YC, {{2, 5}, {6, 5}}, {0.2f, 0.5f, 0.8f}, 0.1f},
        // Edges far longer than the image, between vertices far outside it.
        OutlineCase{"long_edges", IMAGE_FORMAT_RGB, {{-30000, 1}, {30000, 7}, {5, 32000}}, {0.2f, 0.5f, 0.8f}, 0.1f},
        OutlineCase{"wholly_outside", IMAGE_FORMAT_YC, {{20, 20}, {40, 20}, {30, 35}}, {0.2f, 0.5f, 0.8f}, 0.1f}),
    [](const testing::TestParamInfo<OutlineCase> &param_info) { return std::string(param_info.param.name); });

TEST(Contour, NoiseFreeOutlineWritesTheExactQ16OfEachComponent) {
    auto image = sytest::make_image(IMAGE_FORMAT_YC, 12, 9);
    auto polygon = make_polygon(kPentagon, 0.5f, 0.25f, 0.75f, 0.0f);
    Recording recording;
    ASSERT_EQ(sy_polygon_draw_contour(polygon.get(), image.get()), 1);
    ASSERT_FALSE(g_writes.empty());
    const int32_t q[3] = {32768, 16384, 49152};
    for (const Write &w : g_writes) {
        EXPECT_EQ(w.value, q[w.plane]);
    }
}

// The segment (2, 5) -> (6, 5) is four steps of code 0: the five pixels in
// order, on each plane, then the same edge back from (6, 5).
TEST(Contour, TwoVertexPolygonPaintsItsEdgeBothWaysOnEveryPlane) {
    auto image = sytest::make_image(IMAGE_FORMAT_YC, 12, 9);
    auto polygon = make_polygon({{2, 5}, {6, 5}}, 0.5f, 0.25f, 0.75f, 0.0f);
    Recording recording;
    ASSERT_EQ(sy_polygon_draw_contour(polygon.get(), image.get()), 1);
    const int32_t q[3] = {32768, 16384, 49152};
    std::vector<Write> want;
    for (const int direction : {1, -1}) {
        for (int32_t plane = 0; plane < 3; ++plane) {
            for (int32_t k = 0; k < 5; ++k) {
                const int32_t x = direction > 0 ? 2 + k : 6 - k;
                want.push_back({plane, x, 5, q[plane]});
            }
        }
    }
    expect_same_writes(g_writes, want);
}

// One chain per edge, in edge order, serves all three planes; luma images
// ask for the same chains.
TEST(Contour, EachEdgeIsRasterisedOnceWhateverThePlanes) {
    const std::vector<sy_point> long_edges = {{-30000, 1}, {30000, 7}, {5, 32000}};
    for (const int32_t format : {IMAGE_FORMAT_YC, IMAGE_FORMAT_LUMA}) {
        for (const std::vector<sy_point> *vertices : {&kPentagon, &long_edges}) {
            auto image = sytest::make_image(format, 12, 9);
            auto polygon = make_polygon(*vertices, 0.2f, 0.5f, 0.8f, 0.1f);
            g_chains.clear();
            g_watch_chains = true;
            EXPECT_EQ(sy_polygon_draw_contour(polygon.get(), image.get()), 1);
            g_watch_chains = false;
            std::vector<std::pair<sy_point, sy_point>> want;
            for (std::size_t k = 0; k < vertices->size(); ++k) {
                want.push_back({(*vertices)[k], (*vertices)[(k + 1) % vertices->size()]});
            }
            ASSERT_EQ(g_chains.size(), want.size()) << format;
            for (std::size_t k = 0; k < want.size(); ++k) {
                EXPECT_TRUE(g_chains[k].first.x == want[k].first.x && g_chains[k].first.y == want[k].first.y &&
                            g_chains[k].second.x == want[k].second.x && g_chains[k].second.y == want[k].second.y)
                    << "edge " << k << " of format " << format;
            }
        }
    }
}

TEST(Contour, SingleVertexPaintsNothingAndReturnsOne) {
    auto image = sytest::make_image(IMAGE_FORMAT_YC, 12, 9);
    auto polygon = make_polygon({{4, 4}}, 0.5f, 0.25f, 0.75f, 0.1f);
    Recording recording;
    long used = -1;
    used = sytest::draws_consumed(5u, [&] { EXPECT_EQ(sy_polygon_draw_contour(polygon.get(), image.get()), 1); });
    EXPECT_EQ(used, 0);
    EXPECT_TRUE(g_writes.empty());
}

TEST(Contour, NothingToDrawOnReturnsZero) {
    auto image = sytest::make_image(IMAGE_FORMAT_YC, 12, 9);
    auto polygon = make_polygon(kPentagon, 0.5f, 0.25f, 0.75f, 0.1f);
    auto hidden = make_polygon(kPentagon, 0.5f, 0.25f, 0.75f, 0.1f);
    sy_polygon_set_visible(hidden.get(), false);
    Recording recording;
    const long used = sytest::draws_consumed(2u, [&] {
        EXPECT_EQ(sy_polygon_draw_contour(nullptr, image.get()), 0);
        EXPECT_EQ(sy_polygon_draw_contour(polygon.get(), nullptr), 0);
        EXPECT_EQ(sy_polygon_draw_contour(hidden.get(), image.get()), 0);
        for (const auto &[w, h] : {std::pair{12, 0}, {0, 9}, {-3, 9}}) {
            g_size_image = image.get();
            g_width = w;
            g_height = h;
            EXPECT_EQ(sy_polygon_draw_contour(polygon.get(), image.get()), 0);
            g_size_image = nullptr;
        }
    });
    EXPECT_EQ(used, 0);
    EXPECT_TRUE(g_writes.empty());
}

} // namespace
