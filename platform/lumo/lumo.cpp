// liblumo stand-in: 8-connected line chains, plane copy and 256-entry table
// look-up on 8-bit planes.
#include "platform/lumo.h"

#include <cstring>

#include "lumo_cpu.h"
#include "lumo_p.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#define LUMO_EXPORT extern "C" __attribute__((visibility("default")))

namespace lumo_detail {
namespace {

// The code of a step (dx, dy), each -1, 0 or +1, indexed (dy + 1) * 3 + dx + 1.
// The centre, no step at all, is never asked for.
constexpr char kStepCode[9] = {'3', '2', '1', '4', '?', '0', '5', '6', '7'};

char step_code(int dx, int dy) noexcept {
    return kStepCode[(dy + 1) * 3 + dx + 1];
}

int sign(int64_t v) noexcept {
    return static_cast<int>(v > 0) - static_cast<int>(v < 0);
}

// How a vector kernel walks a plane: rows without padding between them are
// one long row, which keeps the vector loop going across row ends.
struct RowLayout {
    std::ptrdiff_t length;
    int32_t rows;
};

[[maybe_unused]] RowLayout row_layout(std::ptrdiff_t stride, int32_t width, int32_t height) noexcept {
    if (stride == width) {
        return {static_cast<std::ptrdiff_t>(width) * height, 1};
    }
    return {width, height};
}

// Portable: eight samples per step through one 64-bit word. Each byte lane
// is looked up in its own place, so the byte order of the machine does not
// matter.
void lut_scalar(uint8_t *plane, std::ptrdiff_t stride, int32_t width, int32_t height, const uint8_t *t) noexcept {
    for (int32_t y = 0; y < height; ++y) {
        uint8_t *p = plane + y * stride;
        int32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t v = 0;
            std::memcpy(&v, p + x, 8);
            uint64_t r = 0;
            for (int lane = 0; lane < 64; lane += 8) {
                r |= static_cast<uint64_t>(t[(v >> lane) & 0xff]) << lane;
            }
            std::memcpy(p + x, &r, 8);
        }
        for (; x < width; ++x) {
            p[x] = t[p[x]];
        }
    }
}

#if defined(__x86_64__)

// AVX2 has only a 16-entry byte shuffle (vpshufb), which gives 0 wherever
// the index has bit 7 set. The table is split into halves, h = 0..7 sixteen-
// entry rows each; a sample v of the low half (v < 128) with row h = v >> 4
// must pick row h. Adding 112 - 16k with unsigned saturation leaves bit 7
// clear exactly when h <= k, so the shuffle with index v + 112 - 16k hits
// for k = h..7 only. The rows are therefore stored as differences,
// D_7 = T_7 and D_k = T_k ^ T_(k+1), whose XOR over k = h..7 is T_h. The
// high half goes the same way after flipping bit 7 of the sample.
__attribute__((target("avx2"))) inline __m256i lut32(__m256i x, const __m256i *low, const __m256i *high,
                                                     const __m256i *offset) noexcept {
    const __m256i y = _mm256_xor_si256(x, _mm256_set1_epi8(static_cast<char>(0x80)));
    __m256i r = _mm256_xor_si256(_mm256_shuffle_epi8(low[7], x), _mm256_shuffle_epi8(high[7], y));
    for (int k = 0; k < 7; ++k) {
        r = _mm256_xor_si256(r, _mm256_shuffle_epi8(low[k], _mm256_adds_epu8(x, offset[k])));
        r = _mm256_xor_si256(r, _mm256_shuffle_epi8(high[k], _mm256_adds_epu8(y, offset[k])));
    }
    return r;
}

__attribute__((target("avx2"))) void lut_avx2(uint8_t *plane, std::ptrdiff_t stride, int32_t width, int32_t height,
                                              const uint8_t *t) noexcept {
    __m256i low[8], high[8], offset[7];
    for (int k = 0; k < 8; ++k) {
        low[k] =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(t + std::ptrdiff_t{16} * k)));
        high[k] = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + 128 + std::ptrdiff_t{16} * k)));
    }
    for (int k = 0; k < 7; ++k) {
        low[k] = _mm256_xor_si256(low[k], low[k + 1]);
        high[k] = _mm256_xor_si256(high[k], high[k + 1]);
        offset[k] = _mm256_set1_epi8(static_cast<char>(112 - 16 * k));
    }
    const auto [row, rows] = row_layout(stride, width, height);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t *p = plane + y * stride;
        std::ptrdiff_t x = 0;
        for (; x + 64 <= row; x += 64) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + x));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + x + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + x), lut32(a, low, high, offset));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + x + 32), lut32(b, low, high, offset));
        }
        for (; x + 32 <= row; x += 32) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + x));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(p + x), lut32(a, low, high, offset));
        }
        if (x < row) {
            // The tail goes through a buffer: in place, an overlapping last
            // vector would look up some samples twice.
            alignas(32) uint8_t tail[32] = {};
            const std::size_t n = static_cast<std::size_t>(row - x);
            std::memcpy(tail, p + x, n);
            _mm256_store_si256(reinterpret_cast<__m256i *>(tail),
                               lut32(_mm256_load_si256(reinterpret_cast<const __m256i *>(tail)), low, high, offset));
            std::memcpy(p + x, tail, n);
        }
    }
}

