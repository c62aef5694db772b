// Polygon geometry and motion: top-left, box, area, overlap, clipping,
// placing, moving and scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "interpose.h"
#include "platform/geometry.h"
#include "sypolygon.hpp"
// The API has no vertex getter: the tests read the ring from the record
// itself, which is why they link the library's static archive.
#include "sy_polygon_p.h"

namespace {

using Ring = std::vector<std::pair<int, int>>;

// ---- Watching the geometry library -------------------------------------
// The library's objects are linked into this program, so these definitions
// take the place of the geometry library's for its calls; each records or
// overrides what a test asks for and otherwise forwards to the real function.

std::vector<std::pair<int, int>> g_offsets; // every offset applied, in order
// Factor pairs in call order, kept as the 64-bit fixed-point integers that the library passes, so
// a test can check the rounding of a float factor directly.
std::vector<std::pair<int64_t, int64_t>> g_scales;
std::optional<int64_t> g_area_override; // gm_area_p reports this instead
// Counts scripted calls as well as forwarded ones, so a test can tell whether an overlap was
// answered without clipping at all.
int g_clip_calls = 0;
// When set, gm_clip_pp hands over fresh malloc'd copies of these pieces
// (an empty ring stands for a piece without vertices, given as null).
std::optional<std::vector<Ring>> g_clip_script;

// Declared first in a test that watches or overrides calls. It clears the globals on entry and
// again on exit, also when an ASSERT returns early. An area override or clip script left behind
// would feed made-up results to later tests in the same process.
struct Reset {
    Reset() { clear(); }
    ~Reset() { clear(); }
    static void clear() {
        g_offsets.clear();
        g_scales.clear();
        g_area_override.reset();
        g_clip_calls = 0;
        g_clip_script.reset();
    }
};

} // namespace

extern "C" {

__attribute__((visibility("default"))) int gm_transform_offset(sy_point *points, int64_t count,
                                                               const sy_point *offset) noexcept {
    // Recorded before forwarding, so the list shows what was asked for even if the real function
    // were to fail. An empty list therefore proves that no part of a move was attempted.
    g_offsets.emplace_back(offset->x, offset->y);
    // The function-local static looks the real function up on the first call only; later calls
    // reuse the pointer.
    static const auto next =
        sytest::next_definition<int (*)(sy_point *, int64_t, const sy_point *)>("gm_transform_offset");
    return next(points, count, offset);
}

__attribute__((visibility("default"))) int gm_transform_scale(sy_point *points, int64_t count,
                                                              const int64_t factors[2]) noexcept {
    g_scales.emplace_back(factors[0], factors[1]);
    static const auto next =
        sytest::next_definition<int (*)(sy_point *, int64_t, const int64_t *)>("gm_transform_scale");
    return next(points, count, factors);
}

__attribute__((visibility("default"))) int gm_area_p(int64_t *area, const sy_point *points, int64_t count) noexcept {
    // With an override set, the points are not looked at: any ring reports the same area, and the
    // 0 returned stands for success. This reaches areas and signs that would be awkward to draw as
    // polygons.
    if (g_area_override) {
        *area = *g_area_override;
        return 0;
    }
    static const auto next = sytest::next_definition<int (*)(int64_t *, const sy_point *, int64_t)>("gm_area_p");
    return next(area, points, count);
}

__attribute__((visibility("default"))) int gm_clip_pp(sy_point ***pieces, int64_t **counts, int64_t *piece_count,
                                                      const sy_point *a, int64_t a_count, const sy_point *b,
                                                      int64_t b_count, int mode) noexcept {
    ++g_clip_calls;
    if (g_clip_script) {
        // The caller receives separate malloc blocks: the piece array, the count array and one
        // block per non-empty ring, and has to free each of them. The script itself stays
        // untouched, so one script can serve several calls. The extra element keeps the request
        // above zero bytes for an empty script, where malloc might otherwise return null.
        const auto &script = *g_clip_script;
        *piece_count = static_cast<int64_t>(script.size());
        *pieces = static_cast<sy_point **>(std::malloc(sizeof(sy_point *) * (script.size() + 1)));
        *counts = static_cast<int64_t *>(std::malloc(sizeof(int64_t) * (script.size() + 1)));
        for (std::size_t i = 0; i < script.size(); ++i) {
            (*counts)[i] = static_cast<int64_t>(script[i].size());
            (*pieces)[i] = nullptr;
            if (!script[i].empty()) {
                (*pieces)[i] = static_cast<sy_point *>(std::malloc(sizeof(sy_point) * script[i].size()));
                for (std::size_t k = 0; k < script[i].size(); ++k) {
                    (*pieces)[i][k] = {static_cast<int16_t>(script[i][k].first),
                                       static_cast<int16_t>(script[i][k].second)};
                }
            }
        }
        return 0;
    }
    static const auto next = sytest::next_definition<int (*)(sy_point ***, int64_t **, int64_t *, const sy_point *,
                                                             int64_t, const sy_point *, int64_t, int)>("gm_clip_pp");
    return next(pieces, counts, piece_count, a, a_count, b, b_count, mode);
}

} // extern "C"

