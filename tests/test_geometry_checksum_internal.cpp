// Overlaps and clipped pieces are the same on every machine: a seeded table
// of polygon pairs (convex, concave, self-crossing, rectangles, circles, from
// a few pixels to most of the 16-bit range) is folded into one 64-bit
// checksum of the overlap areas, the shares' float bits and the vertices of
// the clipped polygons, and compared with the value recorded below. The test
// runs natively and under qemu-aarch64; a clipper built with fused
// multiply-add rounds some intersection points differently and misses it.
//
// The table comes from the test's own generator and integer arithmetic only,
// so that nothing but the library decides the result.
//
// SY_GEOMETRY_CHECKSUM_DUMP=<file> writes one line per pair, to find the
// pairs on which two machines differ (diff the two files).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "seeded.h"
#include "sypolygon.hpp"
// The API has no vertex getter: the clipped ring is read from the record
// itself, which is why this test links the library's static archive.
#include "sy_polygon_p.h"

namespace {

// The value for kPairs pairs from kSeed. Debian's x86-64 build of the same
// clipper version gives it too; its arm64 build, with fused multiply-add,
// differs on 36 of the 40000 folds. A deliberate change of the clipping
// results (a new clipper version, a change in libgeometry) records the new
// value that the failure prints, once it is the same on x86-64 and aarch64.
constexpr uint64_t kSeed = 0x5eed'c11b'0000'0001;
constexpr int kPairs = 20000;
constexpr uint64_t kRecorded = 0x855111318d67e99f;

using Generator = sytest::SplitMix64;

using Checksum = sytest::Fnv1a;

using Ring = std::vector<sy_point>;

int16_t clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

int64_t cross(sy_point o, sy_point a, sy_point b) {
    return (int64_t{a.x} - o.x) * (int64_t{b.y} - o.y) - (int64_t{a.y} - o.y) * (int64_t{b.x} - o.x);
}

// Andrew's monotone chain: the convex hull, counter-clockwise, without
// collinear points.
Ring convex_hull(Ring points) {
    std::sort(points.begin(), points.end(), [](sy_point a, sy_point b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    if (points.size() < 3) {
        return points;
    }
    Ring hull(2 * points.size());
    size_t k = 0;
    for (const sy_point p : points) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    for (size_t i = points.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) {
            --k;
        }
        hull[k++] = points[i];
    }
    hull.resize(k - 1);
    return hull;
}

// The points in order of their angle about c: a star-shaped ring, mostly
// concave. A point on c is moved off it, which keeps the order strict.
Ring star_around(Ring points, sy_point c) {
    for (sy_point &p : points) {
        if (p.x == c.x && p.y == c.y) {
            p.x = clamp16(int32_t{p.x} + (p.x < INT16_MAX ? 1 : -1));
        }
    }
    auto upper = [c](sy_point p) { return p.y > c.y || (p.y == c.y && p.x > c.x); };
    std::sort(points.begin(), points.end(), [&](sy_point a, sy_point b) {
        if (upper(a) != upper(b)) {
            return upper(a);
        }
        const int64_t turn = cross(c, a, b);
        if (turn != 0) {
            return turn > 0;
        }
        const int64_t da = (int64_t{a.x} - c.x) * (a.x - c.x) + (int64_t{a.y} - c.y) * (a.y - c.y);
        const int64_t db = (int64_t{b.x} - c.x) * (b.x - c.x) + (int64_t{b.y} - c.y) * (b.y - c.y);
        return da < db;
    });
    return points;
}

enum Kind { kConvex, kStar, kCrossing, kRect, kCircle, kKinds };

struct Shape {
    int32_t cx, cy, radius;
};

// A size class first, so that small, medium and huge pairs all occur.
Shape draw_shape(Generator &g) {
    static constexpr int32_t kRadius[][2] = {{2, 40}, {40, 600}, {600, 15000}};
    const auto &r = kRadius[g.in(0, 2)];
    const int32_t radius = g.in(r[0], r[1]);
    return {g.in(-16000, 16000), g.in(-16000, 16000), radius};
}

sy::polygon make_polygon(Generator &g, Shape s) {
    const int kind = g.in(0, kKinds - 1);
    if (kind == kRect) {
        const int32_t w = g.in(1, 2 * s.radius);
        const int32_t h = g.in(1, 2 * s.radius);
        const int16_t x = clamp16(s.cx - w / 2);
        const int16_t y = clamp16(s.cy - h / 2);
        // Kept inside the 16-bit range, where the corners do not wrap.
        return sy::polygon(
            sy_polygon_create_as_rect(x, y, clamp16(std::min(w, INT16_MAX - x)), clamp16(std::min(h, INT16_MAX - y))));
    }
    if (kind == kCircle) {
        return sy::polygon(sy_polygon_create_as_circle(clamp16(s.cx - s.radius), clamp16(s.cy - s.radius),
                                                       clamp16(std::min(s.radius, 16000))));
    }
    const int count = kind == kCrossing ? g.in(4, 16) : g.in(5, 30);
    Ring points(static_cast<size_t>(count));
    for (sy_point &p : points) {
        p = {clamp16(s.cx + g.in(-s.radius, s.radius)), clamp16(s.cy + g.in(-s.radius, s.radius))};
    }
    if (kind == kConvex) {
        points = convex_hull(points);
    } else if (kind == kStar) {
        points = star_around(points, {clamp16(s.cx), clamp16(s.cy)});
    }
    return sy::polygon(sy_polygon_create(points.data(), static_cast<int32_t>(points.size())));
}

// How often the table reaches each path, so that a broken generator cannot
// pass with a checksum of trivial cases.
struct Coverage {
    int overlapping = 0;    // non-zero overlap area
    int one_piece = 0;      // sy_polygon_clip gave a polygon
    int several_pieces = 0; // overlap, but not one piece
};

void fold(Checksum &sum, Coverage &seen, std::FILE *dump, int pair, const sy_polygon *a, const sy_polygon *b) {
    const int32_t area = sy_polygon_get_overlap_area(a, b);
    const uint32_t share = std::bit_cast<uint32_t>(sy_polygon_get_overlap(a, b));
    const sy::polygon clipped(sy_polygon_clip(a, b));
    sum.add(area);
    sum.add(share);
    Checksum piece;
    if (!clipped) {
        sum.add(int32_t{-1});
    } else {
        sum.add(clipped.get()->count);
        for (int32_t i = 0; i < clipped.get()->count; ++i) {
            sum.add(int32_t{clipped.get()->vertices[i].x});
            sum.add(int32_t{clipped.get()->vertices[i].y});
            piece.add(int32_t{clipped.get()->vertices[i].x});
            piece.add(int32_t{clipped.get()->vertices[i].y});
        }
    }
    seen.overlapping += area != 0;
    seen.one_piece += static_cast<bool>(clipped);
    seen.several_pieces += area != 0 && !clipped;
    if (dump != nullptr) {
        std::fprintf(dump, "%d %d %08x %d %016llx\n", pair, area, share, clipped ? clipped.get()->count : -1,
                     static_cast<unsigned long long>(piece.value()));
    }
}

TEST(GeometryChecksum, SeededPairsGiveTheRecordedChecksum) {
    const char *dump_path = std::getenv("SY_GEOMETRY_CHECKSUM_DUMP");
    std::FILE *dump = dump_path != nullptr ? std::fopen(dump_path, "w") : nullptr;
    Generator g(kSeed);
    Checksum sum;
    Coverage seen;
    for (int pair = 0; pair < kPairs; ++pair) {
        const Shape sa = draw_shape(g);
        Shape sb = draw_shape(g);
        // Mostly near a, so that most pairs overlap.
        const int32_t reach = (sa.radius + sb.radius) / 2;
        sb.cx = sa.cx + g.in(-reach, reach);
        sb.cy = sa.cy + g.in(-reach, reach);
        const sy::polygon a = make_polygon(g, sa);
        const sy::polygon b = make_polygon(g, sb);
        ASSERT_TRUE(a) << "pair " << pair;
        ASSERT_TRUE(b) << "pair " << pair;
        fold(sum, seen, dump, 2 * pair, a.get(), b.get());
        fold(sum, seen, dump, 2 * pair + 1, b.get(), a.get());
    }
    if (dump != nullptr) {
        std::fclose(dump);
    }
    // Each pair is folded both ways round.
    EXPECT_GT(seen.overlapping, kPairs);
    EXPECT_GT(seen.one_piece, kPairs / 2);
    EXPECT_GT(seen.several_pieces, kPairs / 10);
    EXPECT_EQ(sum.value(), kRecorded) << std::hex << std::showbase << "checksum " << sum.value();
}

} // namespace
