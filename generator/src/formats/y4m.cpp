/*
 * Writes frames as a YUV4MPEG2 stream to a file or to standard output. open() writes the header
 * and fixes the size of every frame; encode() turns an image into samples without changing the
 * writer, and write_encoded() appends them in the order of its calls. Because frames have equal
 * size, close() can compute where the last good frame ends and trim the file there after a failure
 * or a cut().
 */
#include "generator/formats/y4m.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vision.h"

namespace syr {
namespace {

constexpr size_t stream_buffer = size_t{1} << 20;

// Standard output outlives any writer (exit flushes it), so its buffer is
// static.
char stdout_buffer[stream_buffer];

} // namespace

// Maps 0..255 onto 16..235, rounding to nearest: 0 gives 16, 128 gives 16 + 28159 / 255 = 126 and
// 255 gives 235.
uint8_t limited_luma(uint8_t y) {
    return static_cast<uint8_t>(16 + ((219 * y) + 127) / 255);
}

// Scales the distance from 128 onto 16..240. Division truncates towards zero, so the rounding term
// takes the sign of d: 0 gives 128 - 28799 / 255 = 16, and 255 gives 240. Neutral 128 stays 128,
// so it is right in both ranges.
uint8_t limited_chroma(uint8_t c) {
    const int32_t d = static_cast<int32_t>(c) - 128;
    return static_cast<uint8_t>(128 + ((224 * d) + (d >= 0 ? 127 : -127)) / 255);
}

// Closes without the trimming that close() does; standard output is left open.
Y4mWriter::~Y4mWriter() {
    if (file_ != nullptr && !is_stdout_) {
        std::fclose(file_);
    }
}

bool Y4mWriter::open(const std::string &path, int32_t width, int32_t height, bool luma, int32_t fps, Y4mRange range) {
    is_stdout_ = path == "-";
    file_ = is_stdout_ ? stdout : std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) {
        return false;
    }
    if (is_stdout_) {
        std::setvbuf(file_, stdout_buffer, _IOFBF, stream_buffer);
    } else {
        // stdio uses this memory until the file is closed, so buffer_ must not be resized
        // meanwhile. setvbuf() has to come before the first output.
        buffer_.resize(stream_buffer);
        std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    }
    width_ = width;
    height_ = height;
    luma_ = luma;
    range_ = range;
    for (int32_t v = 0; v < 256; ++v) {
        luma_map_[static_cast<size_t>(v)] = limited_luma(static_cast<uint8_t>(v));
        chroma_map_[static_cast<size_t>(v)] = limited_chroma(static_cast<uint8_t>(v));
    }
    const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The 6 bytes are "FRAME\n". A 5x3 luma frame takes 6 + 15 samples and two chroma planes of 3
    // * 2, halves rounded up: 33 bytes. In colour all three planes are full size: 6 + 45 = 51.
    frame_size_ = 6 + (luma ? samples : 3 * samples);
    if (luma) {
        const size_t chroma = static_cast<size_t>((width + 1) / 2) * static_cast<size_t>((height + 1) / 2);
        frame_size_ += 2 * chroma;
    }
    path_ = path;
    const int header = std::fprintf(file_, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 %s XCOLORRANGE=%s\n", width, height, fps,
                                    luma ? "C420jpeg" : "C444", range == Y4mRange::limited ? "LIMITED" : "FULL");
    header_size_ = header;
    // On disk now, so that a stream of no frames still reads.
    return header > 0 && std::fflush(file_) == 0;
}

bool Y4mWriter::encode(const sy::image &frame, std::vector<uint8_t> &samples) const {
    if (file_ == nullptr || frame.get_width() != width_ || frame.get_height() != height_ ||
        (frame.get_format() == IMAGE_FORMAT_LUMA) != luma_) {
        errno = EINVAL;
        return false;
    }
    samples.resize(frame_size_ - 6);
    uint8_t *out = samples.data();
    const int32_t planes = luma_ ? 1 : 3;
    const size_t width = static_cast<size_t>(width_);
    for (int32_t p = 0; p < planes; ++p) {
        int32_t stride = 0;
        const uint8_t *row = frame.read_pixels_c(p, stride);
        if (row == nullptr) {
            errno = EINVAL;
            return false;
        }
        const std::array<uint8_t, 256> &map = p == 0 ? luma_map_ : chroma_map_;
        // Row by row, because the stride may be wider than the picture and the padding must not
        // reach the stream.
        for (int32_t y = 0; y < height_; ++y, row += stride, out += width) {
            if (range_ == Y4mRange::limited) {
                for (size_t x = 0; x < width; ++x) {
                    out[x] = map[row[x]];
                }
            } else {
                std::memcpy(out, row, width);
            }
        }
    }
    // A luma frame's chroma planes, both at once: neutral.
    std::memset(out, 128, static_cast<size_t>(samples.data() + samples.size() - out));
    return true;
}

bool Y4mWriter::write_encoded(const std::vector<uint8_t> &samples) {
    if (file_ == nullptr || samples.size() + 6 != frame_size_) {
        errno = EINVAL;
        return false;
    }
    // Through the buffer as a whole, and flushed: the buffer gathers the
    // frame's header and samples into one write rather than holding frames
    // back, which a failure later in the run would lose.
    if (std::fputs("FRAME\n", file_) < 0 || std::fwrite(samples.data(), 1, samples.size(), file_) != samples.size() ||
        std::fflush(file_) != 0) {
        return false;
    }
    // Counted only once it is flushed whole, so close() cuts off a frame that failed halfway.
    ++frames_;
    return true;
}

// Only lowers the count; the bytes go in close(). The file position stays behind the dropped
// frames, so no frame may be written after a cut.
void Y4mWriter::cut(int64_t frames) {
    if (frames < frames_) {
        frames_ = frames;
        cut_ = true;
    }
}

bool Y4mWriter::close() {
    // Nothing is open, so a second call succeeds and does nothing.
    if (file_ == nullptr) {
        return true;
    }
    bool ok = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    if (!is_stdout_) {
        ok = std::fclose(file_) == 0 && ok;
    }
    file_ = nullptr;
    // With a header of 60 bytes and 2 frames of 33, the good part ends at 126.
    const off_t whole = header_size_ + (static_cast<off_t>(frames_) * static_cast<off_t>(frame_size_));
    struct stat st {};
    // Only a longer file is trimmed, since truncate() would pad a shorter one with zeros. Standard
    // output can't be taken back.
    if ((!ok || cut_) && !is_stdout_ && stat(path_.c_str(), &st) == 0 && st.st_size > whole) {
        const int err = errno;
        // A failed trim is reported only if all went well before; otherwise errno keeps the
        // earlier reason.
        if (truncate(path_.c_str(), whole) != 0 && ok) {
            ok = false;
        } else {
            errno = err;
        }
    }
    return ok;
}

} // namespace syr