// AVX-512 VBMI permutes bytes across two 64-byte registers (vpermi2b),
// picking by the low seven bits of each index: one permute covers entries
// 0..127, another 128..255, and bit 7 of the sample chooses between them.
// The end of a row is a masked step, so nothing beyond it is touched.
__attribute__((target("avx512bw,avx512vbmi"))) inline __m512i lut64(__m512i x, const __m512i *t) noexcept {
    const __m512i low = _mm512_permutex2var_epi8(t[0], x, t[1]);
    const __m512i high = _mm512_permutex2var_epi8(t[2], x, t[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

__attribute__((target("avx512bw,avx512vbmi"))) void lut_avx512(uint8_t *plane, std::ptrdiff_t stride, int32_t width,
                                                               int32_t height, const uint8_t *t) noexcept {
    __m512i tab[4];
    for (int q = 0; q < 4; ++q) {
        tab[q] = _mm512_loadu_si512(t + std::ptrdiff_t{64} * q);
    }
    const auto [row, rows] = row_layout(stride, width, height);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t *p = plane + y * stride;
        std::ptrdiff_t x = 0;
        for (; x + 128 <= row; x += 128) {
            const __m512i a = _mm512_loadu_si512(p + x);
            const __m512i b = _mm512_loadu_si512(p + x + 64);
            _mm512_storeu_si512(p + x, lut64(a, tab));
            _mm512_storeu_si512(p + x + 64, lut64(b, tab));
        }
        for (; x < row; x += 64) {
            const std::ptrdiff_t n = row - x;
            const __mmask64 m = n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
            _mm512_mask_storeu_epi8(p + x, m, lut64(_mm512_maskz_loadu_epi8(m, p + x), tab));
        }
    }
}

#elif defined(__aarch64__)

// NEON looks up 64 entries at once (TBL with four registers); TBX leaves a
// lane alone when its index is out of range, so four look-ups with the
// sample minus 0, 64, 128 and 192 cover the table.
inline uint8x16_t lut16(uint8x16_t x, const uint8x16x4_t *tab) noexcept {
    uint8x16_t r = vqtbl4q_u8(tab[0], x);
    r = vqtbx4q_u8(r, tab[1], vsubq_u8(x, vdupq_n_u8(64)));
    r = vqtbx4q_u8(r, tab[2], vsubq_u8(x, vdupq_n_u8(128)));
    r = vqtbx4q_u8(r, tab[3], vsubq_u8(x, vdupq_n_u8(192)));
    return r;
}

void lut_neon(uint8_t *plane, std::ptrdiff_t stride, int32_t width, int32_t height, const uint8_t *t) noexcept {
    uint8x16x4_t tab[4];
    for (int q = 0; q < 4; ++q) {
        for (int i = 0; i < 4; ++i) {
            tab[q].val[i] = vld1q_u8(t + 64 * q + 16 * i);
        }
    }
    const auto [row, rows] = row_layout(stride, width, height);
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t *p = plane + y * stride;
        std::ptrdiff_t x = 0;
        for (; x + 32 <= row; x += 32) {
            const uint8x16_t a = vld1q_u8(p + x);
            const uint8x16_t b = vld1q_u8(p + x + 16);
            vst1q_u8(p + x, lut16(a, tab));
            vst1q_u8(p + x + 16, lut16(b, tab));
        }
        for (; x + 16 <= row; x += 16) {
            vst1q_u8(p + x, lut16(vld1q_u8(p + x), tab));
        }
        if (x < row) {
            uint8_t tail[16] = {};
            const std::size_t n = static_cast<std::size_t>(row - x);
            std::memcpy(tail, p + x, n);
            vst1q_u8(tail, lut16(vld1q_u8(tail), tab));
            std::memcpy(p + x, tail, n);
        }
    }
}

#endif

// Every kernel, the portable one first, in increasing order of path.
constexpr NamedKernel kLutKernels[] = {
    {"portable", Path::portable, lut_scalar},
#if defined(__x86_64__)
    {"avx2", Path::avx2, lut_avx2},
    {"avx512", Path::avx512, lut_avx512},
#elif defined(__aarch64__)
    {"neon", Path::neon, lut_neon},
#endif
};

LutKernel kernel_for(Path path) noexcept {
    LutKernel chosen = lut_scalar;
    for (const NamedKernel &k : kLutKernels) {
        if (path_from_name(k.name, path) == k.path) {
            chosen = k.kernel;
        }
    }
    return chosen;
}

LutKernel chosen_lut_kernel() noexcept {
    static const LutKernel kernel = kernel_for(chosen_path());
    return kernel;
}

} // namespace

