// libvision stand-in: images made of 8-bit planes, Q16 pixel access and
// netpbm files.
//
// Layout. Every plane of an image has the same stride, the width rounded up
// to a multiple of 64 bytes, and starts on a 64-byte boundary; the planes of
// one image share one allocation, zeroed for a new image and copied into for
// a copy. A plane that nothing has written to yet is known to be zero, so
// clearing it (operation 16) costs nothing.
// Which planes exist depends on the format: luma (7) has plane 0; field (8)
// has planes 0 and 1, the labels being in plane 1; Y/Cb/Cr (9) and RGB (10)
// have planes 0, 1 and 2. Any other format code is kept as given, with no
// planes.
//
// Sizes. A width or height of 0 makes a valid empty image: it has its size,
// format, time stamp and level of detail, but no sample storage, so each of
// its planes reads as a missing one (null, stride 0) and there is no pixel
// to get or set. A negative width or height is refused (null). So is a size
// whose plane would exceed INT32_MAX bytes: callers address a sample as
// y * stride + x in signed 32-bit arithmetic, which must not overflow.
//
// Q16. A sample s reads as round(s * 65536 / 255) and a value q is stored as
// round(q * 255 / 65536), clamped to 0..255; both in exact integer
// arithmetic, so that every sample survives a read and a write, 0 <-> 0 and
// 255 <-> 65536.
//
// Files. Luma is written as binary PGM (P5), RGB as binary PPM (P6), Y/Cb/Cr
// as PAM (P7) with tuple type YCBCR and field as single-channel PAM with
// tuple type FIELD_LABEL (its label plane). An image with no pixels or no
// planes cannot be written.
#include "platform/vision.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "interleave.h"

#define VISION_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kMaxPlanes = 3;
constexpr std::size_t kAlign = 64;
constexpr int32_t kOperationClear = 16;

} // namespace

struct ox_image {
    int64_t time;
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t lod;
    int32_t stride;             // bytes per row of every plane; 0 without storage
    uint8_t *plane[kMaxPlanes]; // null where the format has no such plane
    void *storage;              // the allocation the planes live in
    std::size_t plane_bytes;    // stride * height
    // Still all zero from the allocation: no writable pointer has been handed
    // out and no pixel set. Clearing such a plane costs nothing. Once false,
    // never true again, as a caller may keep writing through a pointer.
    bool untouched[kMaxPlanes];
};

