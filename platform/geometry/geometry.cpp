// libgeometry stand-in: integer geometry on rings of sy_point.
//
// Conventions shared by every call:
// - A ring is `count` vertices, the last joined back to the first. Counts are
//   signed 64-bit; a negative count, or a null vertex pointer with a positive
//   count, is refused (result -1; 0 from gm_intersect_pp, where non-zero means
//   "they meet") and leaves every output in a defined state.
// - Areas are in square pixels and signed by the shoelace sum
//   x[i] * y[i+1] - x[i+1] * y[i]: positive for a ring that runs
//   counter-clockwise with y growing upwards, which on screen (row 0 at the
//   top) is clockwise. The clipper's pieces follow the same convention.
// - Regions are even-odd, both in the inside test and in clipping.
// - A point on an edge or a vertex is outside.
// - Coordinates that leave the signed 16-bit range wrap (two's complement).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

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
    if (count < 3) {
        return 0;
    }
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
    if (v > static_cast<wide>(INT64_MAX)) {
        return INT64_MAX;
    }
    if (v < static_cast<wide>(INT64_MIN)) {
        return INT64_MIN;
    }
    return static_cast<int64_t>(v);
}

int16_t wrap16(int64_t v) {
    return static_cast<int16_t>(v);
}

void to_path(ClipperLib::Path &path, const sy_point *points, int64_t count) {
    path.clear();
    path.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        path.emplace_back(points[i].x, points[i].y);
    }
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
    if (area == nullptr) {
        return kRefused;
    }
    *area = 0;
    if (!ring_ok(points, count)) {
        return kRefused;
    }
    // Twice the area is an integer; half-pixel areas round away from zero,
    // so that the area is 0 only when the shoelace sum is: a sliver of half a
    // pixel still counts as something.
    const wide twice = twice_area(points, count);
    const wide rounded = twice >= 0 ? (twice + 1) / 2 : -((-twice + 1) / 2);
    *area = saturate64(rounded);
    return 0;
}

GM_EXPORT int gm_box(sy_point corners[2], const sy_point *points, int64_t count) noexcept {
    if (corners == nullptr) {
        return kRefused;
    }
    corners[0] = sy_point{0, 0};
    corners[1] = sy_point{0, 0};
    if (!ring_ok(points, count) || count == 0) {
        return kRefused;
    }
    const Box b = box_of(points, count);
    corners[0] = sy_point{static_cast<int16_t>(b.x0), static_cast<int16_t>(b.y0)};
    corners[1] = sy_point{static_cast<int16_t>(b.x1), static_cast<int16_t>(b.y1)};
    return 0;
}

// Hands over every piece and both arrays allocated with malloc. When there is
// no piece (an empty intersection, a degenerate ring, or a failure) both
// arrays are null and the count is 0, so the caller's free() calls are no-ops.
// Pieces are the clipper's outer rings (positive area) and, where the region
// has holes, which only a self-crossing input can make, the holes as rings of
// the opposite orientation (negative area).
// Result: 0 on success (with or without pieces), -1 on bad arguments or a
// mode other than 0, -2 when memory or the clipper failed.
GM_EXPORT int gm_clip_pp(sy_point ***pieces, int64_t **counts, int64_t *piece_count, const sy_point *a, int64_t a_count,
                         const sy_point *b, int64_t b_count, int mode) noexcept {
    if (pieces != nullptr) {
        *pieces = nullptr;
    }
    if (counts != nullptr) {
        *counts = nullptr;
    }
    if (piece_count != nullptr) {
        *piece_count = 0;
    }
    if (pieces == nullptr || counts == nullptr || piece_count == nullptr || mode != 0 || !ring_ok(a, a_count) ||
        !ring_ok(b, b_count)) {
        return kRefused;
    }
    if (a_count < 3 || b_count < 3) {
        return 0;
    }

    ClipperLib::Paths solution;
    try {
        intersect(solution, a, a_count, b, b_count);
    } catch (...) {
        return -2;
    }
    // Clipper drops degenerate output, but a piece must be a ring to be one.
    size_t n = 0;
    for (const ClipperLib::Path &p : solution) {
        n += p.size() >= 3 ? 1 : 0;
    }
    if (n == 0) {
        return 0;
    }

    auto **out = static_cast<sy_point **>(std::calloc(n, sizeof(sy_point *)));
    auto *out_counts = static_cast<int64_t *>(std::malloc(n * sizeof(int64_t)));
    bool ok = out != nullptr && out_counts != nullptr;
    size_t k = 0;
    for (const ClipperLib::Path &p : solution) {
        if (!ok) {
            break;
        }
        if (p.size() < 3) {
            continue;
        }
        auto *piece = static_cast<sy_point *>(std::malloc(p.size() * sizeof(sy_point)));
        if (piece == nullptr) {
            ok = false;
            break;
        }
        // Intersections lie within the inputs' hull, so the vertices are
        // 16-bit values; the conversion cannot lose anything.
        for (size_t i = 0; i < p.size(); ++i) {
            piece[i] = sy_point{static_cast<int16_t>(p[i].X), static_cast<int16_t>(p[i].Y)};
        }
        out[k] = piece;
        out_counts[k] = static_cast<int64_t>(p.size());
        ++k;
    }
    if (!ok) {
        if (out != nullptr) {
            for (size_t i = 0; i < k; ++i) {
                std::free(out[i]);
            }
        }
        std::free(out);
        std::free(out_counts);
        return -2;
    }
    *pieces = out;
    *counts = out_counts;
    *piece_count = static_cast<int64_t>(n);
    return 0;
}

