// An 8-bit PNG built in memory, as write_png() writes it: the row filter,
// the zlib stream and the chunks around it. Internal to the core.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "generator/formats/png_writer.h"

namespace syr {

// A buffer that is not cleared first: every byte up to size is written.
struct PngBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// The rows' PNG file at the level (png_writer.h). False with errno EINVAL
// for a size or channel count out of range (EFBIG for an image
// whose stream cannot be bounded below 2 GB), ENOMEM when out of memory.
bool encode_png(const uint8_t *pixels, size_t stride, int32_t width, int32_t height, int32_t channels, PngLevel level,
                PngBytes &out);

} // namespace syr
