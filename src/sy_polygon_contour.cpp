// Outline drawing: each edge becomes an 8-connected chain of steps from the
// raster library, and every pixel of the chain inside the image gets the
// polygon's colour component with a noise sample of its own.
//
// Every plane of every edge is a segment of its own: it asks the image for
// its size, allocates its chain buffer, has the edge rasterised, walks the
// chain and releases the buffer. A platform's raster and image libraries see
// exactly these calls, in this order, and a buffer that cannot be had costs
// only its own segment.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/lumo.h"
#include "platform/vision.h"
#include "sy_export_p.h"
#include "sy_noise.h"
#include "sy_polygon.h"
#include "sy_polygon_p.h"
#include "sy_render_p.h"

namespace {

// Column and row step of each chain code '0'..'7'.
constexpr int8_t kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int8_t kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Room for the chain of an edge: one byte per step of the longest axis,
// plus one. Formed in 64 bits, since the distance between two 32-bit ends
// need not fit in 32.
int64_t chain_room(int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0);
    const int64_t dy = std::llabs(static_cast<int64_t>(y1) - y0);
    return std::max(dx, dy) + 1;
}

// Walks `count` chain codes from (x0, y0) on one plane, painting the pixels
// inside the width x height image and drawing noise for those only.
void paint_chain(ox_image *image, int64_t width, int64_t height, int32_t plane, int32_t x0, int32_t y0,
                 const char *codes, int64_t count, float component, float noise) noexcept {
    const bool noisy = noise != 0.0f;
    const int32_t fixed_q = sy::render::q16_from_unit(component);
    // The position is kept in 64 bits: it moves with every code, also outside
    // the image, and may pass beyond the 32-bit range of the ends.
    auto paint = [&](int64_t x, int64_t y) noexcept {
        if (x < 0 || x >= width || y < 0 || y >= height) {
            return; // no noise drawn, nothing written
        }
        const int32_t q = noisy ? sy::render::q16_from_unit(sy_noise_get_rand(component, 0.0f, 1.0f, noise)) : fixed_q;
        ox_image_set_pixel_c(image, plane, static_cast<int32_t>(x), static_cast<int32_t>(y), q);
    };

    int64_t x = x0;
    int64_t y = y0;
    paint(x, y);
    for (int64_t k = 0; k < count; ++k) {
        const int code = codes[k] - '0';
        if (code < 0 || code > 7) {
            break; // not a chain code: the rest of the segment is not trusted
        }
        x += kStepX[code];
        y += kStepY[code];
        paint(x, y);
    }
}

} // namespace

void sy::render::draw_contour_segment(ox_image *image, int32_t plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                      float component, float noise) noexcept {
    if (image == nullptr) {
        return;
    }
    const int64_t width = ox_image_get_width(image);
    const int64_t height = ox_image_get_height(image);
    const int64_t room = chain_room(x0, y0, x1, y1);
    if (static_cast<uint64_t>(room) > SIZE_MAX) {
        return; // cannot be allocated on this machine: this segment paints nothing
    }
    char *codes = static_cast<char *>(std::malloc(static_cast<std::size_t>(room)));
    if (codes == nullptr) {
        return; // this segment paints nothing; the others are drawn as usual
    }
    const int32_t n = lumo_rasterize_8conn(codes, x0, y0, x1, y1);
    if (n > 0) {
        // Never read past the buffer, whatever count comes back.
        paint_chain(image, width, height, plane, x0, y0, codes, std::min<int64_t>(n, room), component, noise);
    }
    std::free(codes);
}

SY_EXPORT int sy_polygon_draw_contour(const sy_polygon *polygon, ox_image *image) noexcept {
    int32_t width = 0;
    int32_t height = 0;
    if (int result = 0; !sy::render::may_draw(polygon, image, width, height, result)) {
        return result;
    }
    const bool luma = ox_image_get_format(image) == IMAGE_FORMAT_LUMA;
    const sy_point *vertices = polygon->vertices;
    const int32_t count = polygon->count;
    const float *color = polygon->color;
    const float noise = polygon->noise;
    for (int32_t k = 0; k < count; ++k) {
        const sy_point from = vertices[k];
        const sy_point to = vertices[k + 1 < count ? k + 1 : 0];
        sy::render::draw_contour_segment(image, 0, from.x, from.y, to.x, to.y, color[0], noise);
        if (!luma) {
            sy::render::draw_contour_segment(image, 1, from.x, from.y, to.x, to.y, color[1], noise);
            sy::render::draw_contour_segment(image, 2, from.x, from.y, to.x, to.y, color[2], noise);
        }
    }
    return 1;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_polygon_draw_contour);
