#include "generator/formats/png_writer.h"

#include "formats/written_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

#include "platform/vision.h"

namespace syr {
namespace {

constexpr size_t stream_buffer = size_t{1} << 20;

// Keeps libpng's messages off stderr: a failure is reported once, by the
// caller, naming the file.
extern "C" void png_quiet(png_structp /*png*/, png_const_charp /*message*/) {}

extern "C" void png_fail(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

// libpng reports errors by longjmp: this function holds no object with a
// destructor, so the jump skips nothing that needs running.
// How a file's samples are laid out and compressed.
struct Layout {
    int32_t channels;
    int32_t depth; // bits per sample; 16-bit samples big-endian, as PNG stores them
    int strategy;
    int filter;
};

bool encode(std::FILE *file, const uint8_t *pixels, size_t stride, int32_t width, int32_t height, Layout layout) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, png_zlib_level);
    png_set_compression_strategy(png, layout.strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filter);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), layout.depth,
                 layout.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        png_write_row(png, pixels + (static_cast<size_t>(y) * stride));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_file(const std::string &path, const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
                Layout layout) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::vector<char> buffer(stream_buffer);
    std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
    errno = 0;
    return close_written(file, path, encode(file, pixels, stride, width, height, layout));
}

} // namespace

bool write_png(const std::string &path, const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
               int32_t channels) {
    return write_file(path, pixels, stride, width, height, Layout{channels, 8, png_zlib_strategy, png_row_filter});
}

bool write_png16(const std::string &path, const uint16_t *samples, int32_t width, int32_t height) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
    for (size_t i = 0; i < bytes.size() / 2; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(samples[i] >> 8);
        bytes[(2 * i) + 1] = static_cast<uint8_t>(samples[i] & 0xff);
    }
    return write_file(path, bytes.data(), static_cast<size_t>(width) * 2, width, height,
                      Layout{1, 16, png_label_strategy, png_label_filter});
}

bool save_png(const sy::image &image, const std::string &path) {
    const int32_t format = image.get_format();
    if (format == IMAGE_FORMAT_LUMA) {
        int32_t stride = 0;
        const uint8_t *plane = image.read_pixels_c(0, stride);
        if (plane == nullptr || stride < 0) {
            errno = EINVAL;
            return false;
        }
        return write_png(path, plane, static_cast<size_t>(stride), image.get_width(), image.get_height(), 1);
    }
    sy::image converted;
    const sy::image *rgb = &image;
    if (format == IMAGE_FORMAT_YC) {
        converted = image.yc2rgb();
        rgb = &converted;
    }
    const int32_t width = rgb->get_width();
    const int32_t height = rgb->get_height();
    const uint8_t *plane[3] = {};
    int32_t stride[3] = {};
    for (int32_t p = 0; p < 3; ++p) {
        plane[p] = *rgb ? rgb->read_pixels_c(p, stride[p]) : nullptr;
        if (plane[p] == nullptr || (rgb->get_format() != IMAGE_FORMAT_RGB)) {
            errno = ENOMEM;
            return false;
        }
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    uint8_t *out = pixels.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *r = plane[0] + (static_cast<ptrdiff_t>(y) * stride[0]);
        const uint8_t *g = plane[1] + (static_cast<ptrdiff_t>(y) * stride[1]);
        const uint8_t *b = plane[2] + (static_cast<ptrdiff_t>(y) * stride[2]);
        for (int32_t x = 0; x < width; ++x) {
            *out++ = r[x];
            *out++ = g[x];
            *out++ = b[x];
        }
    }
    return write_png(path, pixels.data(), static_cast<size_t>(width) * 3, width, height, 3);
}

} // namespace syr
