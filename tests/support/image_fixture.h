// Small helpers for tests that work on images of the image library.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/vision.h"

namespace sytest {

struct ImageDeleter {
    void operator()(ox_image *image) const { ox_image_delete(image); }
};
using ImagePtr = std::unique_ptr<ox_image, ImageDeleter>;

// A new image (time stamp 0, no creation block).
ImagePtr make_image(int32_t format, int32_t width, int32_t height, int64_t time = 0);
// Every sample of the plane set to value.
void fill_plane(ox_image *image, int32_t plane, uint8_t value);
// The plane's samples, row by row without padding; empty for a missing plane.
std::vector<uint8_t> plane_samples(const ox_image *image, int32_t plane);
// Every Q16 value of the plane, row by row.
std::vector<int32_t> plane_q16(const ox_image *image, int32_t plane);

} // namespace sytest
