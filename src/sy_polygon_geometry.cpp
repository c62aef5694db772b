// Polygon geometry and motion: top-left, box, areas, overlap, clipping,
// moving, placing and scaling, on top of the geometry library.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/geometry.h"
#include "sy_export_p.h"
#include "sy_polygon.h"
#include "sy_polygon_p.h"

namespace {

// The largest offset magnitude that two 16-bit halves can carry.
constexpr int64_t kMaxOffset = 65534;

struct Extent {
    int32_t min_x, min_y, max_x, max_y;
};

Extent extent_of(const sy_polygon *polygon) noexcept {
    Extent e{polygon->vertices[0].x, polygon->vertices[0].y, polygon->vertices[0].x, polygon->vertices[0].y};
    for (int32_t i = 1; i < polygon->count; ++i) {
        const sy_point &v = polygon->vertices[i];
        e.min_x = v.x < e.min_x ? v.x : e.min_x;
        e.min_y = v.y < e.min_y ? v.y : e.min_y;
        e.max_x = v.x > e.max_x ? v.x : e.max_x;
        e.max_y = v.y > e.max_y ? v.y : e.max_y;
    }
    return e;
}

// The geometry library's offset record holds 16 bits per axis, so an offset
// of up to 65534 goes over in two calls: half (truncated toward zero) first,
// then the remainder. Both halves fit int16 for |d| <= 65534.
void apply_offset(sy_polygon *polygon, int32_t dx, int32_t dy) noexcept {
    const sy_point first = {static_cast<int16_t>(dx / 2), static_cast<int16_t>(dy / 2)};
    const sy_point second = {static_cast<int16_t>(dx - dx / 2), static_cast<int16_t>(dy - dy / 2)};
    gm_transform_offset(polygon->vertices, polygon->count, &first);
    gm_transform_offset(polygon->vertices, polygon->count, &second);
}

// Magnitude of a signed area, saturated at INT32_MAX: rings can span up to
// 65535 x 65535 square pixels, which no int32 holds, and a saturated value
// stays large where a truncated one would turn into an arbitrary number.
int32_t area_magnitude(int64_t area) noexcept {
    if (area > INT32_MAX || area < -int64_t{INT32_MAX}) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(area < 0 ? -area : area);
}

int32_t ring_area(const sy_point *points, int64_t count) noexcept {
    if (points == nullptr || count <= 0) {
        return 0;
    }
    int64_t area = 0;
    gm_area_p(&area, points, count);
    return area_magnitude(area);
}

// The pieces that gm_clip_pp hands over; releases every piece and both arrays
// with free(), as the geometry library requires, also when there is none.
struct Pieces {
    sy_point **pieces = nullptr;
    int64_t *counts = nullptr;
    int64_t n = 0;

    Pieces(const sy_polygon *a, const sy_polygon *b) noexcept {
        gm_clip_pp(&pieces, &counts, &n, a->vertices, a->count, b->vertices, b->count, 0);
        if (pieces == nullptr || counts == nullptr || n < 0) {
            n = 0;
        }
    }
    ~Pieces() {
        if (pieces != nullptr) {
            for (int64_t i = 0; i < n; ++i) {
                std::free(pieces[i]);
            }
        }
        std::free(pieces);
        std::free(counts);
    }
    Pieces(const Pieces &) = delete;
    Pieces &operator=(const Pieces &) = delete;
};

} // namespace

SY_EXPORT void sy_polygon_get_topleft(const sy_polygon *polygon, int16_t *x, int16_t *y) noexcept {
    int16_t tx = 0;
    int16_t ty = 0;
    if (polygon != nullptr) {
        const Extent e = extent_of(polygon);
        tx = static_cast<int16_t>(e.min_x);
        ty = static_cast<int16_t>(e.min_y);
    }
    if (x != nullptr) {
        *x = tx;
    }
    if (y != nullptr) {
        *y = ty;
    }
}

SY_EXPORT void sy_polygon_set_topleft(sy_polygon *polygon, int16_t x, int16_t y) noexcept {
    if (polygon == nullptr) {
        return;
    }
    const Extent e = extent_of(polygon);
    const int32_t dx = int32_t{x} - e.min_x;
    const int32_t dy = int32_t{y} - e.min_y;
    // 65535 is the one distance between two int16 values that two halves
    // cannot carry.
    if (std::abs(dx) > kMaxOffset || std::abs(dy) > kMaxOffset) {
        return;
    }
    apply_offset(polygon, dx, dy);
}