int32_t lut_kernels(NamedKernel out[4]) noexcept {
    int32_t n = 0;
    for (const NamedKernel &k : kLutKernels) {
        if (path_from_name(k.name, machine_path()) == k.path) {
            out[n++] = k;
        }
    }
    return n;
}

LutKernel lut_kernel_in_use() noexcept {
    return chosen_lut_kernel();
}

} // namespace lumo_detail

// Bresenham's line: the major axis steps every time, the minor one whenever
// the accumulated error passes half a pixel (exactly half stays put). The
// error lives in 64 bits, so any two 32-bit end points are safe.
LUMO_EXPORT int32_t lumo_rasterize_8conn(char *chain, int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept {
    if (chain == nullptr) {
        return -1;
    }
    const int64_t dx = static_cast<int64_t>(x1) - x0;
    const int64_t dy = static_cast<int64_t>(y1) - y0;
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const int64_t steps = adx > ady ? adx : ady;
    if (steps > INT32_MAX) {
        return -1; // the count would not fit the result
    }
    const int sx = lumo_detail::sign(dx);
    const int sy = lumo_detail::sign(dy);
    const int64_t minor = adx >= ady ? ady : adx;
    const char straight = adx >= ady ? lumo_detail::step_code(sx, 0) : lumo_detail::step_code(0, sy);
    const char diagonal = steps > 0 && minor > 0 ? lumo_detail::step_code(sx, sy) : straight;
    int64_t error = 0;
    for (int64_t i = 0; i < steps; ++i) {
        error += 2 * minor;
        if (error > steps) {
            error -= 2 * steps;
            chain[i] = diagonal;
        } else {
            chain[i] = straight;
        }
    }
    return static_cast<int32_t>(steps);
}

LUMO_EXPORT int32_t lumo_pixop_copy_u8(uint8_t *dst, int32_t dst_stride, const uint8_t *src, int32_t src_stride,
                                       int32_t width, int32_t height) noexcept {
    if (dst == nullptr || src == nullptr || width <= 0 || height <= 0 || dst_stride < width || src_stride < width) {
        return -1;
    }
    if (dst_stride == width && src_stride == width) {
        std::memmove(dst, src, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        return 0;
    }
    for (int32_t y = 0; y < height; ++y) {
        std::memmove(dst + static_cast<std::ptrdiff_t>(y) * dst_stride,
                     src + static_cast<std::ptrdiff_t>(y) * src_stride, static_cast<std::size_t>(width));
    }
    return 0;
}

LUMO_EXPORT int32_t lumo_pixop_lut_u8(uint8_t *plane, int32_t stride, int32_t width, int32_t height,
                                      const uint8_t table[256]) noexcept {
    if (plane == nullptr || table == nullptr || width <= 0 || height <= 0 || stride < width) {
        return -1;
    }
    lumo_detail::chosen_lut_kernel()(plane, stride, width, height, table);
    return 0;
}
