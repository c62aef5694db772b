/*
 * Encodes 8-bit grey or RGB rows to a PNG in memory through libpng. As encode feeds rows in,
 * libpng hands finished bytes to append, which grows the caller's vector; an error jumps from fail
 * back into encode, which frees the structs and returns false.
 */
#include "libpng_writer.h"

#include <csetjmp>
#include <png.h>

namespace sybench {
namespace {

extern "C" void append(png_structp png, png_bytep data, size_t size) {
    auto *out = static_cast<std::vector<uint8_t> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

extern "C" void no_flush(png_structp /*png*/) {}

extern "C" void quiet(png_structp /*png*/, png_const_charp /*message*/) {}

extern "C" void fail(png_structp png, png_const_charp /*message*/) {
    // libpng's error handler must not return, so this lands at encode's setjmp with 1.
    png_longjmp(png, 1);
}

// No object with a destructor lives in this frame, so libpng's longjmp
// skips nothing.
bool encode(std::vector<uint8_t> *out, const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
            int32_t channels) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, quiet);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The empty flush matters: given null, libpng may fall back to its stdio flush and treat the
    // vector as a FILE.
    png_set_write_fn(png, out, append, no_flush);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, 2); // Z_HUFFMAN_ONLY
    // SUB stores differences from the left pixel: grey 10, 12, 15 becomes 10, 2, 3.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        png_write_row(png, pixels + (static_cast<size_t>(y) * stride));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::vector<uint8_t> libpng_encode(const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
                                   int32_t channels) {
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels));
    if (!encode(&out, pixels, stride, width, height, channels)) {
        // A late failure leaves a partial PNG here, and empty is the caller's only failure sign.
        out.clear();
    }
    return out;
}

} // namespace sybench
