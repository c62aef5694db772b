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

float sy::render::edge_blend(const sy_box &box, int32_t column, int32_t row, float value, float background,
                             float edge_smooth) noexcept {
    // Widths are maximum minus minimum, never negative, so the integer
    // division rounds down as intended; an odd width puts the centre on the
    // left of the two middle columns (and the upper of the two middle rows).
    const int32_t hw = box.width / 2;
    const int32_t hh = box.height / 2;
    // The distances are formed in 64 bits: the box and the pixel are each
    // within 32 bits, their difference need not be.
    const int64_t cx = static_cast<int64_t>(box.x) + hw;
    const int64_t cy = static_cast<int64_t>(box.y) + hh;
    // A box less than two pixels across on an axis has no half size there:
    // that axis contributes no distance (rather than 0/0 or x/0), so a box
    // that is thin on both axes keeps the value as it is.
    const float dx = hw != 0 ? static_cast<float>(std::llabs(cx - column)) / static_cast<float>(hw) : 0.0f;
    const float dy = hh != 0 ? static_cast<float>(std::llabs(cy - row)) / static_cast<float>(hh) : 0.0f;
    const float d = dx > dy ? dx : dy;

    const float diff = background - value;
    const float t = d * d * d * edge_smooth * diff;
    const float r = value + t;
    // An infinite or NaN softness can leave no defined blend (inf * 0 at the
    // centre or where background equals value, or NaN throughout): keep the
    // unblended value then, so what is written always lies between v and b.
    if (std::isnan(r)) {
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

// Everything a pixel needs that does not change over the scan.
struct PlanePainter {
    ox_image *image;
    sy_box box;
    float noise;
    float edge_smooth;
    float t16;
    bool noisy; // noise level non-zero: one sample per plane and pixel
    bool blend; // edge softness non-zero (a NaN counts as non-zero)

    // Paints plane p of pixel (i, j) with component c and returns the Q16
    // value written. fixed_q is c's own Q16, used when neither noise nor
    // blending can change it.
    int32_t paint(int32_t plane, float component, int32_t fixed_q, int32_t i, int32_t j) const noexcept {
        int32_t q = fixed_q;
        if (noisy || blend) {
            float v = noisy ? sy_noise_get_rand(component, 0.0f, 1.0f, noise) : component;
            if (blend) {
                const float b = static_cast<float>(ox_image_get_pixel_c(image, plane, i, j)) * t16;
                v = sy::render::edge_blend(box, i, j, v, b, edge_smooth);
            }
            q = sy::render::q16_from_unit(v);
        }
        ox_image_set_pixel_c(image, plane, i, j, q);
        return q;
    }
};

} // namespace

SY_EXPORT int sy_polygon_draw(const sy_polygon *polygon, ox_image *image) noexcept {
    if (polygon == nullptr || image == nullptr || !polygon->visible) {
        return 0;
    }
    const int32_t width = ox_image_get_width(image);
    const int32_t height = ox_image_get_height(image);
    if (width <= 0 || height <= 0) {
        return 0;
    }
    if (polygon->count <= 0 || polygon->vertices == nullptr) {
        return 1; // nothing to fill
    }
    if (!meets_image(*polygon, width, height)) {
        return 1;
    }

    const sy_box box = sy_polygon_get_box(polygon);
    const bool luma = ox_image_get_format(image) == IMAGE_FORMAT_LUMA;
    const float *color = polygon->color;
    // Decided once: a grey colour on three planes takes one sample per pixel
    // and repeats plane 0's value, noise and blend included, in planes 1 and 2.
    const bool all_equal = !luma && color[0] == color[1] && color[0] == color[2] && color[1] == color[2];

    const PlanePainter painter{image,
                               box,
                               polygon->noise,
                               polygon->edge_smooth,
                               fx_xtof_tab[16],
                               polygon->noise != 0.0f,
                               polygon->edge_smooth != 0.0f};
    const int32_t fixed_q[3] = {sy::render::q16_from_unit(color[0]), sy::render::q16_from_unit(color[1]),
                                sy::render::q16_from_unit(color[2])};

    // Pixels of the box outside the image are skipped before anything is done
    // for them, so the scan is simply limited to the box's part inside the
    // image. Columns and rows also stay within 16 bits for the query point.
    const int64_t box_right = static_cast<int64_t>(box.x) + box.width;
    const int64_t box_bottom = static_cast<int64_t>(box.y) + box.height;
    const int64_t col_first = std::max<int64_t>(box.x, 0);
    const int64_t row_first = std::max<int64_t>(box.y, 0);
    const int64_t col_last = std::min<int64_t>({box_right, static_cast<int64_t>(width) - 1, INT16_MAX});
    const int64_t row_last = std::min<int64_t>({box_bottom, static_cast<int64_t>(height) - 1, INT16_MAX});

    const sy_point *vertices = polygon->vertices;
    const int64_t count = polygon->count;
    for (int64_t row = row_first; row <= row_last; ++row) {
        const auto j = static_cast<int32_t>(row);
        for (int64_t col = col_first; col <= col_last; ++col) {
            const auto i = static_cast<int32_t>(col);
            const sy_point point{static_cast<int16_t>(i), static_cast<int16_t>(j)};
            if (gm_inside_p(&point, vertices, count) != 1) {
                continue;
            }
            const int32_t q0 = painter.paint(0, color[0], fixed_q[0], i, j);
            if (luma) {
                continue;
            }
            if (all_equal) {
                ox_image_set_pixel_c(image, 1, i, j, q0);
                ox_image_set_pixel_c(image, 2, i, j, q0);
            } else {
                painter.paint(1, color[1], fixed_q[1], i, j);
                painter.paint(2, color[2], fixed_q[2], i, j);
            }
        }
    }
    return 1;
}
