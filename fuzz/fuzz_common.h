// Helpers the fuzz targets share: reading polygons, floats and images out of
// the fuzzer's bytes, and a silent logger reporter that still formats every
// report (so a report whose arguments do not match its format is caught).
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/logger.h"
#include "platform/vision.h"
#include "sy_polygon.h"

namespace syfuzz {

inline int quiet_reporter(int32_t /*level*/, const char *file, const char *function, int32_t /*line*/,
                          const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Touch the strings, so a dangling one shows up under AddressSanitizer.
    return n + static_cast<int>(std::strlen(file) + std::strlen(function) > 0);
}

// Every input starts from the same state: the same random() stream and a
// reporter that prints nothing.
inline void start_input() {
    srandom(12345u);
    logger_reporter = quiet_reporter;
    logger_level = 0;
    logger_backtrace = 0;
}

// A float from raw bits most of the time (NaN, infinities, denormals and
// -0.0 included), otherwise one of the values that matter most.
inline float any_float(FuzzedDataProvider &in) {
    static const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 20.0f, 20.000002f, 1e-45f, 1e38f};
    if (in.ConsumeBool()) {
        return special[in.ConsumeIntegralInRange<size_t>(0, sizeof special / sizeof special[0] - 1)];
    }
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A coordinate: anywhere in the 16-bit range, or near the origin where the
// images are.
inline int16_t any_coord(FuzzedDataProvider &in, int16_t near_limit = 400) {
    if (in.ConsumeBool()) {
        return in.ConsumeIntegralInRange<int16_t>(static_cast<int16_t>(-50), near_limit);
    }
    return in.ConsumeIntegral<int16_t>();
}

// A polygon made by any of the three constructors, with arguments at the
// extremes as often as not; may be null (a refused construction).
inline sy_polygon *any_polygon(FuzzedDataProvider &in, int32_t max_vertices) {
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: {
        const int32_t count = in.ConsumeIntegralInRange<int32_t>(-1, max_vertices);
        std::vector<sy_point> points(static_cast<size_t>(count > 0 ? count : 1));
        for (sy_point &p : points) {
            p.x = any_coord(in);
            p.y = any_coord(in);
        }
        return sy_polygon_create(points.data(), count);
    }
    case 1: {
        const int16_t x = any_coord(in), y = any_coord(in);
        const int16_t w = in.ConsumeIntegral<int16_t>(), h = in.ConsumeIntegral<int16_t>();
        return sy_polygon_create_as_rect(x, y, w, h);
    }
    default: {
        const int16_t x = any_coord(in), y = any_coord(in);
        const int16_t r = in.ConsumeIntegral<int16_t>();
        return sy_polygon_create_as_circle(x, y, r);
    }
    }
}

inline int32_t any_format(FuzzedDataProvider &in) {
    if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
        return in.ConsumeIntegral<int32_t>();
    }
    return in.ConsumeIntegralInRange<int32_t>(IMAGE_FORMAT_LUMA - 1, IMAGE_FORMAT_RGB + 1);
}

// An image of the given size limits with every sample of its planes taken
// from the input (zeros once it runs out); null when the image library
// refuses the format or size.
inline ox_image *any_image(FuzzedDataProvider &in, int32_t max_side) {
    const int32_t format = any_format(in);
    const int32_t width = in.ConsumeIntegralInRange<int32_t>(0, max_side);
    const int32_t height = in.ConsumeIntegralInRange<int32_t>(0, max_side);
    int32_t block[OX_CREATE_BLOCK_WORDS] = {};
    block[0] = in.ConsumeIntegralInRange<int32_t>(0, 4);
    ox_image *image =
        ox_image_create(in.ConsumeIntegral<int64_t>(), format, 0, width, height, in.ConsumeBool() ? block : nullptr);
    if (image == nullptr) {
        return nullptr;
    }
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t stride = 0;
        uint8_t *samples = ox_image_write_pixels_c(image, plane, &stride);
        if (samples == nullptr) {
            continue;
        }
        const uint8_t fill = in.ConsumeIntegral<uint8_t>();
        for (int32_t y = 0; y < height; ++y) {
            uint8_t *row = samples + static_cast<ptrdiff_t>(y) * stride;
            std::memset(row, fill, static_cast<size_t>(width));
            const size_t n = in.ConsumeData(row, static_cast<size_t>(width) / 4);
            (void)n;
        }
    }
    return image;
}

} // namespace syfuzz