namespace {

int32_t planes_of(int32_t format) noexcept {
    switch (format) {
    case IMAGE_FORMAT_LUMA:
        return 1;
    case IMAGE_FORMAT_FIELD:
        return 2;
    case IMAGE_FORMAT_YC:
    case IMAGE_FORMAT_RGB:
        return 3;
    default:
        return 0;
    }
}

// Sample to Q16: round(s * 65536 / 255). s * 65536 / 255 is never exactly
// half-way between two integers, so adding 127 before the division rounds.
struct SampleToQ16 {
    int32_t q[256];
    constexpr SampleToQ16() : q() {
        for (int32_t s = 0; s < 256; ++s) {
            q[s] = (s * 65536 + 127) / 255;
        }
    }
};
constexpr SampleToQ16 kSampleToQ16;
static_assert(kSampleToQ16.q[0] == 0 && kSampleToQ16.q[255] == 65536 && kSampleToQ16.q[128] == 32897);

// Q16 to sample: round(q * 255 / 65536), half up, clamped. Clamped first,
// without a branch (65536 itself gives 255): the renderers store every
// painted pixel through here.
inline uint8_t q16_to_sample(int32_t q) noexcept {
    const int32_t low = q > 0 ? q : 0;
    const auto clamped = static_cast<uint32_t>(low < 65536 ? low : 65536);
    return static_cast<uint8_t>((clamped * 255u + 32768u) >> 16);
}

// Storage for the planes, or null on failure. Zeroed unless the caller is
// about to overwrite every byte of it (a copy), so that a new image is black
// and reads the same on every run.
bool allocate_planes(ox_image *image, int32_t count, bool zeroed = true) noexcept {
    image->storage = nullptr;
    image->stride = 0;
    image->plane_bytes = 0;
    for (int32_t i = 0; i < kMaxPlanes; ++i) {
        image->plane[i] = nullptr;
        image->untouched[i] = true;
    }
    if (count == 0 || image->width == 0 || image->height == 0) {
        return true;
    }
    const int64_t stride = (static_cast<int64_t>(image->width) + 63) / 64 * 64;
    const int64_t bytes = stride * image->height;
    if (bytes > INT32_MAX) {
        return false;
    }
    const std::size_t plane_bytes = static_cast<std::size_t>(bytes);
    const std::size_t size = plane_bytes * static_cast<std::size_t>(count) + kAlign - 1;
    void *storage = zeroed ? std::calloc(size, 1) : std::malloc(size);
    if (storage == nullptr) {
        return false;
    }
    const std::uintptr_t base = (reinterpret_cast<std::uintptr_t>(storage) + kAlign - 1) & ~(kAlign - 1);
    uint8_t *first = static_cast<uint8_t *>(storage) + (base - reinterpret_cast<std::uintptr_t>(storage));
    for (int32_t i = 0; i < count; ++i) {
        image->plane[i] = first + plane_bytes * static_cast<std::size_t>(i);
    }
    image->storage = storage;
    image->stride = static_cast<int32_t>(stride);
    image->plane_bytes = plane_bytes;
    return true;
}

inline uint8_t *plane_of(const ox_image *image, int32_t plane) noexcept {
    if (image == nullptr || static_cast<uint32_t>(plane) >= static_cast<uint32_t>(kMaxPlanes)) {
        return nullptr;
    }
    return image->plane[plane];
}

inline bool inside(const ox_image *image, int32_t x, int32_t y) noexcept {
    return static_cast<uint32_t>(x) < static_cast<uint32_t>(image->width) &&
           static_cast<uint32_t>(y) < static_cast<uint32_t>(image->height);
}

inline const uint8_t *row_of(const ox_image *image, int32_t plane, int32_t y) noexcept {
    return image->plane[plane] + static_cast<std::ptrdiff_t>(y) * image->stride;
}

bool write_all(std::FILE *stream, const void *data, std::size_t size) noexcept {
    return std::fwrite(data, 1, size, stream) == size;
}

// The row's samples from column x on, n pixels, interleaved into out.
void interleave_row(const uint8_t *const rows[kMaxPlanes], int32_t channels, int32_t x, int32_t n,
                    uint8_t *out) noexcept {
    if (channels == 3) {
        vision::interleave3(rows[0] + x, rows[1] + x, rows[2] + x, out, n);
        return;
    }
    for (int32_t k = 0; k < n; ++k) {
        for (int32_t c = 0; c < channels; ++c) {
            out[static_cast<std::ptrdiff_t>(k) * channels + c] = rows[c][x + k];
        }
    }
}

#if defined(__GLIBC__)

// Writes the planes interleaved, pixel by pixel, straight into the stream's
// own buffer: glibc keeps the free part of it in the stream's record, the
// very fields that its putc_unlocked reads (they are part of its ABI), so
// each run of pixels that fits is interleaved there, in pieces no larger than
// a row and the buffer. Where not even one pixel fits, that pixel goes
// through putc_unlocked, which writes the full buffer out (or sets one up)
// and leaves room for the next run. A stream that keeps no room there (line
// buffered or unbuffered) takes every pixel that way: slower, still right.
// No block of the image's size is ever made.
bool write_interleaved(std::FILE *stream, const ox_image *image, int32_t channels) noexcept {
    flockfile(stream);
    bool ok = true;
    for (int32_t y = 0; ok && y < image->height; ++y) {
        const uint8_t *rows[kMaxPlanes] = {};
        for (int32_t c = 0; c < channels; ++c) {
            rows[c] = row_of(image, c, y);
        }
        int32_t x = 0;
        while (ok && x < image->width) {
            const std::ptrdiff_t room = stream->_IO_write_end - stream->_IO_write_ptr;
            const std::ptrdiff_t fit = room / channels;
            const int32_t n = static_cast<int32_t>(fit < image->width - x ? fit : image->width - x);
            if (n > 0) {
                interleave_row(rows, channels, x, n, reinterpret_cast<uint8_t *>(stream->_IO_write_ptr));
                stream->_IO_write_ptr += static_cast<std::ptrdiff_t>(n) * channels;
                x += n;
                continue;
            }
            for (int32_t c = 0; ok && c < channels; ++c) {
                ok = putc_unlocked(rows[c][x], stream) != EOF;
            }
            ++x;
        }
    }
    funlockfile(stream);
    return ok;
}

#else

// Writes the planes interleaved, pixel by pixel, a small piece at a time
// through fwrite, which copies each into the stream's buffer.
bool write_interleaved(std::FILE *stream, const ox_image *image, int32_t channels) noexcept {
    constexpr int32_t kPiece = 4096; // pixels: 12 KiB, well within the first-level cache
    uint8_t piece[static_cast<std::size_t>(kPiece) * kMaxPlanes];
    for (int32_t y = 0; y < image->height; ++y) {
        const uint8_t *rows[kMaxPlanes] = {};
        for (int32_t c = 0; c < channels; ++c) {
            rows[c] = row_of(image, c, y);
        }
        for (int32_t x = 0; x < image->width; x += kPiece) {
            const int32_t n = image->width - x < kPiece ? image->width - x : kPiece;
            interleave_row(rows, channels, x, n, piece);
            if (!write_all(stream, piece, static_cast<std::size_t>(n) * static_cast<std::size_t>(channels))) {
                return false;
            }
        }
    }
    return true;
}

#endif

bool write_rows(std::FILE *stream, const ox_image *image, int32_t plane) noexcept {
    for (int32_t y = 0; y < image->height; ++y) {
        if (!write_all(stream, row_of(image, plane, y), static_cast<std::size_t>(image->width))) {
            return false;
        }
    }
    return true;
}

} // namespace

