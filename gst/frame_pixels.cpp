/*
 * Copies a rendered picture's samples into a mapped video frame, row by row, since the two may
 * have different strides. write_frame checks the size, then picks the route by layout: copy_plane
 * for planar and gray frames, with a lookup table where the range is narrowed, or write_rgb for
 * packed pixels. A failure comes back as false, and planes copied before it stay written.
 */
#include "frame_pixels.h"

#include <array>
#include <cstring>

#include "generator/formats/y4m.h"
#include "platform/vision.h"

namespace sygst {
namespace {

using Table = std::array<uint8_t, 256>;

// Evaluates map once for all 256 byte values, so that converting a sample later costs one array
// read.
Table make_table(uint8_t (*map)(uint8_t)) {
    Table t{};
    for (size_t v = 0; v < t.size(); ++v) {
        t[v] = map(static_cast<uint8_t>(v));
    }
    return t;
}

// The local static is built on the first call, and the language makes that safe when several
// threads arrive together.
const Table &luma_table() {
    static const Table t = make_table(syr::limited_luma);
    return t;
}
const Table &chroma_table() {
    static const Table t = make_table(syr::limited_chroma);
    return t;
}

uint8_t *plane_row(GstVideoFrame &frame, int plane, int32_t y) {
    return static_cast<uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)) +
           static_cast<std::ptrdiff_t>(y) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
}

// One plane of the picture into one plane of the frame, through a table or
// as it is.
bool copy_plane(const sy::image &picture, int32_t from, GstVideoFrame &frame, int to, const Table *table) {
    int32_t stride = 0;
    const uint8_t *src = picture.read_pixels_c(from, stride);
    if (src == nullptr) {
        return false;
    }
    // The picture's size sets the bounds for chroma planes too, as Y444 does not subsample them.
    const int32_t width = picture.get_width();
    const int32_t height = picture.get_height();
    for (int32_t y = 0; y < height; ++y, src += stride) {
        uint8_t *dst = plane_row(frame, to, y);
        if (table == nullptr) {
            // Copies width bytes, not a stride, so row padding is neither read nor written.
            std::memcpy(dst, src, static_cast<size_t>(width));
        } else {
            for (int32_t x = 0; x < width; ++x) {
                dst[x] = (*table)[src[x]];
            }
        }
    }
    return true;
}

bool write_rgb(const sy::image &picture, GstVideoFrame &frame) {
    const sy::image rgb = picture.yc2rgb();
    if (!rgb) {
        return false;
    }
    // These pointers lead into rgb, which must therefore live until the loops end.
    std::array<const uint8_t *, 3> planes{};
    std::array<int32_t, 3> strides{};
    for (int32_t p = 0; p < 3; ++p) {
        planes[p] = rgb.read_pixels_c(p, strides[p]);
        if (planes[p] == nullptr) {
            return false;
        }
    }
    const int32_t width = rgb.get_width();
    const int32_t height = rgb.get_height();
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *dst = plane_row(frame, 0, y);
        for (int32_t p = 0; p < 3; ++p) {
            const uint8_t *src = planes[p] + static_cast<std::ptrdiff_t>(y) * strides[p];
            for (int32_t x = 0; x < width; ++x) {
                // Interleaves the planes: for x = 2, plane 1 lands in byte 3 * 2 + 1 = 7 of the
                // row.
                dst[(3 * x) + p] = src[x];
            }
        }
    }
    return true;
}

} // namespace

bool write_frame(const sy::image &picture, Layout layout, GstVideoFrame &frame) {
    // The copy loops take their bounds from the picture, so a smaller frame would be written past
    // its end without this check.
    if (picture.get_width() != static_cast<int32_t>(GST_VIDEO_FRAME_WIDTH(&frame)) ||
        picture.get_height() != static_cast<int32_t>(GST_VIDEO_FRAME_HEIGHT(&frame))) {
        return false;
    }
    const bool luma = picture.get_format() == IMAGE_FORMAT_LUMA;
    switch (layout) {
    case Layout::yuv_full:
    case Layout::yuv_limited: {
        if (luma) {
            return false;
        }
        const bool limited = layout == Layout::yuv_limited;
        return copy_plane(picture, 0, frame, 0, limited ? &luma_table() : nullptr) &&
               copy_plane(picture, 1, frame, 1, limited ? &chroma_table() : nullptr) &&
               copy_plane(picture, 2, frame, 2, limited ? &chroma_table() : nullptr);
    }
    case Layout::rgb:
        return !luma && write_rgb(picture, frame);
    case Layout::gray:
        return luma && copy_plane(picture, 0, frame, 0, nullptr);
    }
    return false;
}

} // namespace sygst
