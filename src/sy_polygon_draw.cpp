// Filled drawing: every pixel of the polygon's box that lies in the image and
// strictly inside the polygon gets the polygon's colour, with noise and, near
// the edges of the box, a blend toward what the pixel held before.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/fixmath.h"
#include "platform/geometry.h"
#include "platform/vision.h"
#include "sy_export_p.h"
#include "sy_noise.h"
#include "sy_polygon.h"
#include "sy_polygon_p.h"
#include "sy_render_p.h"

namespace {

// The edge blend in the three steps that the fill takes apart, so that what
// depends only on the row, or only on the pixel, is worked out once there
// and not once per plane; edge_blend below is the same three steps in one.

// The normalised distance of a pixel from the box's centre on one axis:
// |centre - at| / half, the integer distance converted to float before the
// division. Widths are maximum minus minimum, never negative, so half =
// size / 2 rounds down as intended, and an odd size puts the centre on the
// left of the two middle columns (the upper of the two middle rows). The
// distance is formed in 64 bits: the box and the pixel are each within 32
// bits, their difference need not be. A box less than two pixels across on
// an axis has no half size there: that axis contributes no distance (rather
// than 0/0 or x/0), so a box that is thin on both axes keeps the value.
struct Axis {
    int64_t centre;
    int32_t half;
    float half_f;

    Axis(int32_t origin, int32_t size) noexcept
        : centre(static_cast<int64_t>(origin) + size / 2), half(size / 2), half_f(static_cast<float>(half)) {}

    float distance(int64_t at) const noexcept {
        return half != 0 ? static_cast<float>(std::llabs(centre - at)) / half_f : 0.0f;
    }
};

// The weight ((d * d) * d) * e of the larger of the two distances: what the
// difference b - v is multiplied by. The same for every plane of a pixel.
inline float blend_weight(float dx, float dy, float edge_smooth) noexcept {
    const float d = dx > dy ? dx : dy;
    return d * d * d * edge_smooth;
}

// v + weight * (b - v), the difference formed first, kept between v and b.
inline float blend_toward(float value, float background, float weight) noexcept {
    const float diff = background - value;
    const float t = weight * diff;
    const float r = value + t;
    // An infinite or NaN softness can leave no defined blend (inf * 0 at the
    // centre or where background equals value, or NaN throughout): keep the
    // unblended value then, so what is written always lies between v and b.
    if (std::isnan(r)) [[unlikely]] {
        return value;
    }
    const float lo = value < background ? value : background;
    const float hi = value < background ? background : value;
    if (r < lo) {
        return lo;
    }
    if (r > hi) {
        return hi;
    }
    return r;
}

} // namespace

float sy::render::edge_blend(const sy_box &box, int32_t column, int32_t row, float value, float background,
                             float edge_smooth) noexcept {
    const float dx = Axis(box.x, box.width).distance(column);
    const float dy = Axis(box.y, box.height).distance(row);
    return blend_toward(value, background, blend_weight(dx, dy, edge_smooth));
}

