/*
 * Builds PNG files from pixel rows or images, in memory or on disk. For 8-bit samples encode_png()
 * does the work: it checks the sizes, filters the rows into one buffer, has the zlib stream
 * written straight into the file buffer and frames the chunks around it. save_png() and
 * image_png() reach it through encode_image(), which first brings an image to grey or interleaved
 * RGB rows. 16-bit grey goes through libpng in encode16() instead. Failure is reported as false,
 * with errno for the reason where one is known.
 */
#include "generator/formats/png_writer.h"

#include "formats/huffman_deflate.h"
#include "formats/png_encode.h"
#include "formats/written_file.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <png.h>
#include <vector>
#include <zlib.h>

#include "platform/vision.h"

namespace syr {
namespace {

constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t chunk_frame = 12; // length, type and CRC around a chunk's data
constexpr size_t ihdr_data = 13;
// PNG limits a chunk's length to 2^31 - 1, and encode_png() puts the whole stream into a single
// IDAT.
constexpr size_t chunk_most = 0x7fffffff;
constexpr uint8_t filter_none = 0;
constexpr uint8_t filter_sub = 1;
// Indexed by the value of PngLevel, so the order must match the enum; the array's length also
// serves as the range check in encode_png().
constexpr const char *level_names[] = {"stored", "fast", "small"};

// PNG integers are big-endian; shifting gives the same bytes on any host, so 640 (0x280) becomes
// 00 00 02 80.
void put_be32(uint8_t *out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

// Fills in the length, type and CRC of the chunk whose data (size bytes)
// starts 8 bytes after at; gives the byte after it.
uint8_t *frame_chunk(uint8_t *at, const char type[4], size_t size) {
    put_be32(at, static_cast<uint32_t>(size));
    std::memcpy(at + 4, type, 4);
    // The CRC covers the type and the data but not the length, so the data must be in place before
    // this call.
    const uLong crc = crc32_z(crc32_z(0, nullptr, 0), at + 4, size + 4);
    put_be32(at + 8 + size, static_cast<uint32_t>(crc));
    return at + 8 + size + 4;
}

// Each row behind its filter byte. SUB stores each sample less the one a
// pixel to its left, which turns the frames' smooth areas into small
// numbers that a Huffman code packs well.
void filter_rows(const uint8_t *__restrict pixels, size_t stride, size_t row, int32_t height, size_t bpp,
                 uint8_t filter, uint8_t *__restrict out) {
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = pixels + (static_cast<size_t>(y) * stride);
        *out++ = filter;
        if (filter == filter_none) {
            std::memcpy(out, in, row);
        } else {
            // The first pixel has no left neighbour and counts it as zero, so its samples are
            // stored unchanged.
            const size_t lead = std::min(bpp, row);
            std::memcpy(out, in, lead);
            size_t i = lead;
            // Eight bytes at a time, each byte's difference kept from
            // borrowing from its neighbour's (the high bits apart).
            constexpr uint64_t high = 0x8080808080808080ULL;
            // The differences read from the input and not from out, since SUB works on original
            // samples. i starts at bpp, so the look back stays within the row.
            for (; i + 8 <= row; i += 8) {
                uint64_t a = 0;
                uint64_t b = 0;
                std::memcpy(&a, in + i, 8);
                std::memcpy(&b, in + i - bpp, 8);
                // Setting a's high bits and clearing b's makes every byte's subtraction stay in
                // its own byte; the XOR then puts the true high bit back. For a = 0x10 and b =
                // 0x20: 0x90 - 0x20 = 0x70, flipped by 0x80 to 0xF0, which is 0x10 - 0x20 modulo
                // 256.
                const uint64_t d = ((a | high) - (b & ~high)) ^ ((a ^ ~b) & high);
                std::memcpy(out + i, &d, 8);
            }
            // The last bytes, fewer than eight, get the same difference one at a time.
            for (; i < row; ++i) {
                out[i] = static_cast<uint8_t>(in[i] - in[i - bpp]);
            }
        }
        out += row;
    }
}

// Picks whichever of left (a), above (b) and above left (c) lies closest to a + b - c. With 10, 20
// and 12 the target is 18, the distances are 8, 2 and 6, and 20 is chosen. Ties go to a, then b; a
// decoder repeats this choice, so the order cannot change.
uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A row filtered as filter (0 to 4: none, SUB, UP, AVG, PAETH; up is the
// row above, null for the first) into out; gives the sum of its bytes'
// magnitudes read as signed, the figure that libpng's adaptive filter
// keeps the least of.
// One loop per filter, so that each compiles to straight code.
template <int filter> uint64_t filter_row(const uint8_t *in, const uint8_t *up, size_t row, size_t bpp, uint8_t *out) {
    uint64_t sum = 0;
    for (size_t i = 0; i < row; ++i) {
        // Neighbours outside the image count as zero, as PNG prescribes.
        const int a = i >= bpp ? in[i - bpp] : 0;
        const int b = up != nullptr ? up[i] : 0;
        const int c = i >= bpp && up != nullptr ? up[i - bpp] : 0;
        int predicted = 0;
        if constexpr (filter == 1) {
            predicted = a;
        } else if constexpr (filter == 2) {
            predicted = b;
        } else if constexpr (filter == 3) {
            // The sum is taken in int and does not wrap: 200 and 101 give 150.
            predicted = (a + b) / 2;
        } else if constexpr (filter == 4) {
            predicted = paeth(a, b, c);
        }
        const auto v = static_cast<uint8_t>(in[i] - predicted);
        out[i] = v;
        // A byte of 3 counts as 3 and one of 250 as 6, so small differences of either sign score
        // low.
        sum += v < 128 ? v : 256U - v;
    }
    return sum;
}

using RowFilter = uint64_t (*)(const uint8_t *, const uint8_t *, size_t, size_t, uint8_t *);
// The index is also the filter number written in front of the row, so the order is fixed by PNG.
constexpr RowFilter row_filters[5] = {filter_row<0>, filter_row<1>, filter_row<2>, filter_row<3>, filter_row<4>};

// Each row with the filter of least sum; a tie goes to the lower filter.
bool adaptive_rows(const uint8_t *pixels, size_t stride, size_t row, int32_t height, size_t bpp, uint8_t *out) {
    std::unique_ptr<uint8_t[]> trial(new (std::nothrow) uint8_t[row]);
    if (!trial) {
        return false;
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = pixels + (static_cast<size_t>(y) * stride);
        // The row above is taken unfiltered from the input, because a decoder predicts from the
        // rows it has restored.
        const uint8_t *up = y > 0 ? in - stride : nullptr;
        out[0] = 0;
        uint64_t best = row_filters[0](in, up, row, bpp, out + 1);
        // The best row so far sits in out and each rival is tried in the spare buffer. A sum of 0
        // cannot be beaten, so the search ends there.
        for (int filter = 1; filter < 5 && best > 0; ++filter) {
            const uint64_t sum = row_filters[filter](in, up, row, bpp, trial.get());
            if (sum < best) {
                best = sum;
                out[0] = static_cast<uint8_t>(filter);
                std::memcpy(out + 1, trial.get(), row);
            }
        }
        out += row + 1;
    }
    return true;
}

// libpng reports errors by longjmp: encode16() holds no object with a
// destructor, so the jump skips nothing that needs running. Its messages
// stay off stderr: a failure is reported once, by the caller, naming the
// file.
extern "C" void png_quiet(png_structp /*png*/, png_const_charp /*message*/) {}

// libpng requires that an error handler does not return; this one jumps to the setjmp() in
// encode16().
extern "C" void png_fail(png_structp png, png_const_charp /*message*/) {
    png_longjmp(png, 1);
}

bool encode16(std::FILE *file, const uint8_t *rows, int32_t width, int32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    // A later libpng error comes back here with a nonzero value, and both structs are released.
    // png and info keep their values across the jump because they are not changed between setjmp()
    // and the calls that may fail.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, png_label_zlib_level);
    png_set_compression_strategy(png, png_label_strategy);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, png_label_filter);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int32_t y = 0; y < height; ++y) {
        // Rows are packed at two bytes a sample, already big-endian.
        png_write_row(png, rows + (static_cast<size_t>(y) * static_cast<size_t>(width) * 2));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_bytes(const std::string &path, const uint8_t *data, size_t size) {
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // Cleared so that a value left by an earlier call is not mistaken for this write's error.
    errno = 0;
    return close_written(file, path, std::fwrite(data, 1, size, file) == size);
}

} // namespace

// The level must be a valid one: unlike encode_png(), this does no range check.
const char *png_level_name(PngLevel level) {
    return level_names[static_cast<size_t>(level)];
}

// Names must match exactly, case included; level is left alone when none does.
bool png_level_from_name(const std::string &name, PngLevel &level) {
    for (size_t i = 0; i < std::size(level_names); ++i) {
        if (name == level_names[i]) {
            level = static_cast<PngLevel>(i);
            return true;
        }
    }
    return false;
}

bool encode_png(const uint8_t *pixels, size_t stride, int32_t width, int32_t height, int32_t channels, PngLevel level,
                PngBytes &out) {
    if (width <= 0 || height <= 0 || (channels != 1 && channels != 3) || pixels == nullptr ||
        static_cast<size_t>(level) >= std::size(level_names)) {
        errno = EINVAL;
        return false;
    }
    const size_t row = static_cast<size_t>(width) * static_cast<size_t>(channels);
    // A longer stride is fine: the padding after each row is skipped.
    if (stride < row) {
        errno = EINVAL;
        return false;
    }
    // One filter byte precedes each row, so 640 by 480 RGB takes 480 * 1921 = 922080 bytes.
    const size_t filtered_size = static_cast<size_t>(height) * (row + 1);
    const size_t bound = zlib_bound(filtered_size);
    if (bound > chunk_most) {
        errno = EFBIG;
        return false;
    }
    // 8 + 12 + 13 = 33 bytes come before the IDAT chunk. The file buffer adds that chunk's frame,
    // the bound on its stream and the empty IEND.
    const size_t head = sizeof signature + chunk_frame + ihdr_data;
    std::unique_ptr<uint8_t[]> filtered(new (std::nothrow) uint8_t[filtered_size]);
    std::unique_ptr<uint8_t[]> file(new (std::nothrow) uint8_t[head + chunk_frame + bound + chunk_frame]);
    const auto bpp = static_cast<size_t>(channels);
    // adaptive_rows() runs only once both buffers exist, and it fails only when its own allocation
    // does, so ENOMEM fits all three cases.
    if (!filtered || !file ||
        (level == PngLevel::small && !adaptive_rows(pixels, stride, row, height, bpp, filtered.get()))) {
        errno = ENOMEM;
        return false;
    }
    // Filtering saves nothing when the rows are stored uncompressed, so that level skips it.
    if (level != PngLevel::small) {
        filter_rows(pixels, stride, row, height, bpp, level == PngLevel::stored ? filter_none : filter_sub,
                    filtered.get());
    }

    uint8_t *at = file.get();
    std::memcpy(at, signature, sizeof signature);
    at += sizeof signature;
    // The header's fields start 8 bytes in, behind the length and type. They are filled before
    // frame_chunk(), whose CRC reads them.
    put_be32(at + 8, static_cast<uint32_t>(width));
    put_be32(at + 12, static_cast<uint32_t>(height));
    at[16] = 8;                     // bits per sample
    at[17] = channels == 1 ? 0 : 2; // colour type: grey or RGB
    at[18] = at[19] = at[20] = 0;   // deflate, adaptive filters, no interlace
    at = frame_chunk(at, "IHDR", ihdr_data);
    uint8_t *stream = at + 8;
    // The stream is written where the IDAT data belongs, which saves a copy; its length is known
    // only afterwards, so the frame follows. The fast and small levels share this coder and differ
    // in their row filters.
    const size_t written = level == PngLevel::stored ? zlib_stored(filtered.get(), filtered_size, stream)
                                                     : zlib_huffman(filtered.get(), filtered_size, stream);
    at = frame_chunk(at, "IDAT", written);
    at = frame_chunk(at, "IEND", 0);
    // out is changed only on success. Moving the pointer leaves the bytes where they are, so at
    // still marks the end of the file; the buffer itself may be larger.
    out.data = std::move(file);
    out.size = static_cast<size_t>(at - out.data.get());
    return true;
}

// Encoding comes first, so a failure there leaves a file already at path untouched.
bool write_png(const std::string &path, const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
               int32_t channels, PngLevel level) {
    PngBytes png;
    return encode_png(pixels, stride, width, height, channels, level, png) &&
           write_bytes(path, png.data.get(), png.size);
}

// The samples must be packed, with no stride. They are converted before the file is opened, so
// running out of memory for them does not truncate an existing file.
bool write_png16(const std::string &path, const uint16_t *samples, int32_t width, int32_t height) {
    // 16-bit samples big-endian, as PNG stores them.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count * 2]);
    if (!bytes) {
        errno = ENOMEM;
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(samples[i] >> 8);
        bytes[(2 * i) + 1] = static_cast<uint8_t>(samples[i] & 0xff);
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    errno = 0;
    return close_written(file, path, encode16(file, bytes.get(), width, height));
}

namespace {

// The PNG file of save_png() in memory.
bool encode_image(const sy::image &image, PngLevel level, PngBytes &png) {
    const int32_t format = image.get_format();
    if (format == IMAGE_FORMAT_LUMA) {
        int32_t stride = 0;
        const uint8_t *plane = image.read_pixels_c(0, stride);
        // The stride is cast to size_t below, where a negative one would turn into a huge offset.
        if (plane == nullptr || stride < 0) {
            errno = EINVAL;
            return false;
        }
        return encode_png(plane, static_cast<size_t>(stride), image.get_width(), image.get_height(), 1, level, png);
    }
    sy::image converted;
    // Points at the image itself or at its converted copy. A format other than luma, YC or RGB
    // gets no conversion and fails the check in the loop.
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
        // The conversion may have given an empty image, so that is tested before a plane is read.
        plane[p] = *rgb ? rgb->read_pixels_c(p, stride[p]) : nullptr;
        if (plane[p] == nullptr || (rgb->get_format() != IMAGE_FORMAT_RGB)) {
            errno = ENOMEM;
            return false;
        }
    }
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[size]);
    if (!pixels) {
        errno = ENOMEM;
        return false;
    }
    uint8_t *out = pixels.get();
    for (int32_t y = 0; y < height; ++y) {
        // The three planes may have different strides, so each row start is found separately
        // before the samples are interleaved.
        const uint8_t *r = plane[0] + (static_cast<ptrdiff_t>(y) * stride[0]);
        const uint8_t *g = plane[1] + (static_cast<ptrdiff_t>(y) * stride[1]);
        const uint8_t *b = plane[2] + (static_cast<ptrdiff_t>(y) * stride[2]);
        for (int32_t x = 0; x < width; ++x) {
            *out++ = r[x];
            *out++ = g[x];
            *out++ = b[x];
        }
    }
    return encode_png(pixels.get(), static_cast<size_t>(width) * 3, width, height, 3, level, png);
}

} // namespace

bool save_png(const sy::image &image, const std::string &path, PngLevel level) {
    PngBytes png;
    return encode_image(image, level, png) && write_bytes(path, png.data.get(), png.size);
}

bool image_png(const sy::image &image, std::string &out, PngLevel level) {
    PngBytes png;
    if (!encode_image(image, level, png)) {
        return false;
    }
    // A PNG contains zero bytes, so the length is passed explicitly; out keeps its old contents
    // when encoding fails.
    out.assign(reinterpret_cast<const char *>(png.data.get()), png.size);
    return true;
}

} // namespace syr
