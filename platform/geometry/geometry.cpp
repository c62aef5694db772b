// libgeometry stand-in: integer geometry on rings of sy_point.
//
// Conventions shared by every call:
// - A ring is `count` vertices, the last joined back to the first. Counts are
//   signed 64-bit; a negative count, or a null vertex pointer with a positive
//   count, is refused (result -1) and leaves every output in a defined state.
// - Areas are in square pixels and signed by the shoelace sum
//   x[i] * y[i+1] - x[i+1] * y[i]: positive for a ring that runs
//   counter-clockwise with y growing upwards, which on screen (row 0 at the
//   top) is clockwise. The clipper's pieces follow the same convention.
// - Regions are even-odd, both in the inside test and in clipping.
// - A point on an edge or a vertex is outside.
// - Coordinates that leave the signed 16-bit range wrap (two's complement).
#include <cstdint>
#include <cstdlib>
#include <new>

#include <polyclipping/clipper.hpp>

#include "platform/geometry.h"

#define GM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

__extension__ typedef __int128 wide;

constexpr int kRefused = -1;

bool ring_ok(const sy_point *points, int64_t count) {
    return count >= 0 && (count == 0 || points != nullptr);
}

// Twice the signed area, exact. Each term is below 2^32 in magnitude, so
// 128 bits hold any ring that fits in memory.
wide twice_area(const sy_point *points, int64_t count) {
    wide sum = 0;
    if (count < 3)
        return 0;
    sy_point prev = points[count - 1];
    for (int64_t i = 0; i < count; ++i) {
        const sy_point cur = points[i];
        sum += static_cast<int64_t>(prev.x) * cur.y - static_cast<int64_t>(cur.x) * prev.y;
        prev = cur;
    }
    return sum;
}

// n / d rounded to nearest, halves away from zero (d != 0): adding half of
// |d| before truncating moves an exact half outwards.
wide divide_round(wide n, wide d) {
    if (d < 0) {
        n = -n;
        d = -d;
    }
    const wide half = d / 2;
    return n >= 0 ? (n + half) / d : -((-n + half) / d);
}

int64_t saturate64(wide v) {
    if (v > static_cast<wide>(INT64_MAX))
        return INT64_MAX;
    if (v < static_cast<wide>(INT64_MIN))
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

int16_t wrap16(int64_t v) {
    return static_cast<int16_t>(v);
}

void to_path(ClipperLib::Path &path, const sy_point *points, int64_t count) {
    path.clear();
    path.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        path.emplace_back(points[i].x, points[i].y);
}

// Intersection of a by b, both even-odd. Throws what Clipper throws.
void intersect(ClipperLib::Paths &solution, const sy_point *a, int64_t a_count, const sy_point *b, int64_t b_count) {
    ClipperLib::Path pa;
    ClipperLib::Path pb;
    to_path(pa, a, a_count);
    to_path(pb, b, b_count);
    ClipperLib::Clipper clipper;
    clipper.AddPath(pa, ClipperLib::ptSubject, true);
    clipper.AddPath(pb, ClipperLib::ptClip, true);
    clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
}

struct Box {
    int32_t x0, y0, x1, y1;
};

Box box_of(const sy_point *points, int64_t count) {
    Box b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int64_t i = 1; i < count; ++i) {
        const int32_t x = points[i].x;
        const int32_t y = points[i].y;
        b.x0 = x < b.x0 ? x : b.x0;
        b.x1 = x > b.x1 ? x : b.x1;
        b.y0 = y < b.y0 ? y : b.y0;
        b.y1 = y > b.y1 ? y : b.y1;
    }
    return b;
}

} // namespace

GM_EXPORT int gm_area_p(int64_t *area, const sy_point *points, int64_t count) noexcept {
    if (area == nullptr)
        return kRefused;
    *area = 0;
    if (!ring_ok(points, count))
        return kRefused;
    // Half-pixel areas round away from zero, so that an area is 0 exactly
    // when the ring encloses nothing: a sliver of half a pixel still counts.
    const wide twice = twice_area(points, count);
    const wide rounded = twice >= 0 ? (twice + 1) / 2 : -((-twice + 1) / 2);
    *area = saturate64(rounded);
    return 0;
}