namespace {

// The largest image extent that the 16-bit rectangle can hold. Pixels beyond
// it cannot be strictly inside any polygon (whose vertices are 16-bit), so a
// rectangle clamped to it meets the polygon exactly when the image does.
constexpr int32_t kMaxRectExtent = INT16_MAX;

// Whether the polygon shares any area with the image rectangle (0,0)-(W,H).
bool meets_image(const sy_polygon &polygon, int32_t width, int32_t height) noexcept {
    const auto w = static_cast<int16_t>(std::min(width, kMaxRectExtent));
    const auto h = static_cast<int16_t>(std::min(height, kMaxRectExtent));
    sy_polygon *rect = sy_polygon_create_as_rect(0, 0, w, h);
    int meets = 0;
    if (rect != nullptr) {
        meets = gm_intersect_pp(polygon.vertices, polygon.count, rect->vertices, 4);
        sy_polygon_delete(rect);
    } else {
        // Out of memory for the rectangle: the same four corners from the
        // stack give the same answer, rather than a silently skipped draw.
        const sy_point corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
        meets = gm_intersect_pp(polygon.vertices, polygon.count, corners, 4);
    }
    return meets != 0;
}

// How a pixel's planes are painted: a luma image has plane 0 only; a grey
// colour on three planes takes one sample per pixel and repeats plane 0's
// value, noise and blend included, in planes 1 and 2; any other colour paints
// each of the three planes with a sample of its own.
enum class Planes { luma, grey, colour };

// Everything the scan needs that does not change over it.
struct Fill {
    ox_image *image;
    const sy_point *vertices;
    int64_t count;
    const float *color;
    int32_t fixed_q[3]; // each component's own Q16, written when neither noise nor blending can change it
    float noise;
    float edge_smooth;
    float t16;
    Axis columns;
    Axis rows;
    // The box's part inside the image (and within 16 bits for the query point).
    int64_t col_first, col_last, row_first, row_last;
};

// Paints plane p of pixel (i, j) with the value v that its component and
// noise gave, and returns the Q16 value written: the pixel's current value
// read and the blend toward it, then the write. weight is the pixel's blend
// weight (blend_weight), the same for every plane.
template <bool Noisy, bool Blend>
inline int32_t paint_plane(const Fill &f, int32_t plane, int32_t i, int32_t j, float v, float weight) noexcept {
    int32_t q = f.fixed_q[plane];
    if constexpr (Noisy || Blend) {
        if constexpr (Blend) {
            const float b = static_cast<float>(ox_image_get_pixel_c(f.image, plane, i, j)) * f.t16;
            v = blend_toward(v, b, weight);
        }
        q = sy::render::q16_from_unit(v);
    }
    ox_image_set_pixel_c(f.image, plane, i, j, q);
    return q;
}

// The plane's component before the blend: with noise, its sample.
template <bool Noisy> inline float noisy_value(const Fill &f, int32_t plane) noexcept {
    if constexpr (Noisy) {
        return sy_noise_get_rand(f.color[plane], 0.0f, 1.0f, f.noise);
    } else {
        return f.color[plane];
    }
}

// The scan, rows ascending and within a row columns ascending, one inside
// test per pixel and, for each pixel inside, its planes. Made once for each
// kind of fill, so that what is decided once per draw costs nothing per
// pixel; the row's distance from the centre is worked out once per row.
template <bool Noisy, bool Blend, Planes P> void fill(const Fill &f) noexcept {
    // The columns' distances from the centre, worked out once per draw where
    // the box's part in the image is narrow enough for the table (a frame's
    // objects are); wider ones work them out per pixel. The same values either
    // way.
    constexpr int64_t kTable = 1024;
    float column_distance[kTable];
    const bool tabled = Blend && f.col_last - f.col_first < kTable;
    if (tabled) {
        for (int64_t col = f.col_first; col <= f.col_last; ++col) {
            column_distance[col - f.col_first] = f.columns.distance(col);
        }
    }
    const auto dx_of = [&](int64_t col) {
        return tabled ? column_distance[col - f.col_first] : f.columns.distance(col);
    };
    for (int64_t row = f.row_first; row <= f.row_last; ++row) {
        const auto j = static_cast<int32_t>(row);
        const float dy = Blend ? f.rows.distance(row) : 0.0f;
        for (int64_t col = f.col_first; col <= f.col_last; ++col) {
            const auto i = static_cast<int32_t>(col);
            const sy_point point{static_cast<int16_t>(i), static_cast<int16_t>(j)};
            if (gm_inside_p(&point, f.vertices, f.count) != 1) {
                continue;
            }
            // Plane by plane: its sample, then its read, blend and write,
            // so that the noise and the image see the calls of a draw in
            // their documented order. The blend weight is the same for every
            // plane and is worked out once.
            if constexpr (P == Planes::colour) {
                const float v0 = noisy_value<Noisy>(f, 0);
                const float weight = Blend ? blend_weight(dx_of(col), dy, f.edge_smooth) : 0.0f;
                paint_plane<Noisy, Blend>(f, 0, i, j, v0, weight);
                paint_plane<Noisy, Blend>(f, 1, i, j, noisy_value<Noisy>(f, 1), weight);
                paint_plane<Noisy, Blend>(f, 2, i, j, noisy_value<Noisy>(f, 2), weight);
            } else {
                const float v0 = noisy_value<Noisy>(f, 0);
                const float weight = Blend ? blend_weight(dx_of(col), dy, f.edge_smooth) : 0.0f;
                const int32_t q0 = paint_plane<Noisy, Blend>(f, 0, i, j, v0, weight);
                if constexpr (P == Planes::grey) {
                    ox_image_set_pixel_c(f.image, 1, i, j, q0);
                    ox_image_set_pixel_c(f.image, 2, i, j, q0);
                }
            }
        }
    }
}

template <bool Noisy, bool Blend> void fill_planes(const Fill &f, Planes planes) noexcept {
    switch (planes) {
    case Planes::luma:
        fill<Noisy, Blend, Planes::luma>(f);
        break;
    case Planes::grey:
        fill<Noisy, Blend, Planes::grey>(f);
        break;
    case Planes::colour:
        fill<Noisy, Blend, Planes::colour>(f);
        break;
    }
}

} // namespace

