// The image colour conversions in 256-bit AVX2 registers, 32 pixels a step,
// for x86-64 CPUs that have AVX2 (chosen at run time by the image loops).
//
// Only the functions here are compiled for AVX2, through the target
// attribute; the file is not built with -mavx2, so no inline function that
// it shares with the rest of the library (the lanes, the standard library)
// can be emitted with AVX2 instructions and then picked by the linker for
// code that runs on any CPU.
//
// The arithmetic is that of the 16-bit lanes, rearranged around vpmaddubsw,
// which multiplies unsigned bytes by signed byte weights and adds each pair
// into a 16-bit lane. The planes are interleaved byte by byte into such
// pairs (G with B, G with R, ...) and the products are packed back into
// bytes with vpackuswb, whose limit to 0..255 is exactly what both
// conversions need. Interleaving and packing both work within each 128-bit
// half, so the pack undoes the interleave and the bytes come out in order.
// Every result equals the pixel functions; the tests compare all 2^24 inputs
// of both directions.
#include "sy_color_p.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define SY_AVX2 __attribute__((target("avx2")))

namespace sy::color {

namespace {

constexpr int32_t kStep = 32;

SY_AVX2 inline __m256i load(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

// The low and high interleaved halves of a step, each 16 lanes in 0..255
// (or beyond, limited here), stored as 32 bytes in pixel order.
SY_AVX2 inline void store(uint8_t *p, __m256i low, __m256i high) {
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), _mm256_packus_epi16(low, high));
}

SY_AVX2 inline __m256i words(int32_t v) {
    return _mm256_set1_epi16(static_cast<int16_t>(v));
}

// A pair of byte weights in every 16-bit lane: `first` for the low byte of
// each pair, `second` for the high byte.
SY_AVX2 inline __m256i pair(int32_t first, int32_t second) {
    return words(
        static_cast<int32_t>(static_cast<uint8_t>(first) | (static_cast<uint32_t>(static_cast<uint8_t>(second)) << 8)));
}

// 128 + T(128 - d) for d in -32640..32640, as in the lanes: with
// e = d - 128, T(128 - d) = -T(e) and T(e) = (e + (e < 0 ? 255 : 0)) >> 8.
// The bracket is d + 127 where d < 128 and d - 128 elsewhere: d plus the
// comparison mask (-1 or 0) with its low seven bits flipped. Pure blue and
// pure red give 256, which the pack stores as 255.
SY_AVX2 inline __m256i colour_difference(__m256i d) {
    const __m256i below = _mm256_cmpgt_epi16(words(128), d);
    const __m256i bracket = _mm256_add_epi16(d, _mm256_xor_si256(below, words(-128)));
    return _mm256_sub_epi16(words(128), _mm256_srai_epi16(bracket, 8));
}

// Y = (77 R + 150 G + 29 B + 128) >> 8 from the pairs (G, B) and (G, R):
// 150 = 99 + 51 splits G so that neither pair sum passes 255 * 128 = 32640,
// inside vpmaddubsw's signed 16-bit result; their sum, up to 65408, is
// formed unsigned. Cb and Cr take the weighted sums of the lanes,
// 43 R + 85 G - 128 B and 107 G + 21 B - 128 R, each again two pair sums
// within int16.
SY_AVX2 inline void rgb2yc_half(__m256i gb, __m256i gr, __m256i &y, __m256i &cb, __m256i &cr) {
    const __m256i luma =
        _mm256_add_epi16(_mm256_maddubs_epi16(gb, pair(99, 29)), _mm256_maddubs_epi16(gr, pair(51, 77)));
    y = _mm256_srli_epi16(_mm256_add_epi16(luma, words(128)), 8);
    cb = colour_difference(
        _mm256_add_epi16(_mm256_maddubs_epi16(gr, pair(85, 43)), _mm256_maddubs_epi16(gb, pair(0, -128))));
    cr = colour_difference(
        _mm256_add_epi16(_mm256_maddubs_epi16(gb, pair(107, 21)), _mm256_maddubs_epi16(gr, pair(0, -128))));
}

SY_AVX2 inline void rgb2yc_step(const uint8_t *r, const uint8_t *g, const uint8_t *b, uint8_t *y, uint8_t *cb,
                                uint8_t *cr) {
    const __m256i red = load(r), green = load(g), blue = load(b);
    __m256i y0, cb0, cr0, y1, cb1, cr1;
    rgb2yc_half(_mm256_unpacklo_epi8(green, blue), _mm256_unpacklo_epi8(green, red), y0, cb0, cr0);
    rgb2yc_half(_mm256_unpackhi_epi8(green, blue), _mm256_unpackhi_epi8(green, red), y1, cb1, cr1);
    store(y, y0, y1);
    store(cb, cb0, cb1);
    store(cr, cr0, cr1);
}

// The lanes' forms R = Y + d_r + floor((d_b + 102 d_r + 128) / 256),
// G = Y - d_r + floor((72 d_r - 88 d_b + 128) / 256) and
// B = Y + 2 d_b + floor((128 - 58 d_b - 2 d_r) / 256), with each floor taken
// from the raw bytes (Cb, Cr): the offsets of d_b and d_r and the 128 become
// one constant, together with 32768, which makes the sum non-negative
// (below 65536) so that a logical shift floors it, 128 too high. The 128 is
// taken back by the other part: (Y - 128) + d_r and (Y - 128) + 2 d_b from
// the signed bytes Y ^ 0x80, Cb ^ 0x80, Cr ^ 0x80 against unsigned weights,
// and Y - Cr = Y - d_r - 128 from the raw bytes.
SY_AVX2 inline void yc2rgb_half(__m256i cbcr, __m256i ycr, __m256i sy_sdr, __m256i sy_sdb, __m256i &r, __m256i &g,
                                __m256i &b) {
    // Cb + 102 Cr - 13056 + 32768, in 19712..45977.
    const __m256i red_floor =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(cbcr, pair(1, 102)), words(19712)), 8);
    // 72 Cr - 88 Cb + 2176 + 32768, in 12504..53304.
    const __m256i green_floor =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(cbcr, pair(-88, 72)), words(34944 - 65536)), 8);
    // 7808 - 58 Cb - 2 Cr + 32768, in 25276..40576.
    const __m256i blue_floor =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_maddubs_epi16(cbcr, pair(-58, -2)), words(40576 - 65536)), 8);
    r = _mm256_add_epi16(_mm256_maddubs_epi16(pair(1, 1), sy_sdr), red_floor);
    g = _mm256_add_epi16(_mm256_maddubs_epi16(ycr, pair(1, -1)), green_floor);
    b = _mm256_add_epi16(_mm256_maddubs_epi16(pair(1, 2), sy_sdb), blue_floor);
}

