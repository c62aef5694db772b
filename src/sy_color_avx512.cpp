// The image colour conversions in 512-bit AVX-512BW registers, 64 pixels a
// step, for x86-64 CPUs that have AVX-512BW (chosen at run time).
//
// The arithmetic and the byte pairing are those of the AVX2 rows
// (sy_color_avx2.cpp), which explains them; unpacking and packing again
// work within each 128-bit quarter, so the pack undoes the interleave. Only
// the colour difference differs: AVX-512 compares into a mask register.
// The end of a row is a masked step of its own, so that no byte beyond the
// row is read or written.
//
// As for AVX2, only the functions here carry the target attribute; the file
// is built with the library's baseline flags.
#include "sy_color_p.h"

#if defined(__x86_64__)

#include <immintrin.h>

#define SY_AVX512 __attribute__((target("avx512bw")))
// The steps are called twice (whole steps and the masked end), which GCC
// would otherwise keep as calls, reloading every constant each step.
#define SY_AVX512_INLINE __attribute__((target("avx512bw"), always_inline)) inline

namespace sy::color {

namespace {

constexpr int32_t kStep = 64;

SY_AVX512_INLINE __m512i load(const uint8_t *p, __mmask64 m) {
    return _mm512_maskz_loadu_epi8(m, p);
}

SY_AVX512_INLINE void store(uint8_t *p, __mmask64 m, __m512i low, __m512i high) {
    _mm512_mask_storeu_epi8(p, m, _mm512_packus_epi16(low, high));
}

SY_AVX512_INLINE __m512i words(int32_t v) {
    return _mm512_set1_epi16(static_cast<int16_t>(v));
}

SY_AVX512_INLINE __m512i pair(int32_t first, int32_t second) {
    return words(
        static_cast<int32_t>(static_cast<uint8_t>(first) | (static_cast<uint32_t>(static_cast<uint8_t>(second)) << 8)));
}

// 128 + T(128 - d) for d in -32640..32640: the bracket is d + 127 where
// d < 128 and d - 128 elsewhere, then shifted arithmetically.
SY_AVX512_INLINE __m512i colour_difference(__m512i d) {
    const __mmask32 below = _mm512_cmplt_epi16_mask(d, words(128));
    const __m512i bracket = _mm512_mask_add_epi16(_mm512_sub_epi16(d, words(128)), below, d, words(127));
    return _mm512_sub_epi16(words(128), _mm512_srai_epi16(bracket, 8));
}

SY_AVX512_INLINE void rgb2yc_half(__m512i gb, __m512i gr, __m512i &y, __m512i &cb, __m512i &cr) {
    const __m512i luma =
        _mm512_add_epi16(_mm512_maddubs_epi16(gb, pair(99, 29)), _mm512_maddubs_epi16(gr, pair(51, 77)));
    y = _mm512_srli_epi16(_mm512_add_epi16(luma, words(128)), 8);
    cb = colour_difference(
        _mm512_add_epi16(_mm512_maddubs_epi16(gr, pair(85, 43)), _mm512_maddubs_epi16(gb, pair(0, -128))));
    cr = colour_difference(
        _mm512_add_epi16(_mm512_maddubs_epi16(gb, pair(107, 21)), _mm512_maddubs_epi16(gr, pair(0, -128))));
}

SY_AVX512_INLINE void rgb2yc_step(const uint8_t *r, const uint8_t *g, const uint8_t *b, uint8_t *y, uint8_t *cb,
                                  uint8_t *cr, __mmask64 m) {
    const __m512i red = load(r, m), green = load(g, m), blue = load(b, m);
    __m512i y0, cb0, cr0, y1, cb1, cr1;
    rgb2yc_half(_mm512_unpacklo_epi8(green, blue), _mm512_unpacklo_epi8(green, red), y0, cb0, cr0);
    rgb2yc_half(_mm512_unpackhi_epi8(green, blue), _mm512_unpackhi_epi8(green, red), y1, cb1, cr1);
    store(y, m, y0, y1);
    store(cb, m, cb0, cb1);
    store(cr, m, cr0, cr1);
}

SY_AVX512_INLINE void yc2rgb_half(__m512i cbcr, __m512i ycr, __m512i sy_sdr, __m512i sy_sdb, __m512i &r, __m512i &g,
                                  __m512i &b) {
    const __m512i red_floor =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_maddubs_epi16(cbcr, pair(1, 102)), words(19712)), 8);
    const __m512i green_floor =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_maddubs_epi16(cbcr, pair(-88, 72)), words(34944 - 65536)), 8);
    const __m512i blue_floor =
        _mm512_srli_epi16(_mm512_add_epi16(_mm512_maddubs_epi16(cbcr, pair(-58, -2)), words(40576 - 65536)), 8);
    r = _mm512_add_epi16(_mm512_maddubs_epi16(pair(1, 1), sy_sdr), red_floor);
    g = _mm512_add_epi16(_mm512_maddubs_epi16(ycr, pair(1, -1)), green_floor);
    b = _mm512_add_epi16(_mm512_maddubs_epi16(pair(1, 2), sy_sdb), blue_floor);
}

SY_AVX512_INLINE void yc2rgb_step(const uint8_t *y, const uint8_t *cb, const uint8_t *cr, uint8_t *r, uint8_t *g,
                                  uint8_t *b, __mmask64 m) {
    const __m512i luma = load(y, m), blue = load(cb, m), red = load(cr, m);
    const __m512i flip = _mm512_set1_epi8(static_cast<char>(0x80));
    const __m512i sy = _mm512_xor_si512(luma, flip), sdb = _mm512_xor_si512(blue, flip),
                  sdr = _mm512_xor_si512(red, flip);
    __m512i r0, g0, b0, r1, g1, b1;
    yc2rgb_half(_mm512_unpacklo_epi8(blue, red), _mm512_unpacklo_epi8(luma, red), _mm512_unpacklo_epi8(sy, sdr),
                _mm512_unpacklo_epi8(sy, sdb), r0, g0, b0);
    yc2rgb_half(_mm512_unpackhi_epi8(blue, red), _mm512_unpackhi_epi8(luma, red), _mm512_unpackhi_epi8(sy, sdr),
                _mm512_unpackhi_epi8(sy, sdb), r1, g1, b1);
    store(r, m, r0, r1);
    store(g, m, g0, g1);
    store(b, m, b0, b1);
}

// The first n bytes of a step, n in 1..63.
SY_AVX512_INLINE __mmask64 first_bytes(int32_t n) {
    return (uint64_t{1} << n) - 1;
}

constexpr __mmask64 kAll = ~uint64_t{0};

} // namespace

SY_AVX512 void rgb2yc_row_avx512(uint8_t *y, uint8_t *cb, uint8_t *cr, const uint8_t *r, const uint8_t *g,
                                 const uint8_t *b, int32_t width) {
    int32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        rgb2yc_step(r + x, g + x, b + x, y + x, cb + x, cr + x, kAll);
    }
    if (x < width) {
        rgb2yc_step(r + x, g + x, b + x, y + x, cb + x, cr + x, first_bytes(width - x));
    }
}

SY_AVX512 void yc2rgb_row_avx512(uint8_t *r, uint8_t *g, uint8_t *b, const uint8_t *y, const uint8_t *cb,
                                 const uint8_t *cr, int32_t width) {
    int32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        yc2rgb_step(y + x, cb + x, cr + x, r + x, g + x, b + x, kAll);
    }
    if (x < width) {
        yc2rgb_step(y + x, cb + x, cr + x, r + x, g + x, b + x, first_bytes(width - x));
    }
}

} // namespace sy::color

#endif