namespace {

// Coordinates are written as int for readability and narrowed to 16 bits here, so a test has to
// stay within -32768..32767 or the ring silently differs from the one it spelled out.
sy::polygon make(const Ring &ring) {
    std::vector<sy_point> pts;
    for (const auto &[x, y] : ring) {
        pts.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
    return sy::polygon(sy_polygon_create(pts.data(), static_cast<int32_t>(pts.size())));
}
// Width and height are distances between corners, not pixel counts: rect(0, 0, 10, 10) has its far
// corner at (10, 10) and an area of 100.
sy::polygon rect(int x, int y, int w, int h) {
    return sy::polygon(sy_polygon_create_as_rect(static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                 static_cast<int16_t>(w), static_cast<int16_t>(h)));
}

// Returns a copy widened to int, so it can be compared with a literal Ring and also serves as a
// snapshot that later changes to the polygon do not affect.
Ring ring_of(const sy_polygon *p) {
    Ring out;
    for (int32_t i = 0; i < p->count; ++i) {
        out.emplace_back(p->vertices[i].x, p->vertices[i].y);
    }
    return out;
}
std::pair<int, int> topleft(const sy_polygon *p) {
    int16_t x = 0, y = 0;
    sy_polygon_get_topleft(p, &x, &y);
    return {x, y};
}
// Order is x, y, width, height. The elements are int because a width can reach 65535, which a
// 16-bit signed value cannot hold.
std::vector<int> box(const sy_polygon *p) {
    const sy_box b = sy_polygon_get_box(p);
    return {b.x, b.y, b.width, b.height};
}

// ---- Top-left and box --------------------------------------------------

TEST(PolygonBox, TopLeftAndBox) {
    struct Case {
        Ring ring;
        std::pair<int, int> tl;
        std::vector<int> box;
    };
    // Sizes are maximum minus minimum. The triangle spans x from -4 to 20 and y from -9 to 30,
    // hence 24 by 39, with a corner built from two different vertices. The last ring spans the
    // full 16-bit range, so 32767 - (-32768) = 65535 must come out without wrapping.
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {0, 0}, {0, 0, 10, 10}},
        {{{5, -7}}, {5, -7}, {5, -7, 0, 0}},
        {{{3, 9}, {8, 1}}, {3, 1}, {3, 1, 5, 8}}, // top-left is not a vertex
        {{{20, 5}, {-4, 30}, {7, -9}}, {-4, -9}, {-4, -9, 24, 39}},
        {{{-32768, 32767}, {32767, -32768}}, {-32768, -32768}, {-32768, -32768, 65535, 65535}},
    };
    for (const Case &c : cases) {
        sy::polygon p = make(c.ring);
        EXPECT_EQ(topleft(p.get()), c.tl);
        EXPECT_EQ(box(p.get()), c.box);
    }
}

// ---- Placing -----------------------------------------------------------