SY_AVX2 inline void yc2rgb_step(const uint8_t *y, const uint8_t *cb, const uint8_t *cr, uint8_t *r, uint8_t *g,
                                uint8_t *b) {
    const __m256i luma = load(y), blue = load(cb), red = load(cr);
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i sy = _mm256_xor_si256(luma, flip), sdb = _mm256_xor_si256(blue, flip),
                  sdr = _mm256_xor_si256(red, flip);
    __m256i r0, g0, b0, r1, g1, b1;
    yc2rgb_half(_mm256_unpacklo_epi8(blue, red), _mm256_unpacklo_epi8(luma, red), _mm256_unpacklo_epi8(sy, sdr),
                _mm256_unpacklo_epi8(sy, sdb), r0, g0, b0);
    yc2rgb_half(_mm256_unpackhi_epi8(blue, red), _mm256_unpackhi_epi8(luma, red), _mm256_unpackhi_epi8(sy, sdr),
                _mm256_unpackhi_epi8(sy, sdb), r1, g1, b1);
    store(r, r0, r1);
    store(g, g0, g1);
    store(b, b0, b1);
}

} // namespace

SY_AVX2 void rgb2yc_row_avx2(uint8_t *y, uint8_t *cb, uint8_t *cr, const uint8_t *r, const uint8_t *g, const uint8_t *b,
                             int32_t width) {
    int32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        rgb2yc_step(r + x, g + x, b + x, y + x, cb + x, cr + x);
    }
    if (x < width) {
        rgb2yc_row_lanes(y + x, cb + x, cr + x, r + x, g + x, b + x, width - x);
    }
}

SY_AVX2 void yc2rgb_row_avx2(uint8_t *r, uint8_t *g, uint8_t *b, const uint8_t *y, const uint8_t *cb, const uint8_t *cr,
                             int32_t width) {
    int32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        yc2rgb_step(y + x, cb + x, cr + x, r + x, g + x, b + x);
    }
    if (x < width) {
        yc2rgb_row_lanes(r + x, g + x, b + x, y + x, cb + x, cr + x, width - x);
    }
}

} // namespace sy::color

#endif