GM_EXPORT int gm_box(sy_point corners[2], const sy_point *points, int64_t count) noexcept {
    if (corners == nullptr)
        return kRefused;
    corners[0] = sy_point{0, 0};
    corners[1] = sy_point{0, 0};
    if (!ring_ok(points, count) || count == 0)
        return kRefused;
    const Box b = box_of(points, count);
    corners[0] = sy_point{static_cast<int16_t>(b.x0), static_cast<int16_t>(b.y0)};
    corners[1] = sy_point{static_cast<int16_t>(b.x1), static_cast<int16_t>(b.y1)};
    return 0;
}

// Hands over every piece and both arrays allocated with malloc. When there is
// no piece (an empty intersection, a degenerate ring, or a failure) both
// arrays are null and the count is 0, so the caller's free() calls are no-ops.
// Result: 0 on success (with or without pieces), -1 on bad arguments or a
// mode other than 0, -2 when memory or the clipper failed.
GM_EXPORT int gm_clip_pp(sy_point ***pieces, int64_t **counts, int64_t *piece_count, const sy_point *a, int64_t a_count,
                         const sy_point *b, int64_t b_count, int mode) noexcept {
    if (pieces != nullptr)
        *pieces = nullptr;
    if (counts != nullptr)
        *counts = nullptr;
    if (piece_count != nullptr)
        *piece_count = 0;
    if (pieces == nullptr || counts == nullptr || piece_count == nullptr || mode != 0 || !ring_ok(a, a_count) ||
        !ring_ok(b, b_count))
        return kRefused;
    if (a_count < 3 || b_count < 3)
        return 0;

    ClipperLib::Paths solution;
    try {
        intersect(solution, a, a_count, b, b_count);
    } catch (...) {
        return -2;
    }
    // Clipper drops degenerate output, but a piece must be a ring to be one.
    size_t n = 0;
    for (const ClipperLib::Path &p : solution)
        n += p.size() >= 3 ? 1 : 0;
    if (n == 0)
        return 0;

    auto **out = static_cast<sy_point **>(std::calloc(n, sizeof(sy_point *)));
    auto *out_counts = static_cast<int64_t *>(std::malloc(n * sizeof(int64_t)));
    bool ok = out != nullptr && out_counts != nullptr;
    size_t k = 0;
    for (const ClipperLib::Path &p : solution) {
        if (!ok)
            break;
        if (p.size() < 3)
            continue;
        auto *piece = static_cast<sy_point *>(std::malloc(p.size() * sizeof(sy_point)));
        if (piece == nullptr) {
            ok = false;
            break;
        }
        // Intersections lie within the inputs' hull, so the vertices are
        // 16-bit values; the conversion cannot lose anything.
        for (size_t i = 0; i < p.size(); ++i)
            piece[i] = sy_point{static_cast<int16_t>(p[i].X), static_cast<int16_t>(p[i].Y)};
        out[k] = piece;
        out_counts[k] = static_cast<int64_t>(p.size());
        ++k;
    }
    if (!ok) {
        if (out != nullptr)
            for (size_t i = 0; i < k; ++i)
                std::free(out[i]);
        std::free(out);
        std::free(out_counts);
        return -2;
    }
    *pieces = out;
    *counts = out_counts;
    *piece_count = static_cast<int64_t>(n);
    return 0;
}

// Runs once per pixel of every filled polygon's box, so it stays a single
// pass with no allocation. Crossing parity of a ray towards +x, with edges
// taken half-open in y so that a vertex on the ray counts once; any point on
// the boundary is caught on the way and reported as outside at once.
GM_EXPORT int gm_inside_p(const sy_point *point, const sy_point *points, int64_t count) noexcept {
    if (point == nullptr || !ring_ok(points, count))
        return kRefused;
    if (count < 3)
        return 0; // nothing is strictly inside a point or a segment
    const int32_t px = point->x;
    const int32_t py = point->y;
    int32_t ax = points[count - 1].x;
    int32_t ay = points[count - 1].y;
    unsigned inside = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t bx = points[i].x;
        const int32_t by = points[i].y;
        if (by == py) {
            // On the vertex, or on a horizontal edge that spans px.
            if (bx == px || (ay == py && ((ax < px) != (bx < px))))
                return 0;
        }
        if ((ay > py) != (by > py)) {
            if (ax > px && bx > px) {
                inside ^= 1U; // the crossing lies wholly to the right
            } else if (ax >= px || bx >= px) {
                // Which side of the edge a -> b the point is on, exactly.
                const int64_t orient =
                    static_cast<int64_t>(bx - ax) * (py - ay) - static_cast<int64_t>(by - ay) * (px - ax);
                if (orient == 0)
                    return 0;
                inside ^= static_cast<unsigned>((orient > 0) == (by > ay));
            }
            // Both ends left of px: the crossing is to the left.
        }
        ax = bx;
        ay = by;
    }
    return static_cast<int>(inside);
}