namespace {

// The inside test runs once per pixel of every filled polygon's box, so it
// sets the speed of filling. It counts, with exact integer arithmetic, the
// crossings of a ray from the point towards +x with the ring's edges (an
// odd count is inside), taking edges half-open in y so that a vertex on the
// ray counts once. Any point on the boundary is caught on the way and
// reported as outside at once.
//
// Only edges that cross the point's row (or end on it) can matter, and for
// most pixels these are a handful of the ring's edges. The vector path below
// finds them four edges at a time by comparing y alone; the exact work is
// done for those edges only.

// Edge a -> b ends on the point's row (b.y == py): is the point that end, or
// on the edge when it runs along the row?
inline bool touches(sy_point a, sy_point b, int32_t px, int32_t py) {
    return b.x == px || (a.y == py && ((a.x < px) != (b.x < px)));
}

// Edge a -> b crosses the point's row (half-open in y). Flips the parity when
// the crossing lies right of the point; true when the point lies on the edge.
inline bool crosses(sy_point a, sy_point b, int32_t px, int32_t py, unsigned &inside) {
    const int32_t ax = a.x, ay = a.y, bx = b.x, by = b.y;
    if (ax > px && bx > px) {
        inside ^= 1U;
        return false;
    }
    if (ax < px && bx < px) {
        return false;
    }
    // Which side of the edge the point is on, exactly: each product is below
    // 2^32 in magnitude.
    const int64_t orient = static_cast<int64_t>(bx - ax) * (py - ay) - static_cast<int64_t>(by - ay) * (px - ax);
    if (orient == 0) {
        return true;
    }
    inside ^= static_cast<unsigned>((orient > 0) == (by > ay));
    return false;
}

int inside_scalar(int32_t px, int32_t py, const sy_point *points, int64_t count) {
    unsigned inside = 0;
    sy_point a = points[count - 1];
    for (int64_t i = 0; i < count; ++i) {
        const sy_point b = points[i];
        if (b.y == py && touches(a, b, px, py)) {
            return 0;
        }
        if ((a.y > py) != (b.y > py) && crosses(a, b, px, py, inside)) {
            return 0;
        }
        a = b;
    }
    return static_cast<int>(inside);
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && (defined(__SSE2__) || defined(__ARM_NEON))
#define GM_VECTOR_INSIDE 1

// Eight vertices at a time: their y values side by side, compared with the
// point's row, give one lane of bits per vertex: above the row, and on it.
// An edge v-1 -> v crosses the row when "above" differs between its ends.
// kLane is the number of bits per lane, kLaneOnes the lowest bit of every lane.
#if defined(__SSE2__)
constexpr int kLane = 2;
constexpr uint64_t kLaneOnes = 0x5555U;
struct Rows {
    __m128i p;
    explicit Rows(int32_t py) : p(_mm_set1_epi16(static_cast<int16_t>(py))) {}
    // Bits of vertices v .. v+7: above (y > py) and on (y == py) the row.
    void classify(const sy_point *v, uint64_t &above, uint64_t &on) const {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(v + 4));
        const __m128i y = _mm_packs_epi32(_mm_srai_epi32(lo, 16), _mm_srai_epi32(hi, 16));
        above = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpgt_epi16(y, p)));
        on = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(y, p)));
    }
};
#else
constexpr int kLane = 8;
constexpr uint64_t kLaneOnes = 0x0101010101010101ULL;
struct Rows {
    int16x8_t p;
    explicit Rows(int32_t py) : p(vdupq_n_s16(static_cast<int16_t>(py))) {}
    static uint64_t bits(uint16x8_t m) { return vget_lane_u64(vreinterpret_u64_u8(vmovn_u16(m)), 0); }
    void classify(const sy_point *v, uint64_t &above, uint64_t &on) const {
        const int16x8x2_t xy = vld2q_s16(reinterpret_cast<const int16_t *>(v));
        above = bits(vcgtq_s16(xy.val[1], p));
        on = bits(vceqq_s16(xy.val[1], p));
    }
};
#endif
constexpr int kGroupBits = 8 * kLane;
constexpr uint64_t kGroupMask = kGroupBits == 64 ? ~uint64_t{0} : (uint64_t{1} << kGroupBits) - 1;

