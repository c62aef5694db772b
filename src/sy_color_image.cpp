// Colour of whole images: RGB <-> Y/Cb/Cr pixel by pixel, and label (field)
// images painted with the field palette.
#include <cstddef>
#include <cstdint>

#include "platform/lumo.h"
#include "platform/vision.h"
#include "sy_color.h"
#include "sy_color_p.h"
#include "sy_export_p.h"

namespace {

// The creation template with the level of detail in word 0: words 1, 2 zero,
// 3..5 five, 6..8 minus one, the rest zero.
void fill_creation_block(int32_t (&block)[OX_CREATE_BLOCK_WORDS], int32_t lod) {
    for (int32_t &word : block) {
        word = 0;
    }
    block[0] = lod;
    for (int i = 3; i <= 5; ++i) {
        block[i] = 5;
    }
    for (int i = 6; i <= 8; ++i) {
        block[i] = -1;
    }
}

// Row of sample y of a plane; the offset is formed in the pointer's width so
// that a tall image with a wide stride cannot overflow int32.
template <typename Byte> Byte *row_of(Byte *plane, int32_t stride, int32_t y) {
    return plane + static_cast<std::ptrdiff_t>(y) * stride;
}

} // namespace

namespace sy::color {

// The row loops do eight pixels at a time in 16-bit lanes and the rest of
// the row one by one, with results equal to the exported pixel functions.
void rgb2yc_row_lanes(uint8_t *y, uint8_t *cb, uint8_t *cr, const uint8_t *r, const uint8_t *g, const uint8_t *b,
                      int32_t width) {
    int32_t x = 0;
    for (; x + lanes::kPixels <= width; x += lanes::kPixels) {
        lanes::rgb2yc(r + x, g + x, b + x, y + x, cb + x, cr + x);
    }
    for (; x < width; ++x) {
        rgb2yc(r[x], g[x], b[x], y[x], cb[x], cr[x]);
    }
}

void yc2rgb_row_lanes(uint8_t *r, uint8_t *g, uint8_t *b, const uint8_t *y, const uint8_t *cb, const uint8_t *cr,
                      int32_t width) {
    int32_t x = 0;
    for (; x + lanes::kPixels <= width; x += lanes::kPixels) {
        lanes::yc2rgb(y + x, cb + x, cr + x, r + x, g + x, b + x);
    }
    // 8-bit inputs keep every sum well inside int32.
    for (; x < width; ++x) {
        yc2rgb<int32_t>(y[x], cb[x], cr[x], r[x], g[x], b[x]);
    }
}

namespace {

constexpr RowKernels kRowKernels[] = {
    {"lanes", sy::cpu::Path::portable, rgb2yc_row_lanes, yc2rgb_row_lanes},
#if defined(__x86_64__)
    {"avx2", sy::cpu::Path::avx2, rgb2yc_row_avx2, yc2rgb_row_avx2},
    {"avx512", sy::cpu::Path::avx512, rgb2yc_row_avx512, yc2rgb_row_avx512},
#endif
};

// The kernels that run on `path`: a leading run of the list, which is in
// increasing order of path.
int32_t count_up_to(sy::cpu::Path path) {
    int32_t n = 0;
    for (const RowKernels &k : kRowKernels) {
        if (k.path <= path) {
            ++n;
        }
    }
    return n;
}

} // namespace

RowKernelList runnable_row_kernels() {
    static const int32_t count = count_up_to(sy::cpu::machine_path());
    return {kRowKernels, count};
}

const RowKernels &chosen_row_kernels() {
    static const RowKernels &chosen = kRowKernels[count_up_to(sy::cpu::chosen_path()) - 1];
    return chosen;
}

} // namespace sy::color

