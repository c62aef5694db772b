// libgeometry: what libsypolygon relies on, and the degenerate rings that
// must give a defined answer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <polyclipping/clipper.hpp>

#include "platform/geometry.h"

namespace {

using Ring = std::vector<sy_point>;

sy_point pt(int x, int y) {
    return sy_point{static_cast<int16_t>(x), static_cast<int16_t>(y)};
}

Ring rect(int x0, int y0, int x1, int y1) {
    return {pt(x0, y0), pt(x1, y0), pt(x1, y1), pt(x0, y1)};
}

int64_t n(const Ring &r) {
    return static_cast<int64_t>(r.size());
}

int inside(int x, int y, const Ring &r) {
    const sy_point p = pt(x, y);
    return gm_inside_p(&p, r.data(), n(r));
}

int64_t area(const Ring &r) {
    int64_t a = 12345;
    EXPECT_EQ(gm_area_p(&a, r.data(), n(r)), 0);
    return a;
}

// A U open at the top: arms x 0..3 and 7..10, joined by a base y 0..3.
const Ring kU = {pt(0, 0), pt(10, 0), pt(10, 10), pt(7, 10), pt(7, 3), pt(3, 3), pt(3, 10), pt(0, 10)};
// A pentagram drawn in one stroke: under even-odd its centre is a hole.
const Ring kStar = {pt(0, -10), pt(6, 8), pt(-10, -3), pt(10, -3), pt(-6, 8)};
// Two triangles meeting at (5, 5): lobes of opposite orientation.
const Ring kBowtie = {pt(0, 0), pt(10, 10), pt(10, 0), pt(0, 10)};

Ring circle(int vertices, double radius, int cx, int cy) {
    Ring r;
    for (int i = 0; i < vertices; ++i) {
        const double t = 2.0 * std::numbers::pi * i / vertices;
        r.push_back(pt(cx + static_cast<int>(std::lround(radius * std::cos(t))),
                       cy + static_cast<int>(std::lround(radius * std::sin(t)))));
    }
    return r;
}

// --- inside test ---------------------------------------------------------

TEST(GeometryInside, SquareInteriorEdgesAndVertices) {
    const Ring sq = rect(0, 0, 10, 10);
    struct Case {
        int x, y, want;
    };
    const Case cases[] = {
        {5, 5, 1},   {1, 1, 1},   {9, 9, 1},   {1, 9, 1},              // interior, next to every corner
        {0, 5, 0},   {10, 5, 0},  {5, 0, 0},   {5, 10, 0},             // on vertical and horizontal edges
        {0, 0, 0},   {10, 0, 0},  {10, 10, 0}, {0, 10, 0},             // vertices
        {-1, 5, 0},  {11, 5, 0},  {5, -1, 0},  {5, 11, 0}, {-5, 0, 0}, // outside, also on an edge's line
        {15, 10, 0}, {-3, 10, 0}, {20, 0, 0},                          // on the lines of horizontal edges
    };
    for (const Case &c : cases)
        EXPECT_EQ(inside(c.x, c.y, sq), c.want) << c.x << "," << c.y;
    // Orientation does not matter.
    const Ring rev(sq.rbegin(), sq.rend());
    for (const Case &c : cases)
        EXPECT_EQ(inside(c.x, c.y, rev), c.want) << c.x << "," << c.y;
}

TEST(GeometryInside, ConcaveSelfCrossingAndDiagonalRings) {
    EXPECT_EQ(inside(1, 8, kU), 1);  // left arm
    EXPECT_EQ(inside(8, 8, kU), 1);  // right arm
    EXPECT_EQ(inside(5, 2, kU), 1);  // base
    EXPECT_EQ(inside(5, 5, kU), 0);  // the notch
    EXPECT_EQ(inside(5, 3, kU), 0);  // the notch's floor
    EXPECT_EQ(inside(3, 6, kU), 0);  // the notch's wall
    EXPECT_EQ(inside(-1, 3, kU), 0); // level with the notch's floor, left of the ring

    EXPECT_EQ(inside(0, 0, kStar), 0);  // the pentagram's centre is covered twice
    EXPECT_EQ(inside(0, -7, kStar), 1); // its top point
    EXPECT_EQ(inside(0, -3, kStar), 0); // on the horizontal stroke

    EXPECT_EQ(inside(5, 5, kBowtie), 0); // the crossing point lies on both strokes
    EXPECT_EQ(inside(2, 5, kBowtie), 1);
    EXPECT_EQ(inside(8, 5, kBowtie), 1);
    EXPECT_EQ(inside(5, 2, kBowtie), 0);
    EXPECT_EQ(inside(5, 8, kBowtie), 0);

    const Ring tri = {pt(0, 0), pt(10, 5), pt(0, 10)};
    EXPECT_EQ(inside(2, 1, tri), 0); // exactly on the diagonal
    EXPECT_EQ(inside(2, 2, tri), 1);
    EXPECT_EQ(inside(9, 5, tri), 1);
    EXPECT_EQ(inside(10, 5, tri), 0);
}

TEST(GeometryInside, DegenerateRingsAndBadArguments) {
    const Ring one = {pt(3, 3)};
    const Ring two = {pt(0, 0), pt(10, 10)};
    const Ring flat = {pt(0, 0), pt(5, 0), pt(10, 0)};
    for (int y = -1; y <= 11; ++y)
        for (int x = -1; x <= 11; ++x) {
            EXPECT_EQ(inside(x, y, one), 0);
            EXPECT_EQ(inside(x, y, two), 0);
            EXPECT_EQ(inside(x, y, flat), 0);
        }
    const Ring sq = rect(0, 0, 10, 10);
    const sy_point p = pt(5, 5);
    EXPECT_NE(gm_inside_p(nullptr, sq.data(), 4), 1);
    EXPECT_NE(gm_inside_p(&p, nullptr, 4), 1);
    EXPECT_NE(gm_inside_p(&p, sq.data(), -4), 1);
    EXPECT_EQ(gm_inside_p(&p, nullptr, 0), 0);
}

// Every pixel of a box around each ring, against Clipper's answer (1 is
// strictly inside, -1 on the boundary, 0 outside).
TEST(GeometryInside, AgreesWithClipperEverywhere) {
    std::vector<Ring> rings = {rect(0, 0, 10, 10), kU, kStar, kBowtie, circle(36, 100.0, 0, 0), circle(7, 9.5, 3, -2)};
    // Repeated vertices, collinear runs, spikes and a ring that touches itself.
    rings.push_back({pt(0, 0), pt(0, 0), pt(5, 0), pt(10, 0), pt(10, 10), pt(10, 10), pt(0, 10)});
    rings.push_back({pt(0, 0), pt(10, 0), pt(10, 5), pt(15, 5), pt(10, 5), pt(10, 10), pt(0, 10)});
    rings.push_back({pt(0, 0), pt(8, 0), pt(4, 4), pt(8, 8), pt(0, 8), pt(4, 4)});
    // Seeded random rings over a small grid: many vertices and edges fall on
    // pixel rows and columns. mt19937 gives the same rings on every platform.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-12, 12);
    // Sizes up to 40 take every way through the eight-vertex groups.
    std::uniform_int_distribution<int> size(3, 40);
    for (int k = 0; k < 80; ++k) {
        Ring r(static_cast<size_t>(size(rng)));
        for (sy_point &p : r)
            p = pt(coord(rng), coord(rng));
        rings.push_back(r);
    }
    for (size_t k = 0; k < rings.size(); ++k) {
        const Ring &r = rings[k];
        ClipperLib::Path path;
        int x0 = r[0].x, x1 = r[0].x, y0 = r[0].y, y1 = r[0].y;
        for (const sy_point &p : r) {
            path.emplace_back(p.x, p.y);
            x0 = std::min<int>(x0, p.x), x1 = std::max<int>(x1, p.x);
            y0 = std::min<int>(y0, p.y), y1 = std::max<int>(y1, p.y);
        }
        int mismatches = 0;
        for (int y = y0 - 1; y <= y1 + 1; ++y)
            for (int x = x0 - 1; x <= x1 + 1; ++x) {
                const bool want = ClipperLib::PointInPolygon(ClipperLib::IntPoint(x, y), path) == 1;
                const bool got = inside(x, y, r) == 1;
                if (want != got && ++mismatches < 5)
                    ADD_FAILURE() << "ring " << k << " at " << x << "," << y << ": want " << want;
            }
        EXPECT_EQ(mismatches, 0) << "ring " << k;
    }
}

// Near the ends of the 16-bit range the cross products need 64 bits.
TEST(GeometryInside, ExtremeCoordinates) {
    const Ring big = {pt(-32768, -32768), pt(32767, -32768), pt(32767, 32767), pt(-32768, 32767)};
    const Ring sliver = {pt(-32768, -32768), pt(32767, 32766), pt(32767, 32767)};
    ClipperLib::Path path;
    for (const sy_point &p : sliver)
        path.emplace_back(p.x, p.y);
    EXPECT_EQ(inside(0, 0, big), 1);
    EXPECT_EQ(inside(-32768, 0, big), 0);
    EXPECT_EQ(inside(32767, 32767, big), 0);
    EXPECT_EQ(inside(32766, 32766, big), 1);
    for (int y = -32768; y <= 32767; y += 257)
        for (int d = -2; d <= 2; ++d) {
            const int x = std::clamp(y + d, -32768, 32767);
            EXPECT_EQ(inside(x, y, sliver) == 1, ClipperLib::PointInPolygon(ClipperLib::IntPoint(x, y), path) == 1)
                << x << "," << y;
        }
}

// --- clipping ------------------------------------------------------------

struct Pieces {
    sy_point **pieces = nullptr;
    int64_t *counts = nullptr;
    int64_t count = -1;
    int result = 0;
    Pieces(const Ring &a, const Ring &b, int mode = 0) {
        result = gm_clip_pp(&pieces, &counts, &count, a.data(), n(a), b.data(), n(b), mode);
    }
    ~Pieces() {
        for (int64_t i = 0; i < count; ++i)
            std::free(pieces[i]);
        std::free(pieces);
        std::free(counts);
    }
    Ring piece(int64_t i) const { return Ring(pieces[i], pieces[i] + counts[i]); }
    int64_t total_area() const {
        int64_t sum = 0;
        for (int64_t i = 0; i < count; ++i)
            sum += std::abs(area(piece(i)));
        return sum;
    }
};

TEST(GeometryClip, OverlappingRectangles) {
    const Pieces p(rect(0, 0, 10, 10), rect(5, 0, 20, 10));
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(area(p.piece(0)), 50); // outer pieces have positive area
    sy_point box[2];
    gm_box(box, p.pieces[0], p.counts[0]);
    EXPECT_EQ(box[0].x, 5);
    EXPECT_EQ(box[0].y, 0);
    EXPECT_EQ(box[1].x, 10);
    EXPECT_EQ(box[1].y, 10);
    // The part of b inside a is the same region.
    EXPECT_EQ(Pieces(rect(5, 0, 20, 10), rect(0, 0, 10, 10)).total_area(), 50);
}

TEST(GeometryClip, ConcaveRingsFallIntoSeveralPieces) {
    // A bar across both arms of the U: two pieces of 3 x 4.
    const Pieces arms(kU, rect(-5, 5, 15, 9));
    ASSERT_EQ(arms.result, 0);
    ASSERT_EQ(arms.count, 2);
    EXPECT_EQ(std::abs(area(arms.piece(0))), 12);
    EXPECT_EQ(std::abs(area(arms.piece(1))), 12);
    // A self-crossing clip ring: a square cut by the bow-tie keeps both lobes.
    const Pieces lobes(rect(-20, -20, 20, 20), kBowtie);
    ASSERT_EQ(lobes.count, 2);
    EXPECT_EQ(lobes.total_area(), 50);
    // Even-odd: the pentagram's centre is no part of the intersection.
    const Pieces star(rect(-20, -20, 20, 20), kStar);
    ASSERT_GT(star.count, 0);
    const sy_point centre = pt(0, 0);
    const sy_point tip = pt(0, -7);
    int tips = 0;
    for (int64_t i = 0; i < star.count; ++i) {
        EXPECT_EQ(gm_inside_p(&centre, star.pieces[i], star.counts[i]), 0);
        tips += gm_inside_p(&tip, star.pieces[i], star.counts[i]);
    }
    EXPECT_EQ(tips, 1);
}

// A ring that runs round a square, out along a bridge and round an inner
// square covers the inner square twice: even-odd, that is a hole. The hole
// comes back as a piece of negative area.
TEST(GeometryClip, HolesComeAsRingsOfOppositeOrientation) {
    const Ring holed = {pt(0, 0), pt(10, 0), pt(10, 10), pt(0, 10), pt(0, 0),
                        pt(3, 3), pt(3, 7),  pt(7, 7),   pt(7, 3),  pt(3, 3)};
    EXPECT_EQ(inside(5, 5, holed), 0);
    EXPECT_EQ(inside(1, 5, holed), 1);
    const Pieces p(holed, rect(-5, -5, 15, 15));
    ASSERT_EQ(p.result, 0);
    ASSERT_EQ(p.count, 2);
    int64_t net = 0;
    for (int64_t i = 0; i < p.count; ++i)
        net += area(p.piece(i));
    EXPECT_EQ(net, 100 - 16);
    EXPECT_EQ(std::min(area(p.piece(0)), area(p.piece(1))), -16);
}

TEST(GeometryClip, NoPieceHandsOverNullArrays) {
    struct Case {
        Ring a, b;
    };
    const Case cases[] = {
        {rect(0, 0, 10, 10), rect(20, 20, 30, 30)},           // disjoint
        {rect(0, 0, 10, 10), rect(10, 0, 20, 10)},            // sharing only an edge
        {{pt(0, 0), pt(10, 10)}, rect(0, 0, 10, 10)},         // a segment
        {rect(0, 0, 10, 10), {pt(5, 5)}},                     // a point
        {{}, rect(0, 0, 10, 10)},                             // nothing
        {{pt(0, 0), pt(5, 0), pt(10, 0)}, rect(-5, -5, 5, 5)} // zero area
    };
    for (const Case &c : cases) {
        const Pieces p(c.a, c.b);
        EXPECT_EQ(p.result, 0);
        EXPECT_EQ(p.count, 0);
        EXPECT_EQ(p.pieces, nullptr);
        EXPECT_EQ(p.counts, nullptr);
    }
}

TEST(GeometryClip, RefusedCallsGiveNoPiece) {
    const Ring a = rect(0, 0, 10, 10);
    const Pieces other_mode(a, a, 1);
    EXPECT_LT(other_mode.result, 0);
    EXPECT_EQ(other_mode.count, 0);
    EXPECT_EQ(other_mode.pieces, nullptr);

    // Stale values that the call must overwrite.
    sy_point *stale_piece[1] = {nullptr};
    int64_t stale_count[1] = {0};
    sy_point **pieces = stale_piece;
    int64_t *counts = stale_count;
    int64_t count = 99;
    EXPECT_LT(gm_clip_pp(&pieces, &counts, &count, a.data(), -1, a.data(), 4, 0), 0);
    EXPECT_EQ(pieces, nullptr);
    EXPECT_EQ(counts, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_LT(gm_clip_pp(&pieces, &counts, &count, nullptr, 4, a.data(), 4, 0), 0);
    EXPECT_LT(gm_clip_pp(&pieces, &counts, nullptr, a.data(), 4, a.data(), 4, 0), 0);
    EXPECT_EQ(pieces, nullptr);
    EXPECT_LT(gm_clip_pp(nullptr, nullptr, nullptr, a.data(), 4, a.data(), 4, 0), 0);
}

// --- intersection test ---------------------------------------------------

TEST(GeometryIntersect, SharedAreaOnly) {
    struct Case {
        Ring a, b;
        bool want;
    };
    const Case cases[] = {
        {rect(0, 0, 10, 10), rect(5, 0, 20, 10), true},
        {rect(0, 0, 10, 10), rect(2, 2, 4, 4), true},      // b inside a
        {rect(2, 2, 4, 4), rect(0, 0, 10, 10), true},      // a inside b
        {rect(0, 0, 10, 10), rect(10, 0, 20, 10), false},  // a shared edge only
        {rect(0, 0, 10, 10), rect(10, 10, 20, 20), false}, // a shared corner only
        {rect(0, 0, 10, 10), rect(30, 0, 40, 10), false},
        {kU, rect(4, 5, 6, 9), false}, // in the notch: the boxes overlap, the rings do not
        {kU, rect(2, 5, 6, 9), true},
        {{pt(0, 0), pt(10, 10)}, rect(0, 0, 10, 10), false}, // a segment has no area
        {{pt(0, 0), pt(5, 0), pt(10, 0)}, rect(-5, -5, 5, 5), false},
        {{}, rect(0, 0, 10, 10), false},
        {circle(36, 100.0, 0, 0), rect(0, 0, 640, 480), true},
        {circle(36, 20.0, -30, -30), rect(0, 0, 640, 480), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(gm_intersect_pp(c.a.data(), n(c.a), c.b.data(), n(c.b)) != 0, c.want);
        EXPECT_EQ(gm_intersect_pp(c.b.data(), n(c.b), c.a.data(), n(c.a)) != 0, c.want);
    }
    const Ring a = rect(0, 0, 10, 10);
    EXPECT_EQ(gm_intersect_pp(nullptr, 4, a.data(), 4), 0);
    EXPECT_EQ(gm_intersect_pp(a.data(), -4, a.data(), 4), 0);
}

// --- area, box, centroid -------------------------------------------------

TEST(GeometryArea, SignRoundingAndDegenerateRings) {
    const Ring sq = rect(0, 0, 10, 10);
    const Ring rev(sq.rbegin(), sq.rend());
    EXPECT_EQ(area(sq), 100); // x right, y down: clockwise on screen is positive
    EXPECT_EQ(area(rev), -100);
    // Half-pixel areas round away from zero: nothing with area is 0.
    EXPECT_EQ(area({pt(0, 0), pt(1, 0), pt(0, 1)}), 1);
    EXPECT_EQ(area({pt(0, 0), pt(0, 1), pt(1, 0)}), -1);
    EXPECT_EQ(area({pt(0, 0), pt(3, 0), pt(0, 1)}), 2);
    EXPECT_EQ(area({pt(0, 0), pt(0, 1), pt(3, 0)}), -2);
    EXPECT_EQ(area(kU), 100 - 28);
    EXPECT_EQ(area(kBowtie), 0); // lobes of opposite sign cancel
    EXPECT_EQ(area({}), 0);
    EXPECT_EQ(area({pt(4, 4)}), 0);
    EXPECT_EQ(area({pt(0, 0), pt(9, 9)}), 0);
    EXPECT_EQ(area({pt(0, 0), pt(5, 5), pt(9, 9)}), 0);
    EXPECT_EQ(area({pt(-32768, -32768), pt(32767, -32768), pt(32767, 32767), pt(-32768, 32767)}),
              int64_t{65535} * 65535);

    int64_t a = 7;
    EXPECT_LT(gm_area_p(&a, sq.data(), -1), 0);
    EXPECT_EQ(a, 0);
    a = 7;
    EXPECT_LT(gm_area_p(&a, nullptr, 4), 0);
    EXPECT_EQ(a, 0);
    EXPECT_LT(gm_area_p(nullptr, sq.data(), 4), 0);
}

TEST(GeometryBox, CornersAndEmptyRings) {
    sy_point c[2];
    const Ring r = {pt(3, 9), pt(8, 1), pt(-4, 6)};
    EXPECT_EQ(gm_box(c, r.data(), 3), 0);
    EXPECT_EQ(c[0].x, -4);
    EXPECT_EQ(c[0].y, 1);
    EXPECT_EQ(c[1].x, 8);
    EXPECT_EQ(c[1].y, 9);
    const sy_point one = pt(5, -7);
    EXPECT_EQ(gm_box(c, &one, 1), 0);
    EXPECT_EQ(c[0].x, 5);
    EXPECT_EQ(c[0].y, -7);
    EXPECT_EQ(c[1].x, 5);
    EXPECT_EQ(c[1].y, -7);
    EXPECT_LT(gm_box(c, r.data(), 0), 0);
    EXPECT_EQ(c[0].x, 0);
    EXPECT_EQ(c[1].y, 0);
    EXPECT_LT(gm_box(c, r.data(), -3), 0);
    EXPECT_LT(gm_box(c, nullptr, 3), 0);
    EXPECT_LT(gm_box(nullptr, r.data(), 3), 0);
}

TEST(GeometryCentroid, AreaCentroidRoundedToNearest) {
    struct Case {
        Ring ring;
        int x, y;
    };
    const Case cases[] = {
        {rect(0, 0, 10, 10), 5, 5},
        {rect(0, 0, 3, 1), 2, 1},     // (1.5, 0.5): halves away from zero
        {rect(-3, -1, 0, 0), -2, -1}, // (-1.5, -0.5)
        {{pt(0, 0), pt(3, 0), pt(0, 3)}, 1, 1},
        {{pt(0, 0), pt(0, 3), pt(3, 0)}, 1, 1}, // either orientation
        {kU, 5, 4},                             // (5, 318 / 72 = 4.42): the base pulls it down
        {{pt(-32768, -32768), pt(32767, -32768), pt(32767, 32767), pt(-32768, 32767)}, -1, -1}, // (-0.5, -0.5)
        // Zero area: the mean of the vertices.
        {{pt(7, -3)}, 7, -3},
        {{pt(0, 0), pt(3, 0)}, 2, 0},
        {{pt(0, 0), pt(-3, 0)}, -2, 0},
        {{pt(0, 0), pt(5, 5), pt(9, 9)}, 5, 5},
        {kBowtie, 5, 5},
    };
    for (const Case &c : cases) {
        sy_point out{99, 99};
        ASSERT_EQ(gm_centroid_p(&out, c.ring.data(), n(c.ring)), 0);
        EXPECT_EQ(out.x, c.x);
        EXPECT_EQ(out.y, c.y);
    }
}

TEST(GeometryCentroid, NoCentroid) {
    const Ring sq = rect(0, 0, 10, 10);
    sy_point out{};
    EXPECT_LT(gm_centroid_p(&out, sq.data(), 0), 0);
    EXPECT_LT(gm_centroid_p(&out, sq.data(), -4), 0);
    EXPECT_LT(gm_centroid_p(&out, nullptr, 4), 0);
    EXPECT_LT(gm_centroid_p(nullptr, sq.data(), 4), 0);
    // Lobes that nearly cancel put the area centroid far beyond the 16-bit
    // range: no centroid rather than a wrapped one.
    const Ring lopsided = {pt(0, 0),      pt(-30000, -1), pt(-30000, 1), pt(0, 0),
                           pt(30000, -1), pt(30000, 1),   pt(29999, 1)};
    const int r = gm_centroid_p(&out, lopsided.data(), n(lopsided));
    int64_t twice = 0;
    gm_area_p(&twice, lopsided.data(), n(lopsided));
    ASSERT_NE(twice, 0);
    EXPECT_LT(r, 0);
}

// --- transforms ----------------------------------------------------------

TEST(GeometryTransform, OffsetAddsAndWraps) {
    Ring r = {pt(0, 0), pt(32767, -32768), pt(-5, 7)};
    const sy_point d = pt(1, -1);
    EXPECT_EQ(gm_transform_offset(r.data(), n(r), &d), 0);
    EXPECT_EQ(r[0].x, 1);
    EXPECT_EQ(r[0].y, -1);
    EXPECT_EQ(r[1].x, -32768);
    EXPECT_EQ(r[1].y, 32767);
    EXPECT_EQ(r[2].x, -4);
    EXPECT_EQ(r[2].y, 6);
    const sy_point big = pt(32767, -32768);
    Ring s = {pt(32767, -32768)};
    gm_transform_offset(s.data(), 1, &big);
    EXPECT_EQ(s[0].x, -2);
    EXPECT_EQ(s[0].y, 0);

    EXPECT_EQ(gm_transform_offset(nullptr, 0, &d), 0);
    EXPECT_LT(gm_transform_offset(r.data(), -1, &d), 0);
    EXPECT_LT(gm_transform_offset(nullptr, 3, &d), 0);
    EXPECT_LT(gm_transform_offset(r.data(), 3, nullptr), 0);
    EXPECT_EQ(r[0].x, 1); // refused calls change nothing
}

TEST(GeometryTransform, ScaleAboutOriginRoundsHalfAwayAndWraps) {
    struct Case {
        int v;
        int64_t f;
        int want;
    };
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    const Case cases[] = {
        {10, 65536, 10},
        {3, 32768, 2},
        {-3, 32768, -2},
        {1, 32768, 1},
        {-1, 32768, -1},
        {1, 32767, 0},
        {-1, 32767, 0},
        {5, 6554, 1},
        {4, 6554, 0},
        {7, -65536, -7},
        {3, -32768, -2},
        {1000, 1310720, 20000},
        {2000, 1310720, -25536}, // 40000 wraps
        {-32768, 65536, -32768},
        {-32768, -65536, -32768}, // 32768 wraps
        {12345, 0, 0},
        {1, kMax, 0},
        {-32768, kMin, 0},
        {-1, kMin, 0},
        {3, kMax, 0},
    };
    for (const Case &c : cases) {
        sy_point p = pt(c.v, 0);
        const int64_t f[2] = {c.f, 65536};
        EXPECT_EQ(gm_transform_scale(&p, 1, f), 0);
        EXPECT_EQ(p.x, c.want) << c.v << " * " << c.f;
        EXPECT_EQ(p.y, 0);
    }
    Ring r = {pt(10, 10), pt(-10, 20)};
    const int64_t f[2] = {2 * 65536, 32768};
    gm_transform_scale(r.data(), n(r), f);
    EXPECT_EQ(r[0].x, 20);
    EXPECT_EQ(r[0].y, 5);
    EXPECT_EQ(r[1].x, -20);
    EXPECT_EQ(r[1].y, 10);
    EXPECT_LT(gm_transform_scale(r.data(), n(r), nullptr), 0);
    EXPECT_LT(gm_transform_scale(r.data(), -2, f), 0);
    EXPECT_LT(gm_transform_scale(nullptr, 2, f), 0);
    EXPECT_EQ(gm_transform_scale(nullptr, 0, f), 0);
}

} // namespace
