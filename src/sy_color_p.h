// Internal: the per-pixel colour arithmetic, shared by the exported pixel
// functions and the image loops, so that both give the same bytes and the
// loops can be inlined and vectorised.
#pragma once

#include <cstdint>

namespace sy_color_detail {

// Division by 256 with the quotient truncated toward zero, as integer
// division does. An arithmetic shift would floor instead and differ for
// negative sums (-212 / 256 is 0, -212 >> 8 is -1).
template <typename Int> constexpr Int div256(Int n) {
    return static_cast<Int>(n / 256);
}

template <typename Int> constexpr uint8_t limit_byte(Int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// 8-bit R, G, B to Y, Cb, Cr. With 8-bit inputs no sum leaves int32. Cb and
// Cr can reach 256 (pure blue, pure red), which a byte cannot hold and is
// kept at 255; they never fall below 1, so no lower limit is needed.
constexpr void rgb2yc(int32_t r, int32_t g, int32_t b, uint8_t &y, uint8_t &cb, uint8_t &cr) {
    const int32_t luma = (77 * r + 150 * g + 29 * b + 128) >> 8;
    const int32_t blue = 128 + div256(128 * b - 85 * g - 43 * r + 128);
    const int32_t red = 128 + div256(128 * r - 107 * g - 21 * b + 128);
    y = static_cast<uint8_t>(luma);
    cb = static_cast<uint8_t>(blue > 255 ? 255 : blue);
    cr = static_cast<uint8_t>(red > 255 ? 255 : red);
}

// Y, Cb, Cr to 8-bit R, G, B, each limited to 0..255. Int is the type the
// sums are formed in: int32_t is exact for inputs in 0..255 (the image
// loops), int64_t for any int32 input (the exported function, whose inputs
// are not reduced and whose sums would overflow int32).
template <typename Int> constexpr void yc2rgb(Int y, Int cb, Int cr, uint8_t &r, uint8_t &g, uint8_t &b) {
    const Int db = static_cast<Int>(cb - 128);
    const Int dr = static_cast<Int>(cr - 128);
    const Int base = static_cast<Int>(256 * y + 128);
    r = limit_byte(div256(static_cast<Int>(base + db + 358 * dr)));
    g = limit_byte(div256(static_cast<Int>(base - 88 * db - 184 * dr)));
    b = limit_byte(div256(static_cast<Int>(base + 454 * db - 2 * dr)));
}

} // namespace sy_color_detail