TEST(PolygonPlace, MovesRigidlyToTheCorner) {
    const Reset reset;
    sy::polygon p = rect(0, 0, 10, 10);
    sy_polygon_set_topleft(p.get(), 5, 7);
    EXPECT_EQ(ring_of(p.get()), (Ring{{5, 7}, {15, 7}, {15, 17}, {5, 17}}));

    // An offset of -3 goes over as -1, then -2.
    sy::polygon q = make({{10, 10}, {12, 14}});
    // Placing p above has already recorded its own offsets, which would break the exact comparison
    // below.
    g_offsets.clear();
    sy_polygon_set_topleft(q.get(), 7, 13);
    // The distance is halved with truncation towards zero and the remainder goes second: x needs
    // -3, so -3 / 2 = -1 and then -3 - (-1) = -2; y needs 3, so 1 and then 2. Together the two
    // calls must add up to the exact distance.
    EXPECT_EQ(g_offsets, (std::vector<std::pair<int, int>>{{-1, 1}, {-2, 2}}));
    EXPECT_EQ(ring_of(q.get()), (Ring{{7, 13}, {9, 17}}));
}

TEST(PolygonPlace, LargestDistances) {
    const Reset reset;
    // 65535 cannot be carried by two 16-bit halves: refused.
    sy::polygon p = make({{-32768, 0}, {-32768, 5}});
    sy_polygon_set_topleft(p.get(), 32767, 0);
    // The refusal has to come before the first half is sent; otherwise the polygon would be left
    // stranded midway.
    EXPECT_TRUE(g_offsets.empty());
    EXPECT_EQ(ring_of(p.get()), (Ring{{-32768, 0}, {-32768, 5}}));
    // x climbs from -32768 to 0 while y drops from 0 to -32768. Each distance of 32768 splits into
    // two halves of 16384, which fit.
    sy_polygon_set_topleft(p.get(), 0, -32768); // fine: y moves by -32768 only
    EXPECT_EQ(topleft(p.get()), std::make_pair(0, -32768));
    // x is already at 0, so this shows that one axis out of reach is enough to refuse the whole
    // placement.
    sy_polygon_set_topleft(p.get(), 0, 32767); // 65535 on y: refused
    EXPECT_EQ(topleft(p.get()), std::make_pair(0, -32768));

    // 65534 is applied, as 32767 twice.
    sy::polygon q = make({{-32768, 0}, {-32768, 5}});
    g_offsets.clear();
    sy_polygon_set_topleft(q.get(), 32766, 0);
    EXPECT_EQ(g_offsets, (std::vector<std::pair<int, int>>{{32767, 0}, {32767, 0}}));
    EXPECT_EQ(ring_of(q.get()), (Ring{{32766, 0}, {32766, 5}}));
    g_offsets.clear();
    // The way back is -32768 - 32766 = -65534, the same limit in the negative direction.
    sy_polygon_set_topleft(q.get(), -32768, 0);
    EXPECT_EQ(g_offsets, (std::vector<std::pair<int, int>>{{-32767, 0}, {-32767, 0}}));
    EXPECT_EQ(topleft(q.get()), std::make_pair(-32768, 0));
}

// ---- Moving ------------------------------------------------------------

TEST(PolygonMove, BySpeedTimesSteps) {
    const Reset reset;
    sy::polygon p = rect(0, 0, 10, 10);
    sy_polygon_set_speed(p.get(), 3, -2);
    sy_polygon_move(p.get(), 4);
    EXPECT_EQ(ring_of(p.get()), (Ring{{12, -8}, {22, -8}, {22, 2}, {12, 2}}));
    // Speed times steps is computed first and then halved: 3 * 4 = 12 and -2 * 4 = -8 go over as
    // (6, -4) twice, not as four single steps.
    EXPECT_EQ(g_offsets, (std::vector<std::pair<int, int>>{{6, -4}, {6, -4}}));
}

