// Internal: the per-pixel colour arithmetic, shared by the exported pixel
// functions and the image loops, so that both give the same bytes and the
// loops can be inlined and vectorised.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "sy_cpu_p.h"
#include "sy_export_p.h"

namespace sy::color {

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

// Eight pixels at a time in 16-bit lanes, for the image loops. GCC and Clang
// lower these generic vectors to SSE2 on x86-64 and to NEON on aarch64. The
// arithmetic is rearranged so that, for 8-bit inputs, no lane leaves int16
// and every result equals the scalar functions above (checked for all 2^24
// inputs of each direction by the tests).
namespace lanes {

typedef int16_t i16x8 __attribute__((vector_size(16)));
typedef uint16_t u16x8 __attribute__((vector_size(16)));
typedef uint8_t u8x8 __attribute__((vector_size(8)));
typedef uint8_t u8x16 __attribute__((vector_size(16)));

constexpr int32_t kPixels = 8;

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "load() widens bytes by pairing each with a zero byte");

// Eight samples widened to 16 bits: each byte paired with a zero above it.
inline i16x8 load(const uint8_t *p) {
    u8x8 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    const u8x16 pairs = __builtin_shufflevector(bytes, u8x8{}, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
    return std::bit_cast<i16x8>(pairs);
}

// Eight lanes, each already in 0..255, stored as bytes.
inline void store(uint8_t *p, i16x8 v) {
    const u8x8 bytes = __builtin_convertvector(v, u8x8);
    std::memcpy(p, &bytes, sizeof bytes);
}

inline i16x8 limit_byte(i16x8 v) {
    const i16x8 zero{}, top = zero + 255;
    v = v > zero ? v : zero;
    return v < top ? v : top;
}

// 128 + T(128 - d), limited to 255, for a weighted sum d in -32640..32640
// (43 R + 85 G - 128 B for Cb, 107 G + 21 B - 128 R for Cr). 128 - d itself
// can reach 32768, just outside int16, but e = d - 128 cannot leave it, and
// T(128 - d) = T(-e) = -T(e) with T(e) = (e + (e < 0 ? 255 : 0)) >> 8. Only
// e = -32768 (pure blue, pure red) gives 128 - T(e) = 256, stored as 255;
// taking e as -32767 there gives T(e) = -127 and so 255 directly.
inline i16x8 colour_difference(i16x8 d) {
    i16x8 e = d - 128;
    e -= e == INT16_MIN; // a true comparison is -1 in every bit
    return 128 - ((e + ((e >> 15) & 255)) >> 8);
}

inline void rgb2yc(const uint8_t *r, const uint8_t *g, const uint8_t *b, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    const i16x8 red = load(r), green = load(g), blue = load(b);
    // The luma sum reaches 65408: formed unsigned, where it fits.
    const u16x8 ur = std::bit_cast<u16x8>(red), ug = std::bit_cast<u16x8>(green), ub = std::bit_cast<u16x8>(blue);
    const u16x8 luma = (77 * ur + 150 * ug + 29 * ub + 128) >> 8;
    store(y, std::bit_cast<i16x8>(luma));
    // Cb sum = 128 - (43 R + 85 G - 128 B), Cr sum = 128 - (107 G + 21 B - 128 R).
    store(cb, colour_difference(43 * red + 85 * green - 128 * blue));
    store(cr, colour_difference(107 * green + 21 * blue - 128 * red));
}

// For 8-bit inputs the limited quotient is the same whether T truncates or
// floors (a negative sum gives 0 either way), and 256 Y plus the multiple of
// 256 in the d_r or d_b weight leaves the floor whole: R = Y + d_r +
// floor((d_b + 102 d_r + 128) / 256) from 358 = 256 + 102, G = Y - d_r +
// floor((72 d_r - 88 d_b + 128) / 256) from -184 = -256 + 72, and B = Y +
// 2 d_b + floor((128 - 58 d_b - 2 d_r) / 256) from 454 = 512 - 58.
inline void yc2rgb(const uint8_t *y, const uint8_t *cb, const uint8_t *cr, uint8_t *r, uint8_t *g, uint8_t *b) {
    const i16x8 luma = load(y), db = load(cb) - 128, dr = load(cr) - 128;
    store(r, limit_byte(luma + dr + ((db + 102 * dr + 128) >> 8)));
    store(g, limit_byte(luma - dr + ((72 * dr - 88 * db + 128) >> 8)));
    store(b, limit_byte(luma + 2 * db + ((128 - 58 * db - 2 * dr) >> 8)));
}

} // namespace lanes

// One row of an image conversion: width pixels from three source planes to
// three result planes (outputs first, as in the pixel functions). The result
// rows must not overlap the source rows.
using RowConversion = void (*)(uint8_t *, uint8_t *, uint8_t *, const uint8_t *, const uint8_t *, const uint8_t *,
                               int32_t);

struct RowKernels {
    const char *name;
    sy::cpu::Path path; // the lowest path that runs them
    RowConversion rgb2yc;
    RowConversion yc2rgb;
};

// The 16-bit-lane rows that every target runs (sy_color_image.cpp).
SY_HIDDEN void rgb2yc_row_lanes(uint8_t *y, uint8_t *cb, uint8_t *cr, const uint8_t *r, const uint8_t *g,
                                const uint8_t *b, int32_t width);
SY_HIDDEN void yc2rgb_row_lanes(uint8_t *r, uint8_t *g, uint8_t *b, const uint8_t *y, const uint8_t *cb,
                                const uint8_t *cr, int32_t width);

#if defined(__x86_64__)
// 32 pixels a step in 256-bit registers (sy_color_avx2.cpp), for CPUs with
// AVX2 only; the rest of a row goes through the lanes above.
SY_HIDDEN void rgb2yc_row_avx2(uint8_t *y, uint8_t *cb, uint8_t *cr, const uint8_t *r, const uint8_t *g,
                               const uint8_t *b, int32_t width);
SY_HIDDEN void yc2rgb_row_avx2(uint8_t *r, uint8_t *g, uint8_t *b, const uint8_t *y, const uint8_t *cb,
                               const uint8_t *cr, int32_t width);
// 64 pixels a step in 512-bit registers (sy_color_avx512.cpp), for CPUs
// with AVX-512BW; the end of a row is a masked step.
SY_HIDDEN void rgb2yc_row_avx512(uint8_t *y, uint8_t *cb, uint8_t *cr, const uint8_t *r, const uint8_t *g,
                                 const uint8_t *b, int32_t width);
SY_HIDDEN void yc2rgb_row_avx512(uint8_t *r, uint8_t *g, uint8_t *b, const uint8_t *y, const uint8_t *cb,
                                 const uint8_t *cr, int32_t width);
#endif

// Every set of row kernels this CPU can run, whatever SY_CPU says, the
// portable one first and the fastest last, so that tests can hold each one
// against the others.
struct RowKernelList {
    const RowKernels *kernels;
    int32_t count;
};
SY_HIDDEN RowKernelList runnable_row_kernels();

// The set the image conversions use: the fastest one of the path chosen
// once per process (sy::cpu::chosen_path).
SY_HIDDEN const RowKernels &chosen_row_kernels();

} // namespace sy::color