VISION_EXPORT ox_image *ox_image_create(int64_t time, int32_t format, int32_t /*flags*/, int32_t width, int32_t height,
                                        const int32_t *block) noexcept {
    if (width < 0 || height < 0) {
        return nullptr;
    }
    ox_image *image = new (std::nothrow) ox_image;
    if (image == nullptr) {
        return nullptr;
    }
    image->time = time;
    image->format = format;
    image->width = width;
    image->height = height;
    image->lod = block != nullptr ? block[0] : 0;
    if (!allocate_planes(image, planes_of(format))) {
        delete image;
        return nullptr;
    }
    return image;
}

VISION_EXPORT ox_image *ox_image_copy(const ox_image *image, int32_t /*flags*/, void * /*reserved*/) noexcept {
    if (image == nullptr) {
        return nullptr;
    }
    ox_image *copy = new (std::nothrow) ox_image(*image);
    if (copy == nullptr) {
        return nullptr;
    }
    // Every byte of every plane, padding included, is written below: a
    // plane by copying, an untouched one by clearing (and it stays untouched),
    // so zeroing the allocation first would write it twice.
    const int32_t count = planes_of(image->format);
    if (!allocate_planes(copy, count, false)) {
        delete copy;
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        if (copy->plane[i] == nullptr) {
            continue;
        }
        if (image->untouched[i]) {
            std::memset(copy->plane[i], 0, copy->plane_bytes);
        } else {
            std::memcpy(copy->plane[i], image->plane[i], image->plane_bytes);
            copy->untouched[i] = false;
        }
    }
    return copy;
}

VISION_EXPORT void ox_image_delete(ox_image *image) noexcept {
    if (image == nullptr) {
        return;
    }
    std::free(image->storage);
    delete image;
}

VISION_EXPORT int32_t ox_image_get_width(const ox_image *image) noexcept {
    return image != nullptr ? image->width : 0;
}