TEST(PolygonMove, RefusedMovesChangeNothing) {
    struct Case {
        const char *what;
        Ring ring;
        int sdx, sdy;
        int32_t steps;
    };
    const Ring small = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    // Each case fails on a different limit. 328 * 100 = 32800 is past 32767; -32760 - 9 = -32769
    // is below the range although the second vertex would still fit, so one vertex is enough to
    // refuse. INT32_MAX * -32768 does not fit 32 bits: a product that wrapped could look like a
    // small, acceptable move.
    const Case cases[] = {
        {"328 steps pass 32767", small, 100, 0, 328},
        {"65535 steps", {{0, 0}}, 1, 0, 65535},
        {"65535 steps on y", {{0, 0}}, 0, -1, 65535},
        {"INT32_MAX steps", {{0, 0}}, 1, 0, INT32_MAX},
        {"INT32_MAX steps, negative speed", {{0, 0}}, 0, -32768, INT32_MAX},
        {"product -65536", {{32767, 0}}, -32768, 0, 2},
        {"zero steps", small, 5, 5, 0},
        {"negative steps", small, 5, 5, -3},
        {"INT32_MIN steps", small, 5, 5, INT32_MIN},
        {"below -32768", {{-32760, 0}, {0, 0}}, -1, 0, 9},
        {"below -32768 on y", {{0, -32760}, {0, 0}}, 0, -3, 3},
        {"past 32767 on y", {{0, 32000}, {0, 0}}, 0, 7, 110},
    };
    for (const Case &c : cases) {
        // Cleared per case, so a failure is reported for the case that caused it and not for those
        // after it.
        const Reset reset;
        sy::polygon p = make(c.ring);
        sy_polygon_set_speed(p.get(), static_cast<int16_t>(c.sdx), static_cast<int16_t>(c.sdy));
        sy_polygon_move(p.get(), c.steps);
        EXPECT_EQ(ring_of(p.get()), c.ring) << c.what;
        EXPECT_TRUE(g_offsets.empty()) << c.what;
    }
    // A zero speed moves nothing, however many steps.
    sy::polygon p = rect(1, 2, 3, 4);
    // No speed was set on this polygon, so it has its initial speed of zero. The huge step count
    // must not be refused or overflow into a movement.
    sy_polygon_move(p.get(), INT32_MAX);
    EXPECT_EQ(topleft(p.get()), std::make_pair(1, 2));
}

TEST(PolygonMove, UpToTheEdgeOfTheRange) {
    const Reset reset;
    sy::polygon p = rect(0, 0, 10, 10);
    sy_polygon_set_speed(p.get(), 100, 0);
    // 327 * 100 = 32700 puts the right edge at 32710, still in range. One more step is the first
    // refused case of the test above.
    sy_polygon_move(p.get(), 327);
    EXPECT_EQ(box(p.get()), (std::vector<int>{32700, 0, 10, 10}));

    // The largest moves: 65534 either way, each as two halves of 32767.
    sy::polygon q = make({{-32767, 32767}, {-32767, 32766}});
    // Both axes land exactly on a limit: -32767 + 65534 = 32767 on x, and 32766 - 65534 = -32768
    // for the second vertex on y.
    sy_polygon_set_speed(q.get(), 32767, -32767);
    g_offsets.clear();
    sy_polygon_move(q.get(), 2);
    EXPECT_EQ(g_offsets, (std::vector<std::pair<int, int>>{{32767, -32767}, {32767, -32767}}));
    EXPECT_EQ(ring_of(q.get()), (Ring{{32767, -32767}, {32767, -32768}}));
    sy::polygon r = make({{32767, 0}});
    sy_polygon_set_speed(r.get(), -1, 0);
    // The same distance made of many small steps: 32767 - 65534 = -32767. The step count alone
    // exceeds 16 bits, so it must not be narrowed before the multiplication.
    sy_polygon_move(r.get(), 65534);
    EXPECT_EQ(ring_of(r.get()), (Ring{{-32767, 0}}));
}

// ---- Scaling -----------------------------------------------------------

