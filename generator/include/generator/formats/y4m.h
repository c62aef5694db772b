// A YUV4MPEG2 stream of the frames: C444 for Y/Cb/Cr images, and for luma
// C420jpeg with neutral chroma (Cb = Cr = 128): GStreamer's y4mdec reads no
// Cmono, and constant chroma has no siting to get wrong.
// The library's Y/Cb/Cr is BT.601 at full range (as in JFIF). Most readers
// take y4m as studio range whatever the header says, so the stream is
// limited range by default, tagged XCOLORRANGE=LIMITED:
//   Y' = 16 + (219 * Y + 127) / 255
//   C' = 128 + (224 * (C - 128) + (C >= 128 ? 127 : -127)) / 255
// with C's integer division, which truncates toward zero: both round to the
// nearest (there are no halves), symmetrically about 128. Y runs 16..235 and
// Cb, Cr 16..240. Full range keeps the library's samples as they are.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "generator/formats/y4m_range.h"
#include "sypolygon.hpp"

namespace syr {

// The studio-range sample of a full-range luma or chroma sample.
uint8_t limited_luma(uint8_t y);
uint8_t limited_chroma(uint8_t c);

class Y4mWriter {
public:
    Y4mWriter() = default;
    Y4mWriter(const Y4mWriter &) = delete;
    Y4mWriter &operator=(const Y4mWriter &) = delete;
    ~Y4mWriter();

    // Creates the file ("-" writes to standard output) and writes the stream
    // header; false (errno set) on failure.
    bool open(const std::string &path, int32_t width, int32_t height, bool luma, int32_t fps, Y4mRange range);
    // A frame in two halves: its samples as the stream holds them (any
    // thread, beside other encodes, once the stream is open), and their
    // appending (frames in order; false on a write error). encode() is false
    // (errno EINVAL) for an image of another size or format. A frame
    // appended is written out before write_encoded() returns: a frame
    // counted as done is in the stream, whatever fails later.
    bool encode(const sy::image &frame, std::vector<uint8_t> &samples) const;
    bool write_encoded(const std::vector<uint8_t> &samples);
    // The stream is to end after its first `frames` frames, where a frame
    // that it holds could not be kept in the run's other files. A file is
    // cut back when closed; standard output cannot be.
    void cut(int64_t frames);
    // Flushes and closes; false when anything written was lost. A file is
    // then cut back to the frames that were written whole, so that it still
    // reads.
    bool close();

private:
    std::FILE *file_ = nullptr;
    std::string path_;
    bool is_stdout_ = false;
    long header_size_ = 0;
    size_t frame_size_ = 0;
    int64_t frames_ = 0; // written whole (or left after cut())
    bool cut_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool luma_ = false;
    Y4mRange range_ = Y4mRange::limited;
    std::array<uint8_t, 256> luma_map_{};
    std::array<uint8_t, 256> chroma_map_{};
    // The stream's own buffer: glibc's default sends 4 KiB write(2) calls.
    std::vector<char> buffer_;
};

} // namespace syr
