// Watching the Q16 values a renderer writes: the image library quantises
// them to 8-bit samples, so a test learns the exact values only from the
// calls. A test program that uses the log interposes ox_image_set_pixel_c
// (pixel_writes.cpp); every call still goes on to the image library.
#pragma once

#include <cstdint>
#include <vector>

namespace sytest {

struct PixelWrite {
    int32_t plane;
    int32_t x;
    int32_t y;
    int32_t value; // the Q16 value written
    bool operator==(const PixelWrite &) const = default;
};

struct PixelWriteLog {
    std::vector<PixelWrite> writes;
    bool on = false; // writes are logged only while on
    // When set, the value it gives at each write (a test's count of the
    // random numbers drawn so far), so that the order of writes and draws
    // shows, not only the order of each.
    long (*stamp)() = nullptr;
    std::vector<long> stamps;
};

PixelWriteLog &pixel_write_log();

} // namespace sytest