// One group of eight vertices, first .. first+7, and the edges that end at
// them; lanes outside `keep` are skipped. `carry` holds the lanes of "above"
// of the group before (its top lane is the vertex before `first`). True when
// the point lies on one of these edges.
__attribute__((always_inline)) inline bool inside_group(const Rows &rows, const sy_point *points, int64_t count,
                                                        int64_t first, uint64_t keep, int32_t px, int32_t py,
                                                        uint64_t &carry, unsigned &inside) {
    uint64_t above = 0;
    uint64_t on = 0;
    rows.classify(points + first, above, on);
    const uint64_t before = ((above << kLane) | (carry >> (kGroupBits - kLane))) & kGroupMask;
    carry = above;
    uint64_t cross = (above ^ before) & keep & kLaneOnes;
    uint64_t touch = on & keep & kLaneOnes;
    if ((cross | touch) == 0) [[likely]] {
        return false;
    }
    // Edge of lane k: points[v - 1] -> points[v], v = first + k.
    for (; touch != 0; touch &= touch - 1) {
        const int64_t v = first + __builtin_ctzll(touch) / kLane;
        if (touches(points[v == 0 ? count - 1 : v - 1], points[v], px, py)) {
            return true;
        }
    }
    for (; cross != 0; cross &= cross - 1) {
        const int64_t v = first + __builtin_ctzll(cross) / kLane;
        if (crosses(points[v == 0 ? count - 1 : v - 1], points[v], px, py, inside)) {
            return true;
        }
    }
    return false;
}

// count >= 8. Vertices go in groups of eight; the last group is moved back
// to end at the last vertex and skips the vertices done before.
int inside_vector(int32_t px, int32_t py, const sy_point *points, int64_t count) {
    const Rows rows(py);
    unsigned inside = 0;
    uint64_t carry = points[count - 1].y > py ? kGroupMask : 0;
    int64_t first = 0;
    for (; first + 8 <= count; first += 8) {
        if (inside_group(rows, points, count, first, kGroupMask, px, py, carry, inside)) {
            return 0;
        }
    }
    if (first < count) {
        // Back up so that the group ends at the last vertex; its lanes below
        // `done` were handled already, and lane done-1 supplies the carry.
        const int64_t start = count - 8;
        const int done = static_cast<int>(first - start);
        if (inside_group(rows, points, count, start, (kGroupMask << (done * kLane)) & kGroupMask, px, py, carry,
                         inside)) {
            return 0;
        }
    }
    return static_cast<int>(inside);
}
#endif

} // namespace

GM_EXPORT int gm_inside_p(const sy_point *point, const sy_point *points, int64_t count) noexcept {
    if (point == nullptr || !ring_ok(points, count)) {
        return kRefused;
    }
    if (count < 3) {
        return 0; // nothing is strictly inside a point or a segment
    }
#ifdef GM_VECTOR_INSIDE
    if (count >= 8) {
        return inside_vector(point->x, point->y, points, count);
    }
#endif
    return inside_scalar(point->x, point->y, points, count);
}

GM_EXPORT int gm_intersect_pp(const sy_point *a, int64_t a_count, const sy_point *b, int64_t b_count) noexcept {
    if (!ring_ok(a, a_count) || !ring_ok(b, b_count) || a_count < 3 || b_count < 3) {
        return 0;
    }
    // Boxes that meet in no more than a line share no area.
    const Box ba = box_of(a, a_count);
    const Box bb = box_of(b, b_count);
    if (ba.x1 <= bb.x0 || bb.x1 <= ba.x0 || ba.y1 <= bb.y0 || bb.y1 <= ba.y0) {
        return 0;
    }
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
        if (p.size() >= 3 && ClipperLib::Area(p) != 0.0) {
            return 1;
        }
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
    if (centroid == nullptr) {
        return kRefused;
    }
    *centroid = sy_point{0, 0};
    if (!ring_ok(points, count) || count == 0) {
        return kRefused;
    }
    wide sx = 0;
    wide sy = 0;
    const wide twice = twice_area(points, count);
    wide divisor = 0;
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
    if (cx < INT16_MIN || cx > INT16_MAX || cy < INT16_MIN || cy > INT16_MAX) {
        return -2;
    }
    *centroid = sy_point{static_cast<int16_t>(cx), static_cast<int16_t>(cy)};
    return 0;
}

GM_EXPORT int gm_transform_offset(sy_point *points, int64_t count, const sy_point *offset) noexcept {
    if (offset == nullptr || !ring_ok(points, count)) {
        return kRefused;
    }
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
    if (factors == nullptr || !ring_ok(points, count)) {
        return kRefused;
    }
    const int64_t fx = factors[0];
    const int64_t fy = factors[1];
    for (int64_t i = 0; i < count; ++i) {
        points[i].x = scale_one(points[i].x, fx);
        points[i].y = scale_one(points[i].y, fy);
    }
    return 0;
}
