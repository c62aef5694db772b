// Outline drawing: each edge becomes an 8-connected chain of steps from the
// raster library, and every pixel of the chain inside the image gets the
// polygon's colour component with a noise sample of its own.
//
// An edge is rasterised once and its chain walked for each plane in turn
// (Y, then Cb and Cr): the rasteriser gives the same chain for the same
// ends, so this paints and draws noise exactly as one rasterisation per
// plane would. The chain lives in one buffer for the whole outline, on the
// stack for short edges and otherwise allocated once for the longest edge.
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

// The chain buffer of one drawing call. Edges of up to kLocal steps, the
// common case, need no heap at all.
class ChainBuffer {
public:
    ChainBuffer() = default;
    ~ChainBuffer() { std::free(heap_); }
    ChainBuffer(const ChainBuffer &) = delete;
    ChainBuffer &operator=(const ChainBuffer &) = delete;

    // Makes room for `bytes` once, ahead of the edges; when that fails, the
    // edges that fit the stack are still drawn.
    void reserve(int64_t bytes) noexcept {
        if (bytes <= capacity_) {
            return;
        }
        if (static_cast<uint64_t>(bytes) > SIZE_MAX) {
            return;
        }
        char *bigger = static_cast<char *>(std::malloc(static_cast<std::size_t>(bytes)));
        if (bigger == nullptr) {
            return;
        }
        std::free(heap_);
        heap_ = bigger;
        data_ = bigger;
        capacity_ = bytes;
    }

    // Room for `bytes`, or null when the buffer has not got it.
    char *room(int64_t bytes) noexcept { return bytes <= capacity_ ? data_ : nullptr; }

private:
    static constexpr int64_t kLocal = 2048;
    char local_[kLocal];
    char *heap_ = nullptr;
    char *data_ = local_;
    int64_t capacity_ = kLocal;
};

// The chain of one edge: its codes, at most the room the edge needs (never
// more, whatever count the rasteriser gives back), or none.
struct Chain {
    const char *codes = nullptr;
    int64_t count = 0;
};

Chain rasterise(ChainBuffer &buffer, int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
    const int64_t room = chain_room(x0, y0, x1, y1);
    char *codes = buffer.room(room);
    if (codes == nullptr) {
        return {}; // this edge paints nothing; the others are drawn as usual
    }
    const int32_t n = lumo_rasterize_8conn(codes, x0, y0, x1, y1);
    if (n <= 0) {
        return {};
    }
    return {codes, std::min<int64_t>(n, room)};
}

// Walks a chain from (x0, y0) on one plane, painting the pixels inside the
// width x height image and drawing noise for those only.
void paint_chain(ox_image *image, int64_t width, int64_t height, int32_t plane, int32_t x0, int32_t y0,
                 const Chain &chain, float component, float noise) noexcept {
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
    for (int64_t k = 0; k < chain.count; ++k) {
        const int code = chain.codes[k] - '0';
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
    ChainBuffer buffer;
    buffer.reserve(chain_room(x0, y0, x1, y1));
    const Chain chain = rasterise(buffer, x0, y0, x1, y1);
    if (chain.count > 0) {
        paint_chain(image, ox_image_get_width(image), ox_image_get_height(image), plane, x0, y0, chain, component,
                    noise);
    }
}

SY_EXPORT int sy_polygon_draw_contour(const sy_polygon *polygon, ox_image *image) noexcept {
    if (polygon == nullptr || image == nullptr || !polygon->visible) {
        return 0;
    }
    const int32_t width = ox_image_get_width(image);
    const int32_t height = ox_image_get_height(image);
    if (width <= 0 || height <= 0) {
        return 0;
    }
    if (polygon->count <= 0 || polygon->vertices == nullptr) {
        return 1;
    }
    const int32_t planes = ox_image_get_format(image) == IMAGE_FORMAT_LUMA ? 1 : 3;
    const sy_point *vertices = polygon->vertices;
    const int32_t count = polygon->count;
    const float *color = polygon->color;
    const float noise = polygon->noise;

    auto edge_end = [&](int32_t k) noexcept { return vertices[k + 1 < count ? k + 1 : 0]; };
    ChainBuffer buffer;
    int64_t longest = 0;
    for (int32_t k = 0; k < count; ++k) {
        longest = std::max(longest, chain_room(vertices[k].x, vertices[k].y, edge_end(k).x, edge_end(k).y));
    }
    buffer.reserve(longest);

    for (int32_t k = 0; k < count; ++k) {
        const sy_point from = vertices[k];
        const sy_point to = edge_end(k);
        const Chain chain = rasterise(buffer, from.x, from.y, to.x, to.y);
        if (chain.count == 0) {
            continue;
        }
        for (int32_t plane = 0; plane < planes; ++plane) {
            paint_chain(image, width, height, plane, from.x, from.y, chain, color[plane], noise);
        }
    }
    return 1;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_polygon_draw_contour);
