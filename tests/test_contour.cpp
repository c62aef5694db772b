// Outline drawing, watched call by call: every Q16 write is recorded by
// interposing the image library's pixel call, and compared with an
// independent walk of the raster library's chains fed by a private copy of
// the seeded stream. The size, format and line calls are recorded too, with
// the number of writes made before each, so that their order among the
// writes is checked as well.
#include <gtest/gtest.h>
#include <malloc.h>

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
// The library's size, format and line calls, while watched: what was called
// with which arguments, and how many pixel writes had been made before it.
struct Call {
    std::string what;
    std::size_t writes_before;
    bool operator==(const Call &) const = default;
};
bool g_watch_calls = false;
std::vector<Call> g_calls;
// Set when a chain buffer handed to the rasteriser is not a heap block with
// room for the whole line.
bool g_small_buffer = false;

void watch(std::string what) {
    if (g_watch_calls) {
        g_calls.push_back({std::move(what), g_writes.size()});
    }
}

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
    watch("height");
    return image != nullptr && image == g_size_image ? g_height : next(image);
}

extern "C" __attribute__((visibility("default"))) int32_t ox_image_get_width(const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_get_width");
    watch("width");
    return image != nullptr && image == g_size_image ? g_width : next(image);
}

extern "C" __attribute__((visibility("default"))) int32_t
lumo_rasterize_8conn(char *chain, int32_t x0, int32_t y0, int32_t x1, int32_t y1) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(char *, int32_t, int32_t, int32_t, int32_t);
    static const Fn next = sytest::next_definition<Fn>("lumo_rasterize_8conn");
    if (g_watch_calls) {
        watch("raster " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x1) + " " +
              std::to_string(y1));
        const auto room = static_cast<std::size_t>(std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1);
        g_small_buffer = g_small_buffer || chain == nullptr || malloc_usable_size(chain) < room;
    }
    return next(chain, x0, y0, x1, y1);
}

extern "C" __attribute__((visibility("default"))) int32_t ox_image_get_format(const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_get_format");
    watch("format");
    return next(image);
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
// painting and drawing noise only inside the image. With calls, also the
// calls the outline makes: the size and the format once, then for every
// segment and plane its own size query and rasterisation.
std::vector<Write> model_outline(const std::vector<sy_point> &vertices, int32_t W, int32_t H, bool luma,
                                 const float color[3], float noise, sytest::NoiseReplay &replay,
                                 std::vector<Call> *calls = nullptr) {
    static const int kStep[8][2] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    std::vector<Write> out;
    std::vector<Call> ignored;
    std::vector<Call> &log = calls != nullptr ? *calls : ignored;
    log.insert(log.end(), {{"width", 0}, {"height", 0}, {"format", 0}});
    const std::size_t n = vertices.size();
    for (std::size_t k = 0; k < n; ++k) {
        const sy_point a = vertices[k];
        const sy_point b = vertices[(k + 1) % n];
        for (int32_t plane = 0; plane < (luma ? 1 : 3); ++plane) {
            log.insert(log.end(), {{"width", out.size()},
                                   {"height", out.size()},
                                   {"raster " + std::to_string(a.x) + " " + std::to_string(a.y) + " " +
                                        std::to_string(b.x) + " " + std::to_string(b.y),
                                    out.size()}});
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

// Every plane of every edge is a segment of its own: it asks the image for
// its size, then has the edge rasterised into a heap buffer with room for the
// whole line, and paints its pixels before the next segment starts. The
// outline itself asks for the size and the format once.
TEST(Contour, EachPlaneOfEachEdgeAsksItsSizeAndRasterisesItself) {
    const std::vector<sy_point> triangle = {{1, 1}, {4, 1}, {1, 3}};
    const std::vector<sy_point> long_edges = {{-30000, 1}, {30000, 7}, {5, 32000}};
    for (const int32_t format : {IMAGE_FORMAT_YC, IMAGE_FORMAT_LUMA}) {
        for (const std::vector<sy_point> *vertices : {&triangle, &long_edges}) {
            SCOPED_TRACE(::testing::Message() << "format " << format << ", " << vertices->size() << " vertices from ("
                                              << (*vertices)[0].x << "," << (*vertices)[0].y << ")");
            auto image = sytest::make_image(format, 12, 9);
            auto polygon = make_polygon(*vertices, 0.2f, 0.5f, 0.8f, 0.1f);
            const float color[3] = {0.2f, 0.5f, 0.8f};
            sytest::NoiseReplay replay(7u);
            std::vector<Call> want_calls;
            const auto want =
                model_outline(*vertices, 12, 9, format == IMAGE_FORMAT_LUMA, color, 0.1f, replay, &want_calls);
            {
                Recording recording;
                g_calls.clear();
                g_small_buffer = false;
                g_watch_calls = true;
                sytest::seed_stream(7u);
                EXPECT_EQ(sy_polygon_draw_contour(polygon.get(), image.get()), 1);
                g_watch_calls = false;
            }
            EXPECT_FALSE(g_small_buffer);
            expect_same_writes(g_writes, want);
            ASSERT_EQ(g_calls.size(), want_calls.size());
            for (std::size_t k = 0; k < want_calls.size(); ++k) {
                EXPECT_EQ(g_calls[k].what, want_calls[k].what) << "call #" << k;
                EXPECT_EQ(g_calls[k].writes_before, want_calls[k].writes_before) << "call #" << k;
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