TEST(PolygonScale, RefusedFactors) {
    // The accepted range is above 0 up to and including 20: the next test passes 20 itself, and
    // here the very next float is turned down. NaN compares false with everything, so a check
    // written only as "too small or too large" would let it through.
    const float refused[] = {0.0f,
                             -0.0f,
                             -1.0f,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::nextafter(20.0f, 21.0f), // 20.000002
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()};
    for (float f : refused) {
        const Reset reset;
        sy::polygon p = rect(10, 20, 5, 5);
        const Ring before = ring_of(p.get());
        EXPECT_FALSE(sy_polygon_scale(p.get(), true, f)) << f;
        EXPECT_FALSE(sy_polygon_scale(p.get(), false, f)) << f;
        EXPECT_EQ(ring_of(p.get()), before) << f;
        EXPECT_TRUE(g_scales.empty()) << f;
        EXPECT_TRUE(g_offsets.empty()) << f;
    }
}

TEST(PolygonScale, FixedPointFactor) {
    struct Case {
        float f;
        int64_t q;
    };
    // The factor is f * 65536 rounded to nearest. 0.1 gives 6553.6 and becomes 6554. 0.000001
    // gives about 0.07 and becomes 0, yet the call still succeeds, because the range check looks
    // at the float and not at the rounded factor.
    const Case cases[] = {{1.0f, 65536},  {0.5f, 32768}, {0.1f, 6554},   {20.0f, 1310720},
                          {0.000001f, 0}, {1.5f, 98304}, {3.0f, 196608}, {7.62939453e-6f, 1}}; // 2^-17: 0.5 + 0.5 = 1
    for (const Case &c : cases) {
        const Reset reset;
        sy::polygon p = rect(1, 1, 2, 2);
        EXPECT_TRUE(sy_polygon_scale(p.get(), false, c.f)) << c.f;
        // Exactly one call with the same factor for x and y, so the shape keeps its proportions.
        EXPECT_EQ(g_scales, (std::vector<std::pair<int64_t, int64_t>>{{c.q, c.q}})) << c.f;
        EXPECT_TRUE(g_offsets.empty()) << c.f;
    }
}

TEST(PolygonScale, KeepsTheTopLeftCorner) {
    const Reset reset;
    sy::polygon p = rect(10, 20, 5, 6);
    EXPECT_TRUE(sy_polygon_scale(p.get(), true, 2.0f));
    EXPECT_EQ(box(p.get()), (std::vector<int>{10, 20, 10, 12}));

    sy::polygon q = rect(-30, 40, 8, 8);
    EXPECT_TRUE(sy_polygon_scale(q.get(), true, 0.25f));
    EXPECT_EQ(box(q.get()), (std::vector<int>{-30, 40, 2, 2}));

    // Without the flag, the polygon scales about the geometry library's
    // centre and the corner moves with it.
    sy::polygon r = rect(10, 20, 5, 6);
    EXPECT_TRUE(sy_polygon_scale(r.get(), false, 2.0f));
    // Only the width and the fact that the corner moved are checked, since the exact position
    // depends on the centre that the geometry library picks.
    EXPECT_EQ(box(r.get())[2], 10);
    EXPECT_NE(topleft(r.get()), std::make_pair(10, 20));
}

// ---- Area --------------------------------------------------------------

TEST(PolygonArea, MagnitudeOfTheSignedArea) {
    EXPECT_EQ(sy_polygon_get_area(rect(0, 0, 10, 10).get()), 100);
    EXPECT_EQ(sy_polygon_get_area(make({{0, 0}, {0, 10}, {10, 10}, {10, 0}}).get()), 100); // other winding
    EXPECT_EQ(sy_polygon_get_area(make({{5, 5}}).get()), 0);
    EXPECT_EQ(sy_polygon_get_area(make({{0, 0}, {10, 10}}).get()), 0);
}