namespace {

using sy::color::RowConversion;

// The three planes of a new result, writable; false when one is missing.
bool writable_planes(ox_image *result, uint8_t *out[3], int32_t stride[3]) noexcept {
    for (int32_t p = 0; p < 3; ++p) {
        out[p] = ox_image_write_pixels_c(result, p, &stride[p]);
        if (out[p] == nullptr) {
            return false;
        }
    }
    return true;
}

// A new image of result_format made from the three planes of a source of
// source_format, row by row; null for a null source, another format, a
// source without its planes, or a result the image library cannot make.
ox_image *convert_three_planes(const ox_image *source, int32_t source_format, int32_t result_format,
                               RowConversion convert_row) {
    if (source == nullptr || ox_image_get_format(source) != source_format) {
        return nullptr;
    }
    const int32_t width = ox_image_get_width(source);
    const int32_t height = ox_image_get_height(source);
    const bool has_pixels = width > 0 && height > 0;

    const uint8_t *in[3] = {nullptr, nullptr, nullptr};
    int32_t in_stride[3] = {0, 0, 0};
    for (int32_t p = 0; p < 3; ++p) {
        in[p] = ox_image_read_pixels_c(source, p, &in_stride[p]);
        if (has_pixels && in[p] == nullptr) {
            return nullptr; // checked before anything is created
        }
    }

    int32_t block[OX_CREATE_BLOCK_WORDS];
    fill_creation_block(block, ox_image_get_lod(source));
    ox_image *result =
        ox_image_create(ox_image_get_time(source), result_format, IMAGE_CREATE_FLAGS, width, height, block);
    if (result == nullptr || !has_pixels) {
        return result;
    }

    uint8_t *out[3] = {nullptr, nullptr, nullptr};
    int32_t out_stride[3] = {0, 0, 0};
    if (!writable_planes(result, out, out_stride)) {
        ox_image_delete(result);
        return nullptr;
    }

    for (int32_t y = 0; y < height; ++y) {
        convert_row(row_of(out[0], out_stride[0], y), row_of(out[1], out_stride[1], y),
                    row_of(out[2], out_stride[2], y), row_of(in[0], in_stride[0], y), row_of(in[1], in_stride[1], y),
                    row_of(in[2], in_stride[2], y), width);
    }
    return result;
}

} // namespace

SY_EXPORT ox_image *sy_color_rgb2yc(const ox_image *image) noexcept {
    return convert_three_planes(image, IMAGE_FORMAT_RGB, IMAGE_FORMAT_YC, sy::color::chosen_row_kernels().rgb2yc);
}

SY_EXPORT ox_image *sy_color_yc2rgb(const ox_image *image) noexcept {
    return convert_three_planes(image, IMAGE_FORMAT_YC, IMAGE_FORMAT_RGB, sy::color::chosen_row_kernels().yc2rgb);
}

SY_EXPORT ox_image *sy_color_field2rgb(const ox_image *image) noexcept {
    if (image == nullptr) {
        return nullptr;
    }
    const int32_t width = ox_image_get_width(image);
    const int32_t height = ox_image_get_height(image);
    const bool has_pixels = width > 0 && height > 0;

    // The labels are in plane 1 whatever the format says; a source without
    // that plane (a luma image) has nothing to paint, so nothing is made.
    int32_t label_stride = 0;
    const uint8_t *labels = ox_image_read_pixels_c(image, 1, &label_stride);
    if (has_pixels && labels == nullptr) {
        return nullptr;
    }

    // No creation block: the result keeps the image library's own level of
    // detail, not the source's.
    ox_image *result =
        ox_image_create(ox_image_get_time(image), IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, width, height, nullptr);
    if (result == nullptr) {
        return nullptr;
    }
    for (int32_t p = 0; p < 3; ++p) {
        ox_logic_single(result, p, OX_LOGIC_CLEAR);
    }
    if (!has_pixels) {
        return result;
    }

    uint8_t *out[3] = {nullptr, nullptr, nullptr};
    int32_t out_stride[3] = {0, 0, 0};
    if (!writable_planes(result, out, out_stride)) {
        ox_image_delete(result);
        return nullptr;
    }
    // Whole planes through the raster library: the raw label indexes the
    // table, so label 255 is painted with entry 255 (green).
    const uint8_t *const tables[3] = {lut_flag_r, lut_flag_g, lut_flag_b};
    for (int32_t p = 0; p < 3; ++p) {
        lumo_pixop_copy_u8(out[p], out_stride[p], labels, label_stride, width, height);
        lumo_pixop_lut_u8(out[p], out_stride[p], width, height, tables[p]);
    }
    return result;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_color_field2rgb);
SY_EXPORT_ALIAS(sy_color_yc2rgb);