VISION_EXPORT int32_t ox_image_get_height(const ox_image *image) noexcept {
    return image != nullptr ? image->height : 0;
}

VISION_EXPORT int32_t ox_image_get_format(const ox_image *image) noexcept {
    return image != nullptr ? image->format : 0;
}

VISION_EXPORT int64_t ox_image_get_time(const ox_image *image) noexcept {
    return image != nullptr ? image->time : 0;
}

VISION_EXPORT int32_t ox_image_get_lod(const ox_image *image) noexcept {
    return image != nullptr ? image->lod : 0;
}

VISION_EXPORT const uint8_t *ox_image_read_pixels_c(const ox_image *image, int32_t plane, int32_t *stride) noexcept {
    const uint8_t *p = plane_of(image, plane);
    if (stride != nullptr) {
        *stride = p != nullptr ? image->stride : 0;
    }
    return p;
}

VISION_EXPORT uint8_t *ox_image_write_pixels_c(ox_image *image, int32_t plane, int32_t *stride) noexcept {
    uint8_t *p = plane_of(image, plane);
    if (stride != nullptr) {
        *stride = p != nullptr ? image->stride : 0;
    }
    if (p != nullptr) {
        image->untouched[plane] = false;
    }
    return p;
}

// The renderers call these two once per pixel: a bounds check, one index
// and a table look-up or a multiply, nothing more.
VISION_EXPORT int32_t ox_image_get_pixel_c(const ox_image *image, int32_t plane, int32_t x, int32_t y) noexcept {
    const uint8_t *p = plane_of(image, plane);
    if (p == nullptr || !inside(image, x, y)) {
        return 0;
    }
    return kSampleToQ16.q[p[static_cast<std::ptrdiff_t>(y) * image->stride + x]];
}

VISION_EXPORT int32_t ox_image_set_pixel_c(ox_image *image, int32_t plane, int32_t x, int32_t y,
                                           int32_t value) noexcept {
    uint8_t *p = plane_of(image, plane);
    if (p == nullptr || !inside(image, x, y)) {
        return -1;
    }
    p[static_cast<std::ptrdiff_t>(y) * image->stride + x] = q16_to_sample(value);
    image->untouched[plane] = false;
    return 0;
}

VISION_EXPORT int32_t ox_logic_single(ox_image *image, int32_t plane, int32_t operation) noexcept {
    uint8_t *p = plane_of(image, plane);
    if (p == nullptr || operation != kOperationClear) {
        return -1;
    }
    if (!image->untouched[plane]) {
        std::memset(p, 0, image->plane_bytes);
    }
    return 0;
}

VISION_EXPORT int32_t ox_file_write(FILE *stream, const ox_image *image) noexcept {
    if (stream == nullptr || image == nullptr || image->storage == nullptr) {
        return -1;
    }
    bool ok = false;
    switch (image->format) {
    case IMAGE_FORMAT_LUMA:
        ok = std::fprintf(stream, "P5\n%d %d\n255\n", image->width, image->height) > 0 && write_rows(stream, image, 0);
        break;
    case IMAGE_FORMAT_RGB:
        ok = std::fprintf(stream, "P6\n%d %d\n255\n", image->width, image->height) > 0 &&
             write_interleaved(stream, image, 3);
        break;
    case IMAGE_FORMAT_YC:
        ok = std::fprintf(stream, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 3\nMAXVAL 255\nTUPLTYPE YCBCR\nENDHDR\n",
                          image->width, image->height) > 0 &&
             write_interleaved(stream, image, 3);
        break;
    case IMAGE_FORMAT_FIELD:
        ok = std::fprintf(stream, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 1\nMAXVAL 255\nTUPLTYPE FIELD_LABEL\nENDHDR\n",
                          image->width, image->height) > 0 &&
             write_rows(stream, image, 1);
        break;
    default:
        return -1;
    }
    // A full disk shows only once the buffer goes out.
    if (!ok || std::fflush(stream) != 0 || std::ferror(stream) != 0) {
        return -1;
    }
    return 0;
}