TEST(PolygonArea, AreasBeyondInt32Saturate) {
    // Rings span up to 65535 x 65535 square pixels, beyond any int32; such
    // areas (and exactly 2^31, whose negation has no int32) read as INT32_MAX.
    struct Case {
        int64_t reported;
        int32_t area;
    };
    // Values chosen to expose a cut to 32 bits: 2^32 would read as 0, and -4294836225, which is
    // -(65535 * 65535), would read as a plausible 131071. INT32_MIN is the case where taking the
    // magnitude in 32 bits would overflow.
    const Case cases[] = {{100, 100},
                          {-100, 100},
                          {0, 0},
                          {INT32_MAX, INT32_MAX},
                          {-int64_t{INT32_MAX}, INT32_MAX},
                          {INT32_MIN, INT32_MAX},
                          {int64_t{1} << 31, INT32_MAX},
                          {int64_t{1} << 32, INT32_MAX},
                          {-4294836225, INT32_MAX}};
    sy::polygon p = rect(0, 0, 10, 10);
    for (const Case &c : cases) {
        const Reset reset;
        // Must follow the Reset, whose constructor would clear it again. The polygon's real area
        // of 100 plays no part.
        g_area_override = c.reported;
        EXPECT_EQ(sy_polygon_get_area(p.get()), c.area) << c.reported;
    }
    // And through the real geometry library.
    const Reset reset;
    EXPECT_EQ(sy_polygon_get_area(make({{-32768, -32768}, {32767, -32768}, {32767, 32767}, {-32768, 32767}}).get()),
              INT32_MAX);
}

// ---- Overlap and clipping ----------------------------------------------