GM_EXPORT int gm_intersect_pp(const sy_point *a, int64_t a_count, const sy_point *b, int64_t b_count) noexcept {
    if (!ring_ok(a, a_count) || !ring_ok(b, b_count) || a_count < 3 || b_count < 3)
        return 0;
    // Boxes that meet in no more than a line share no area.
    const Box ba = box_of(a, a_count);
    const Box bb = box_of(b, b_count);
    if (ba.x1 <= bb.x0 || bb.x1 <= ba.x0 || ba.y1 <= bb.y0 || bb.y1 <= ba.y0)
        return 0;
    ClipperLib::Paths solution;
    try {
        intersect(solution, a, a_count, b, b_count);
    } catch (...) {
        // No answer: -2, which a caller that only tests for non-zero takes as
        // "they may meet" and then looks closer (a draw tests every pixel),
        // instead of wrongly skipping a polygon that is there.
        return -2;
    }
    for (const ClipperLib::Path &p : solution) {
        if (p.size() >= 3 && ClipperLib::Area(p) != 0.0)
            return 1;
    }
    return 0;
}

// The area centroid, rounded to nearest with halves away from zero. A ring
// of zero area (fewer than three vertices, all on one line, or lobes that
// cancel) has none; it gets the mean of its vertices, rounded the same way,
// so that a point or a segment still has a defined centre. Result 0; -1 for
// count <= 0 or bad arguments; -2 when the area centroid of a self-crossing
// ring falls outside the 16-bit range (no wrapped value is handed out).
GM_EXPORT int gm_centroid_p(sy_point *centroid, const sy_point *points, int64_t count) noexcept {
    if (centroid == nullptr)
        return kRefused;
    *centroid = sy_point{0, 0};
    if (!ring_ok(points, count) || count == 0)
        return kRefused;
    wide sx = 0;
    wide sy = 0;
    const wide twice = twice_area(points, count);
    wide divisor;
    if (twice != 0) {
        sy_point prev = points[count - 1];
        for (int64_t i = 0; i < count; ++i) {
            const sy_point cur = points[i];
            const int64_t cross = static_cast<int64_t>(prev.x) * cur.y - static_cast<int64_t>(cur.x) * prev.y;
            sx += static_cast<wide>(static_cast<int32_t>(prev.x) + cur.x) * cross;
            sy += static_cast<wide>(static_cast<int32_t>(prev.y) + cur.y) * cross;
            prev = cur;
        }
        divisor = 3 * twice;
    } else {
        for (int64_t i = 0; i < count; ++i) {
            sx += points[i].x;
            sy += points[i].y;
        }
        divisor = count;
    }
    const wide cx = divide_round(sx, divisor);
    const wide cy = divide_round(sy, divisor);
    if (cx < INT16_MIN || cx > INT16_MAX || cy < INT16_MIN || cy > INT16_MAX)
        return -2;
    *centroid = sy_point{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
    return 0;
}

GM_EXPORT int gm_transform_offset(sy_point *points, int64_t count, const sy_point *offset) noexcept {
    if (offset == nullptr || !ring_ok(points, count))
        return kRefused;
    const int32_t dx = offset->x;
    const int32_t dy = offset->y;
    for (int64_t i = 0; i < count; ++i) {
        points[i].x = wrap16(points[i].x + dx);
        points[i].y = wrap16(points[i].y + dy);
    }
    return 0;
}

namespace {

// v * f / 65536, rounded half away from zero, then wrapped to 16 bits. The
// product takes 128 bits so that no factor can overflow it.
int16_t scale_one(int16_t v, int64_t f) {
    const wide p = static_cast<wide>(v) * f;
    const wide m = p < 0 ? -p : p;
    const wide r = (m + 32768) >> 16;
    const wide s = p < 0 ? -r : r;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(s) & 0xFFFFU));
}

} // namespace

// Scales about the origin (0, 0).
GM_EXPORT int gm_transform_scale(sy_point *points, int64_t count, const int64_t factors[2]) noexcept {
    if (factors == nullptr || !ring_ok(points, count))
        return kRefused;
    const int64_t fx = factors[0];
    const int64_t fy = factors[1];
    for (int64_t i = 0; i < count; ++i) {
        points[i].x = scale_one(points[i].x, fx);
        points[i].y = scale_one(points[i].y, fy);
    }
    return 0;
}
