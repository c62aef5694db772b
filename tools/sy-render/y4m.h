// A YUV4MPEG2 stream of the frames: C444 for Y/Cb/Cr images, Cmono for luma.
// The library's Y/Cb/Cr is full range, which the header says, so players do
// not stretch it a second time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "sypolygon.hpp"

namespace syr {

class Y4mWriter {
public:
    Y4mWriter() = default;
    Y4mWriter(const Y4mWriter &) = delete;
    Y4mWriter &operator=(const Y4mWriter &) = delete;
    ~Y4mWriter();

    // Creates the file and writes the stream header; false (errno set) on failure.
    bool open(const std::string &path, int32_t width, int32_t height, bool luma, int32_t fps = 25);
    // Appends one frame from the image's planes; false on a write error or an
    // image of another size or format.
    bool write(const sy::image &frame);
    // Flushes and closes; false when anything written was lost.
    bool close();

private:
    std::FILE *file_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool luma_ = false;
};

} // namespace syr
