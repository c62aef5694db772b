/*
 * Writes frames as an uncompressed YUV4MPEG2 stream: open() fixes size and format in the header,
 * write() appends images that match them, and close() tells whether any write failed. Frames carry
 * no size of their own, so a mismatched one would shift all that follows.
 */
#include "y4m.h"

#include <cerrno>

#include "platform/vision.h"

namespace syr {

Y4mWriter::~Y4mWriter() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool Y4mWriter::open(const std::string &path, int32_t width, int32_t height, bool luma, int32_t fps) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    width_ = width;
    height_ = height;
    luma_ = luma;
    return std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 %s XCOLORRANGE=FULL\n", width, height, fps,
                        luma ? "Cmono" : "C444") > 0;
}

bool Y4mWriter::write(const sy::image &frame) {
    if (file_ == nullptr || frame.get_width() != width_ || frame.get_height() != height_ ||
        (frame.get_format() == IMAGE_FORMAT_LUMA) != luma_) {
        errno = EINVAL;
        return false;
    }
    if (std::fputs("FRAME\n", file_) < 0) {
        return false;
    }
    const int32_t planes = luma_ ? 1 : 3;
    // Every plane is full size in C444: an 8x6 frame takes 6 + 3 * 48 = 150 bytes, marker
    // included.
    for (int32_t p = 0; p < planes; ++p) {
        int32_t stride = 0;
        const uint8_t *row = frame.read_pixels_c(p, stride);
        if (row == nullptr) {
            errno = EINVAL;
            return false;
        }
        // The stride may exceed the width; only width_ bytes of each row are written.
        for (int32_t y = 0; y < height_; ++y, row += stride) {
            if (std::fwrite(row, 1, static_cast<size_t>(width_), file_) != static_cast<size_t>(width_)) {
                return false;
            }
        }
    }
    return true;
}

bool Y4mWriter::close() {
    if (file_ == nullptr) {
        return true;
    }
    // Read before fclose ends the stream: ferror remembers earlier failed writes, fclose reports a
    // failed last flush.
    const bool ok = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok && closed;
}

} // namespace syr
