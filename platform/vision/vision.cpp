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

// Q16 to sample: round(q * 255 / 65536), half up, clamped.
inline uint8_t q16_to_sample(int32_t q) noexcept {
    if (q <= 0) {
        return 0;
    }
    if (q >= 65536) {
        return 255;
    }
    return static_cast<uint8_t>((static_cast<uint32_t>(q) * 255u + 32768u) >> 16);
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

// Interleaves pixels [first, first + count) of the image, counted row by row,
// into out.
void interleave_pixels(const ox_image *image, int32_t channels, int64_t first, int64_t count, uint8_t *out) noexcept {
    while (count > 0) {
        const auto y = static_cast<int32_t>(first / image->width);
        const auto x0 = static_cast<int32_t>(first % image->width);
        const int32_t n = static_cast<int32_t>(count < image->width - x0 ? count : image->width - x0);
        const uint8_t *rows[kMaxPlanes] = {};
        for (int32_t c = 0; c < channels; ++c) {
            rows[c] = row_of(image, c, y) + x0;
        }
        if (channels == 3) {
            vision::interleave3(rows[0], rows[1], rows[2], out, n);
        } else {
            for (int32_t x = 0; x < n; ++x) {
                for (int32_t c = 0; c < channels; ++c) {
                    out[static_cast<std::ptrdiff_t>(x) * channels + c] = rows[c][x];
                }
            }
        }
        out += static_cast<std::ptrdiff_t>(n) * channels;
        first += n;
        count -= n;
    }
}

// Writes the planes interleaved, pixel by pixel, in a few large writes: the
// pixels are gathered in a heap buffer of up to 4 MiB (a 640x480 frame in
// one), which a stream passes straight to the kernel when it is larger than
// the stream's own buffer. Without the memory for it, a buffer on the stack
// does the same in smaller pieces.
bool write_interleaved(std::FILE *stream, const ox_image *image, int32_t channels) noexcept {
    constexpr int64_t kHeapPixels = (int64_t{4} << 20) / kMaxPlanes;
    constexpr int64_t kStackPixels = 4096;
    const int64_t total = static_cast<int64_t>(image->width) * image->height;
    int64_t chunk = total < kHeapPixels ? total : kHeapPixels;
    uint8_t stack_buffer[kStackPixels * kMaxPlanes];
    auto *buffer = static_cast<uint8_t *>(std::malloc(static_cast<std::size_t>(chunk) * kMaxPlanes));
    if (buffer == nullptr) {
        chunk = kStackPixels;
    }
    uint8_t *out = buffer != nullptr ? buffer : stack_buffer;
    bool ok = true;
    for (int64_t first = 0; ok && first < total; first += chunk) {
        const int64_t n = total - first < chunk ? total - first : chunk;
        interleave_pixels(image, channels, first, n, out);
        ok = write_all(stream, out, static_cast<std::size_t>(n) * static_cast<std::size_t>(channels));
    }
    std::free(buffer);
    return ok;
}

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