SY_EXPORT int sy_polygon_draw(const sy_polygon *polygon, ox_image *image) noexcept {
    int32_t width = 0;
    int32_t height = 0;
    if (int result = 0; !sy::render::may_draw(polygon, image, width, height, result)) {
        return result;
    }
    if (!meets_image(*polygon, width, height)) {
        return 1;
    }

    const sy_box box = sy_polygon_get_box(polygon);
    const bool luma = ox_image_get_format(image) == IMAGE_FORMAT_LUMA;
    const float *color = polygon->color;
    // Decided once, before the scan.
    const bool all_equal = !luma && color[0] == color[1] && color[0] == color[2] && color[1] == color[2];
    const Planes planes = luma ? Planes::luma : all_equal ? Planes::grey : Planes::colour;

    // Pixels of the box outside the image are skipped before anything is done
    // for them, so the scan is simply limited to the box's part inside the
    // image. Columns and rows also stay within 16 bits for the query point.
    // The edge blend still works with the whole box.
    const int64_t box_right = static_cast<int64_t>(box.x) + box.width;
    const int64_t box_bottom = static_cast<int64_t>(box.y) + box.height;
    const Fill f{
        image,
        polygon->vertices,
        polygon->count,
        color,
        {sy::render::q16_from_unit(color[0]), sy::render::q16_from_unit(color[1]), sy::render::q16_from_unit(color[2])},
        polygon->noise,
        polygon->edge_smooth,
        fx_xtof_tab[16],
        Axis(box.x, box.width),
        Axis(box.y, box.height),
        std::max<int64_t>(box.x, 0),
        std::min<int64_t>({box_right, static_cast<int64_t>(width) - 1, INT16_MAX}),
        std::max<int64_t>(box.y, 0),
        std::min<int64_t>({box_bottom, static_cast<int64_t>(height) - 1, INT16_MAX})};

    // A noise level of 0 draws nothing; an edge softness of 0 (-0.0 too, a
    // NaN not) blends nothing and reads nothing.
    const bool noisy = polygon->noise != 0.0f;
    const bool blend = polygon->edge_smooth != 0.0f;
    if (noisy) {
        blend ? fill_planes<true, true>(f, planes) : fill_planes<true, false>(f, planes);
    } else {
        blend ? fill_planes<false, true>(f, planes) : fill_planes<false, false>(f, planes);
    }
    return 1;
}