SY_EXPORT sy_box sy_polygon_get_box(const sy_polygon *polygon) noexcept {
    if (polygon == nullptr) {
        return sy_box{0, 0, 0, 0};
    }
    sy_point corners[2] = {{0, 0}, {0, 0}};
    gm_box(corners, polygon->vertices, polygon->count);
    return sy_box{corners[0].x, corners[0].y, int32_t{corners[1].x} - corners[0].x,
                  int32_t{corners[1].y} - corners[0].y};
}

SY_EXPORT int32_t sy_polygon_get_area(const sy_polygon *polygon) noexcept {
    if (polygon == nullptr) {
        return 0;
    }
    return ring_area(polygon->vertices, polygon->count);
}

SY_EXPORT int32_t sy_polygon_get_overlap_area(const sy_polygon *a, const sy_polygon *b) noexcept {
    if (a == nullptr || b == nullptr || sy_polygon_get_area(a) == 0) {
        return 0;
    }
    const Pieces clipped(a, b);
    // Summed in 64 bits and saturated like a single area, so that many large
    // pieces cannot overflow.
    int64_t sum = 0;
    for (int64_t i = 0; i < clipped.n; ++i) {
        sum += ring_area(clipped.pieces[i], clipped.counts[i]);
    }
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

SY_EXPORT float sy_polygon_get_overlap(const sy_polygon *a, const sy_polygon *b) noexcept {
    if (a == nullptr || b == nullptr) {
        return 0.0f;
    }
    const int32_t area = sy_polygon_get_area(a);
    if (area == 0) {
        return 0.0f;
    }
    return static_cast<float>(sy_polygon_get_overlap_area(a, b)) / static_cast<float>(area);
}

SY_EXPORT sy_polygon *sy_polygon_clip(const sy_polygon *a, const sy_polygon *b) noexcept {
    if (a == nullptr || b == nullptr) {
        return nullptr;
    }
    const Pieces clipped(a, b);
    if (clipped.n != 1 || clipped.pieces[0] == nullptr || clipped.counts[0] <= 0 || clipped.counts[0] > INT32_MAX) {
        return nullptr;
    }
    if (ring_area(clipped.pieces[0], clipped.counts[0]) == 0) {
        return nullptr;
    }
    return sy_polygon_create(clipped.pieces[0], static_cast<int32_t>(clipped.counts[0]));
}

SY_EXPORT void sy_polygon_move(sy_polygon *polygon, int32_t steps) noexcept {
    if (polygon == nullptr || steps < 1) {
        return;
    }
    const int64_t dx = int64_t{polygon->speed_dx} * steps;
    const int64_t dy = int64_t{polygon->speed_dy} * steps;
    if (dx > kMaxOffset || dx < -kMaxOffset || dy > kMaxOffset || dy < -kMaxOffset) {
        return;
    }
    // All or nothing: refuse any move that would carry a vertex out of the
    // 16-bit range rather than wrapping or stopping it at the edge.
    const Extent e = extent_of(polygon);
    if (e.min_x + dx < INT16_MIN || e.max_x + dx > INT16_MAX || e.min_y + dy < INT16_MIN || e.max_y + dy > INT16_MAX) {
        return;
    }
    apply_offset(polygon, static_cast<int32_t>(dx), static_cast<int32_t>(dy));
}

SY_EXPORT bool sy_polygon_scale(sy_polygon *polygon, bool keep_topleft, float factor) noexcept {
    if (polygon == nullptr) {
        return false;
    }
    // Written so that NaN fails as well.
    if (!(factor > 0.0f && factor <= 20.0f)) {
        return false;
    }
    int16_t tx = 0;
    int16_t ty = 0;
    sy_polygon_get_topleft(polygon, &tx, &ty);
    // 16 fraction bits: + 0.5 in single precision, then truncated, exactly
    // so (factor > 0 here). A tiny factor gives 0, which the geometry library
    // applies as it stands.
    const auto q = static_cast<int64_t>(factor * 65536.0f + 0.5f); // NOLINT(bugprone-incorrect-roundings)
    const int64_t factors[2] = {q, q};
    gm_transform_scale(polygon->vertices, polygon->count, factors);
    if (keep_topleft) {
        sy_polygon_set_topleft(polygon, tx, ty);
    }
    return true;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_polygon_get_box);
