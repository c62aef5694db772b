// Outline drawing: each edge becomes an 8-connected chain of steps from the
// raster library, and every pixel of the chain inside the image gets the
// polygon's colour component with a noise sample of its own.
#include <algorithm>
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

} // namespace

void draw_contour_segment(ox_image *image, int32_t plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                          float component, float noise) noexcept {
    if (image == nullptr) {
        return;
    }
    const int64_t width = ox_image_get_width(image);
    const int64_t height = ox_image_get_height(image);

    // One byte per step of the longest axis, plus one: formed in 64 bits,
    // since the distance between two 32-bit ends need not fit in 32.
    const int64_t dx = std::llabs(static_cast<int64_t>(x1) - x0);
    const int64_t dy = std::llabs(static_cast<int64_t>(y1) - y0);
    const int64_t capacity = std::max(dx, dy) + 1;
    char *chain = static_cast<char *>(std::malloc(static_cast<size_t>(capacity)));
    if (chain == nullptr) {
        return; // this segment paints nothing; the others are drawn as usual
    }
    const int32_t codes = lumo_rasterize_8conn(chain, x0, y0, x1, y1);
    if (codes <= 0) {
        std::free(chain);
        return;
    }
    // Never read past the buffer, whatever count comes back.
    const int64_t n = std::min<int64_t>(codes, capacity);

    const bool noisy = noise != 0.0f;
    const int32_t fixed_q = sy_render::q16_from_unit(component);
    // The position is kept in 64 bits: it moves with every code, also outside
    // the image, and may pass beyond the 32-bit range of the ends.
    auto paint = [&](int64_t x, int64_t y) noexcept {
        if (x < 0 || x >= width || y < 0 || y >= height) {
            return; // no noise drawn, nothing written
        }
        const int32_t q = noisy ? sy_render::q16_from_unit(sy_noise_get_rand(component, 0.0f, 1.0f, noise)) : fixed_q;
        ox_image_set_pixel_c(image, plane, static_cast<int32_t>(x), static_cast<int32_t>(y), q);
    };

    int64_t x = x0;
    int64_t y = y0;
    paint(x, y);
    for (int64_t k = 0; k < n; ++k) {
        const int code = chain[k] - '0';
        if (code < 0 || code > 7) {
            break; // not a chain code: the rest of the segment is not trusted
        }
        x += kStepX[code];
        y += kStepY[code];
        paint(x, y);
    }
    std::free(chain);
}

SY_EXPORT int sy_polygon_draw_contour(const sy_polygon *polygon, ox_image *image) noexcept {
    if (polygon == nullptr || image == nullptr || !polygon->visible) {
        return 0;
    }
    if (ox_image_get_width(image) <= 0 || ox_image_get_height(image) <= 0) {
        return 0;
    }
    if (polygon->count <= 0 || polygon->vertices == nullptr) {
        return 1;
    }
    const bool luma = ox_image_get_format(image) == IMAGE_FORMAT_LUMA;
    const sy_point *vertices = polygon->vertices;
    const int32_t count = polygon->count;
    const float *color = polygon->color;
    const float noise = polygon->noise;
    for (int32_t k = 0; k < count; ++k) {
        const sy_point from = vertices[k];
        const sy_point to = vertices[k + 1 < count ? k + 1 : 0];
        draw_contour_segment(image, 0, from.x, from.y, to.x, to.y, color[0], noise);
        if (!luma) {
            draw_contour_segment(image, 1, from.x, from.y, to.x, to.y, color[1], noise);
            draw_contour_segment(image, 2, from.x, from.y, to.x, to.y, color[2], noise);
        }
    }
    return 1;
}
