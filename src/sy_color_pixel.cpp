// Colour of single pixels: RGB <-> Y/Cb/Cr in integer arithmetic, and the
// field palette that paints label images.
#include <cstdint>

#include "sy_color.h"
#include "sy_color_p.h"
#include "sy_export_p.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The twelve colours that labels 1..255 cycle through.
constexpr Rgb kCycle[12] = {
    {255, 0, 0},   {0, 0, 255},    {0, 255, 0},    {255, 217, 0},   {255, 0, 255},  {0, 230, 255},
    {255, 166, 0}, {237, 18, 138}, {179, 237, 61}, {122, 184, 207}, {255, 194, 38}, {0, 199, 140},
};

// Label 0 (no object) is black; label k >= 1 takes cycle colour (k - 1) mod 12.
constexpr Rgb palette_entry(int k) {
    return k == 0 ? Rgb{0, 0, 0} : kCycle[(k - 1) % 12];
}
constexpr uint8_t red_of(int k) {
    return palette_entry(k).r;
}
constexpr uint8_t green_of(int k) {
    return palette_entry(k).g;
}
constexpr uint8_t blue_of(int k) {
    return palette_entry(k).b;
}

static_assert(red_of(1) == 255 && green_of(1) == 0 && blue_of(1) == 0);
static_assert(red_of(12) == 0 && green_of(12) == 199 && blue_of(12) == 140);
static_assert(red_of(254) == 0 && green_of(254) == 0 && blue_of(254) == 255);
static_assert(red_of(255) == 0 && green_of(255) == 255 && blue_of(255) == 0);

} // namespace

// The tables are plain C arrays (that is what the C header declares), filled
// at compile time from the cycle: the macros only spell out the 256 indices.
#define SY_PALETTE_16(f, k)                                                                                            \
    f((k) + 0), f((k) + 1), f((k) + 2), f((k) + 3), f((k) + 4), f((k) + 5), f((k) + 6), f((k) + 7), f((k) + 8),        \
        f((k) + 9), f((k) + 10), f((k) + 11), f((k) + 12), f((k) + 13), f((k) + 14), f((k) + 15)
#define SY_PALETTE_256(f)                                                                                              \
    SY_PALETTE_16(f, 0), SY_PALETTE_16(f, 16), SY_PALETTE_16(f, 32), SY_PALETTE_16(f, 48), SY_PALETTE_16(f, 64),       \
        SY_PALETTE_16(f, 80), SY_PALETTE_16(f, 96), SY_PALETTE_16(f, 112), SY_PALETTE_16(f, 128),                      \
        SY_PALETTE_16(f, 144), SY_PALETTE_16(f, 160), SY_PALETTE_16(f, 176), SY_PALETTE_16(f, 192),                    \
        SY_PALETTE_16(f, 208), SY_PALETTE_16(f, 224), SY_PALETTE_16(f, 240)

SY_EXPORT const uint8_t lut_flag_r[256] = {SY_PALETTE_256(red_of)};
SY_EXPORT const uint8_t lut_flag_g[256] = {SY_PALETTE_256(green_of)};
SY_EXPORT const uint8_t lut_flag_b[256] = {SY_PALETTE_256(blue_of)};

#undef SY_PALETTE_256
#undef SY_PALETTE_16

SY_EXPORT void sy_color_pixel_rgb2yc(uint8_t *y, uint8_t *cb, uint8_t *cr, uint8_t r, uint8_t g, uint8_t b) noexcept {
    sy::color::rgb2yc(r, g, b, *y, *cb, *cr);
}

SY_EXPORT void sy_color_pixel_yc2rgb(uint8_t *r, uint8_t *g, uint8_t *b, int32_t y, int32_t cb, int32_t cr) noexcept {
    // Inputs enter unreduced; 256 * INT32_MAX alone leaves int32, so the sums
    // are formed in int64, where every int32 input is exact.
    sy::color::yc2rgb<int64_t>(y, cb, cr, *r, *g, *b);
}

SY_EXPORT void sy_color_pixel_field2rgb(uint8_t label, uint8_t *r, uint8_t *g, uint8_t *b) noexcept {
    // Reduced mod 255, so label 255 is black here (the image conversion looks
    // the raw label up and paints it green).
    const unsigned index = label % 255u;
    *r = lut_flag_r[index];
    *g = lut_flag_g[index];
    *b = lut_flag_b[index];
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_color_pixel_field2rgb);
SY_EXPORT_ALIAS(sy_color_pixel_rgb2yc);
