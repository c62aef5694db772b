/*
 * Creates test images and fills or reads their planes. Filling and reading samples go through a
 * plane's row pointer and stride, while the Q16 reader asks the image library for each pixel.
 * Every plane is taken to have the width and height of the image itself.
 */
#include "image_fixture.h"

#include <cstring>

namespace sytest {

ImagePtr make_image(int32_t format, int32_t width, int32_t height, int64_t time) {
    // If creation returns null, the pointer is simply empty and its deleter does not run.
    return ImagePtr(ox_image_create(time, format, IMAGE_CREATE_FLAGS, width, height, nullptr));
}

void fill_plane(ox_image *image, int32_t plane, uint8_t value) {
    int32_t stride = 0;
    uint8_t *p = ox_image_write_pixels_c(image, plane, &stride);
    if (p == nullptr) {
        return;
    }
    const int32_t w = ox_image_get_width(image);
    const int32_t h = ox_image_get_height(image);
    for (int32_t y = 0; y < h; ++y) {
        // Only the w samples of a row are set, so padding up to the stride keeps its bytes. The
        // offset is widened before the multiplication so that it is not formed in 32 bits.
        std::memset(p + static_cast<std::ptrdiff_t>(y) * stride, value, static_cast<std::size_t>(w));
    }
}

std::vector<uint8_t> plane_samples(const ox_image *image, int32_t plane) {
    int32_t stride = 0;
    const uint8_t *p = ox_image_read_pixels_c(image, plane, &stride);
    if (p == nullptr) {
        return {};
    }
    const int32_t w = ox_image_get_width(image);
    const int32_t h = ox_image_get_height(image);
    std::vector<uint8_t> out;
    out.reserve(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t *row = p + static_cast<std::ptrdiff_t>(y) * stride;
        // Copying row by row drops the padding: sample (x, y) ends up at index y * w + x.
        out.insert(out.end(), row, row + w);
    }
    return out;
}

std::vector<int32_t> plane_q16(const ox_image *image, int32_t plane) {
    const int32_t w = ox_image_get_width(image);
    const int32_t h = ox_image_get_height(image);
    std::vector<int32_t> out;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            out.push_back(ox_image_get_pixel_c(image, plane, x, y));
        }
    }
    return out;
}

} // namespace sytest
