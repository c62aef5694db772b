/*
 * Turns a frame with a scene drawn over it into interleaved RGB samples. overlay_rgb() first has
 * the scene drawn into a memory file, maps it and checks it with parse_ppm(); if any of that fails
 * it draws again to the scratch path and reads that with read_ppm(). Both routes share
 * draw_overlay(), which swaps a luma frame for its colour copy. errno carries the reason for a
 * failure outwards, so cleanup calls that could change it are wrapped in a save and restore.
 */
#include "formats/overlay_pixels.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vision.h"

namespace syr {

// A Y/Cb/Cr image with the luma frame's samples and neutral chroma.
sy::image colour_copy(const sy::image &luma) {
    const int32_t width = luma.get_width();
    const int32_t height = luma.get_height();
    sy::image yc = sy::image::create(luma.get_time(), IMAGE_FORMAT_YC, IMAGE_CREATE_FLAGS, width, height);
    int32_t in_stride = 0;
    const uint8_t *in = luma.read_pixels_c(0, in_stride);
    if (!yc || in == nullptr) {
        return {};
    }
    for (int32_t p = 0; p < 3; ++p) {
        int32_t stride = 0;
        uint8_t *out = yc.write_pixels_c(p, stride);
        if (out == nullptr) {
            return {};
        }
        for (int32_t y = 0; y < height; ++y) {
            // Each plane has its own stride; widening first keeps the row offset from overflowing
            // 32 bits.
            uint8_t *row = out + (static_cast<ptrdiff_t>(y) * stride);
            if (p == 0) {
                std::memcpy(row, in + (static_cast<ptrdiff_t>(y) * in_stride), static_cast<size_t>(width));
            } else {
                // 128 is the midpoint of 8-bit chroma, so the copy still looks grey.
                std::memset(row, 128, static_cast<size_t>(width));
            }
        }
    }
    return yc;
}

// The samples of a binary PPM as the image library writes it (P6, maxval 255).
bool read_ppm(const std::string &path, int32_t width, int32_t height, std::vector<uint8_t> &pixels) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    int w = 0;
    int h = 0;
    int maxval = 0;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    pixels.resize(size);
    // The order matters: the last %d stops right after maxval, and fgetc() takes exactly one
    // newline. A whitespace in the format would also swallow leading samples that happen to be 10
    // or 32.
    const bool ok = std::fscanf(file, "P6 %d %d %d", &w, &h, &maxval) == 3 && std::fgetc(file) == '\n' && w == width &&
                    h == height && maxval == 255 && std::fread(pixels.data(), 1, size, file) == size;
    std::fclose(file);
    // A wrong header or a short file sets no errno by itself. An older value would be kept, so
    // callers clear errno first.
    if (!ok && errno == 0) {
        errno = EIO;
    }
    return ok;
}

bool draw_overlay(const sy::image &frame, const sy::scene &scene, const std::string &path) {
    sy::image copy;
    // copy is declared outside the branch so that base stays valid through the drawing call.
    const sy::image *base = &frame;
    if (frame.get_format() == IMAGE_FORMAT_LUMA) {
        copy = colour_copy(frame);
        if (!copy) {
            errno = ENOMEM;
            return false;
        }
        base = &copy;
    }
    errno = 0;
    return base->scene_to_disk(scene, path.c_str()) == 1;
}

namespace {

// The samples of a P6 image of the given size held in memory.
bool parse_ppm(const uint8_t *data, size_t size, int32_t width, int32_t height, std::vector<uint8_t> &pixels) {
    // For 640 by 480 this is 15 bytes and the samples 921600, so just a file of 921615 bytes
    // passes. The size is compared first, which keeps memcmp() within the data.
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    if (size != header.size() + samples || std::memcmp(data, header.data(), header.size()) != 0) {
        errno = EIO;
        return false;
    }
    pixels.assign(data + header.size(), data + size);
    return true;
}

// The overlay drawn into an anonymous file in memory, which the library
// opens by its /proc/self/fd name: nothing reaches a disk. False where the
// system has no such files (or the drawing failed), errno saying why.
bool overlay_in_memory(const sy::image &frame, const sy::scene &scene, std::vector<uint8_t> &pixels) {
    const int fd = memfd_create("sy-overlay", MFD_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool ok = draw_overlay(frame, scene, "/proc/self/fd/" + std::to_string(fd));
    struct stat st {};
    // mmap() refuses a length of zero, so an empty file stops here.
    ok = ok && fstat(fd, &st) == 0 && st.st_size > 0;
    void *map = ok ? mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED) {
        ok = parse_ppm(static_cast<const uint8_t *>(map), static_cast<size_t>(st.st_size), frame.get_width(),
                       frame.get_height(), pixels);
        munmap(map, static_cast<size_t>(st.st_size));
    } else {
        ok = false;
    }
    const int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

} // namespace

bool overlay_rgb(const sy::image &frame, const sy::scene &scene, const std::string &scratch,
                 std::vector<uint8_t> &pixels) {
    if (overlay_in_memory(frame, scene, pixels)) {
        return true;
    }
    errno = 0;
    const bool ok =
        draw_overlay(frame, scene, scratch) && read_ppm(scratch, frame.get_width(), frame.get_height(), pixels);
    const int saved = errno;
    // The scratch file goes on failure too; unlink() may then fail itself, hence the saved errno.
    unlink(scratch.c_str());
    errno = saved;
    return ok;
}

} // namespace syr