TEST(PolygonOverlap, HalfAndQuarter) {
    sy::polygon a = rect(0, 0, 10, 10);
    sy::polygon b = rect(5, 0, 20, 10);
    // Gives a values that differ from those of a new polygon, so that the checks on the clipped
    // piece below can tell a copied attribute from a fresh one.
    sy_polygon_set_id(a.get(), 42);
    sy_polygon_set_color_all(a.get(), 0.5f);
    sy_polygon_set_speed(a.get(), 1, 1);
    sy_polygon_set_visible(a.get(), false);
    EXPECT_EQ(sy_polygon_get_overlap_area(a.get(), b.get()), 50);
    EXPECT_EQ(sy_polygon_get_overlap_area(b.get(), a.get()), 50);
    // The share is relative to the first argument, so the order matters: the common 50 is half of
    // a's 100 but a quarter of b's 200.
    EXPECT_EQ(sy_polygon_get_overlap(a.get(), b.get()), 0.5f);
    EXPECT_EQ(sy_polygon_get_overlap(b.get(), a.get()), 0.25f);

    sy::polygon c(sy_polygon_clip(a.get(), b.get()));
    ASSERT_TRUE(c);
    EXPECT_EQ(box(c.get()), (std::vector<int>{5, 0, 5, 10}));
    EXPECT_EQ(sy_polygon_get_area(c.get()), 50);
    // The values at creation, nothing taken from a or b.
    EXPECT_EQ(sy_polygon_get_id(c.get()), 0);
    EXPECT_TRUE(sy_polygon_get_visible(c.get()));
    EXPECT_EQ(sy_polygon_get_color(c.get())[0], 0.0f);
    // Started at 9, so that a getter that wrote nothing would not pass for a speed of zero.
    int16_t dx = 9, dy = 9;
    sy_polygon_get_speed(c.get(), &dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    // a and b are untouched.
    EXPECT_EQ(ring_of(a.get()), (Ring{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_EQ(ring_of(b.get()), (Ring{{5, 0}, {25, 0}, {25, 10}, {5, 10}}));

    // A fraction that is not a power of two: the single-precision quotient.
    sy::polygon d = rect(0, 0, 3, 1);
    sy::polygon e = rect(0, 0, 1, 1);
    EXPECT_EQ(sy_polygon_get_overlap(d.get(), e.get()), 1.0f / 3.0f);
}

TEST(PolygonOverlap, DisjointAndContained) {
    sy::polygon a = rect(0, 0, 10, 10);
    sy::polygon far = rect(100, 100, 10, 10);
    EXPECT_EQ(sy_polygon_get_overlap_area(a.get(), far.get()), 0);
    EXPECT_EQ(sy_polygon_get_overlap(a.get(), far.get()), 0.0f);
    EXPECT_EQ(sy_polygon_clip(a.get(), far.get()), nullptr);

    sy::polygon inner = rect(2, 2, 4, 4);
    EXPECT_EQ(sy_polygon_get_overlap(inner.get(), a.get()), 1.0f);
    // The inner square covers 4 * 4 = 16 of the outer 100, while seen from the inner one the share
    // above is complete.
    EXPECT_EQ(sy_polygon_get_overlap(a.get(), inner.get()), 0.16f);
    sy::polygon c(sy_polygon_clip(inner.get(), a.get()));
    ASSERT_TRUE(c);
    EXPECT_EQ(box(c.get()), (std::vector<int>{2, 2, 4, 4}));
}

TEST(PolygonOverlap, TwoPiecesCountForTheAreaButDoNotClip) {
    // b is a U whose bar passes below a, so a is cut into x 0..10 and 20..30.
    sy::polygon a = rect(0, 0, 30, 10);
    sy::polygon b = make({{-5, -5}, {10, -5}, {10, 12}, {20, 12}, {20, -5}, {35, -5}, {35, 20}, {-5, 20}});
    // Each arm of the U covers a 10 by 10 part of a, so the areas add up to 200. A clip result is
    // a single polygon and cannot hold two pieces, hence the null below.
    EXPECT_EQ(sy_polygon_get_overlap_area(a.get(), b.get()), 200);
    EXPECT_EQ(sy_polygon_get_overlap(a.get(), b.get()), 200.0f / 300.0f);
    EXPECT_EQ(sy_polygon_clip(a.get(), b.get()), nullptr);
}

TEST(PolygonOverlap, ZeroAreaOfAShortCutsTheOverlapButNotTheClip) {
    const Reset reset;
    sy::polygon line = make({{0, 0}, {10, 10}});
    sy::polygon b = rect(-5, -5, 30, 30);
    EXPECT_EQ(sy_polygon_get_overlap_area(line.get(), b.get()), 0);
    EXPECT_EQ(sy_polygon_get_overlap(line.get(), b.get()), 0.0f);
    // Neither overlap call reached the clipper: a first polygon without area settles the answer.
    // The clip below has no such shortcut and raises the count to 1.
    EXPECT_EQ(g_clip_calls, 0);
    EXPECT_EQ(sy_polygon_clip(line.get(), b.get()), nullptr);
    EXPECT_EQ(g_clip_calls, 1);
}

TEST(PolygonOverlap, WhateverPiecesComeBackAreSummedAndReleased) {
    // Pieces handed over by the geometry library as given here; the
    // sanitizer build checks that every one of them, and both arrays, is
    // released on every path.
    sy::polygon a = rect(0, 0, 100, 100);
    sy::polygon b = rect(0, 0, 100, 100);
    // The square has area 16 and the reversed ring, wound the other way, 9. The expected 25 shows
    // that magnitudes are added; signed areas would give 7. The flat ring has three vertices on
    // one line, so its area is zero despite a valid count.
    const Ring square = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    const Ring flat = {{0, 0}, {5, 0}, {9, 0}};
    const Ring reversed = {{0, 0}, {0, 3}, {3, 3}, {3, 0}};
    struct Case {
        const char *what;
        std::vector<Ring> pieces;
        int32_t area;
        bool clips;
    };
    const Case cases[] = {
        {"no piece", {}, 0, false},
        {"one square", {square}, 16, true},
        {"one piece of zero area", {flat}, 0, false},
        {"one piece without vertices", {Ring{}}, 0, false},
        {"two pieces", {square, reversed}, 25, false},
        {"a piece without vertices among others", {square, Ring{}, reversed}, 25, false},
    };
    for (const Case &c : cases) {
        const Reset reset;
        // Both calls below draw on this script, each getting its own copies to release. The
        // polygons only need a non-zero area, so that the overlap goes as far as the clipper.
        g_clip_script = c.pieces;
        EXPECT_EQ(sy_polygon_get_overlap_area(a.get(), b.get()), c.area) << c.what;
        sy::polygon clipped(sy_polygon_clip(a.get(), b.get()));
        EXPECT_EQ(static_cast<bool>(clipped), c.clips) << c.what;
        if (clipped) {
            // The single piece is taken over vertex by vertex, in the order in which the clipper
            // delivered it.
            EXPECT_EQ(ring_of(clipped.get()), c.pieces[0]) << c.what;
        }
    }
}

} // namespace
