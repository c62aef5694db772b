// Three planes into RGB (or Y/Cb/Cr) triples, 16, 32 or 64 pixels at a time
// where the machine has a byte shuffle: AVX-512 VBMI's vpermt2b, AVX2's
// vpshufb or SSSE3's pshufb on x86-64, chosen at run time, as the baseline
// there is SSE2; NEON's vst3q, which is this very store, on aarch64. The
// tail, and machines without any of them, take the portable loop.
#include "interleave.h"

#include <cstddef>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace vision {
namespace {

void interleave3_portable(const uint8_t *p0, const uint8_t *p1, const uint8_t *p2, uint8_t *out,
                          int32_t count) noexcept {
    for (int32_t i = 0; i < count; ++i) {
        out[0] = p0[i];
        out[1] = p1[i];
        out[2] = p2[i];
        out += 3;
    }
}

#if defined(__x86_64__)

// The shuffle that moves plane `channel`'s samples into output block
// `block` (bytes 16 block .. 16 block + 15 of 48): byte k of the output is
// sample k / 3 of plane k % 3; every other byte is cleared (index 0x80).
struct ShuffleMasks {
    alignas(16) uint8_t mask[3][3][16]; // [block][channel][byte]
    constexpr ShuffleMasks() : mask() {
        for (int block = 0; block < 3; ++block) {
            for (int channel = 0; channel < 3; ++channel) {
                for (int i = 0; i < 16; ++i) {
                    const int k = 16 * block + i;
                    mask[block][channel][i] = k % 3 == channel ? static_cast<uint8_t>(k / 3) : 0x80;
                }
            }
        }
    }
};
constexpr ShuffleMasks kMasks;

__attribute__((target("ssse3"))) void interleave3_ssse3(const uint8_t *p0, const uint8_t *p1, const uint8_t *p2,
                                                        uint8_t *out, int32_t count) noexcept {
    __m128i m[3][3];
    for (int block = 0; block < 3; ++block) {
        for (int channel = 0; channel < 3; ++channel) {
            m[block][channel] = _mm_load_si128(reinterpret_cast<const __m128i *>(kMasks.mask[block][channel]));
        }
    }
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p0 + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p1 + i));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p2 + i));
        uint8_t *o = out + static_cast<std::ptrdiff_t>(3) * i;
        for (int block = 0; block < 3; ++block) {
            const __m128i v =
                _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m[block][0]), _mm_shuffle_epi8(b, m[block][1])),
                             _mm_shuffle_epi8(c, m[block][2]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + static_cast<std::ptrdiff_t>(16) * block), v);
        }
    }
    interleave3_portable(p0 + i, p1 + i, p2 + i, out + static_cast<std::ptrdiff_t>(3) * i, count - i);
}

// 32 pixels at a time: each 128-bit lane shuffles its 16 pixels as the SSSE3
// path does, giving blocks 0, 1, 2 of the lower and of the upper 16 pixels;
// the lane permutes put the six blocks into their order.
__attribute__((target("avx2"))) void interleave3_avx2(const uint8_t *p0, const uint8_t *p1, const uint8_t *p2,
                                                      uint8_t *out, int32_t count) noexcept {
    __m256i m[3][3];
    for (int block = 0; block < 3; ++block) {
        for (int channel = 0; channel < 3; ++channel) {
            m[block][channel] = _mm256_broadcastsi128_si256(
                _mm_load_si128(reinterpret_cast<const __m128i *>(kMasks.mask[block][channel])));
        }
    }
    int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p0 + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p1 + i));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p2 + i));
        __m256i v[3];
        for (int block = 0; block < 3; ++block) {
            v[block] = _mm256_or_si256(
                _mm256_or_si256(_mm256_shuffle_epi8(a, m[block][0]), _mm256_shuffle_epi8(b, m[block][1])),
                _mm256_shuffle_epi8(c, m[block][2]));
        }
        auto *o = reinterpret_cast<__m256i *>(out + static_cast<std::ptrdiff_t>(3) * i);
        _mm256_storeu_si256(o, _mm256_permute2x128_si256(v[0], v[1], 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(v[2], v[0], 0x30));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(v[1], v[2], 0x31));
    }
    interleave3_ssse3(p0 + i, p1 + i, p2 + i, out + static_cast<std::ptrdiff_t>(3) * i, count - i);
}

// 64 pixels at a time with AVX-512 VBMI's byte permutes: each of the three
// 64-byte output blocks is one two-source permute of planes 0 and 1 and one
// masked permute of plane 2 over it, six permutes where AVX2 takes 24 steps
// for half as many pixels. Byte j of block k is sample (64 k + j) / 3 of
// plane (64 k + j) % 3: the index is the sample, plus 64 to pick plane 1 in
// the two-source permute, and the mask marks plane 2's bytes.
struct PermuteIndices {
    alignas(64) uint8_t index[3][64];
    uint64_t plane2[3];
    constexpr PermuteIndices() : index(), plane2() {
        for (int block = 0; block < 3; ++block) {
            for (int j = 0; j < 64; ++j) {
                const int g = 64 * block + j;
                index[block][j] = static_cast<uint8_t>(g / 3 + (g % 3 == 1 ? 64 : 0));
                if (g % 3 == 2) {
                    plane2[block] |= uint64_t{1} << j;
                }
            }
        }
    }
};
constexpr PermuteIndices kPermute;

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void
interleave3_avx512vbmi(const uint8_t *p0, const uint8_t *p1, const uint8_t *p2, uint8_t *out, int32_t count) noexcept {
    __m512i index[3];
    for (int block = 0; block < 3; ++block) {
        index[block] = _mm512_load_si512(kPermute.index[block]);
    }
    int32_t i = 0;
    for (; i + 64 <= count; i += 64) {
        const __m512i a = _mm512_loadu_si512(p0 + i);
        const __m512i b = _mm512_loadu_si512(p1 + i);
        const __m512i c = _mm512_loadu_si512(p2 + i);
        uint8_t *o = out + static_cast<std::ptrdiff_t>(3) * i;
        for (int block = 0; block < 3; ++block) {
            const __m512i ab = _mm512_permutex2var_epi8(a, index[block], b);
            const __m512i v = _mm512_mask_permutexvar_epi8(ab, kPermute.plane2[block], index[block], c);
            _mm512_storeu_si512(o + static_cast<std::ptrdiff_t>(64) * block, v);
        }
    }
    interleave3_avx2(p0 + i, p1 + i, p2 + i, out + static_cast<std::ptrdiff_t>(3) * i, count - i);
}

#elif defined(__aarch64__)

void interleave3_neon(const uint8_t *p0, const uint8_t *p1, const uint8_t *p2, uint8_t *out, int32_t count) noexcept {
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint8x16x3_t v;
        v.val[0] = vld1q_u8(p0 + i);
        v.val[1] = vld1q_u8(p1 + i);
        v.val[2] = vld1q_u8(p2 + i);
        vst3q_u8(out + static_cast<std::ptrdiff_t>(3) * i, v);
    }
    interleave3_portable(p0 + i, p1 + i, p2 + i, out + static_cast<std::ptrdiff_t>(3) * i, count - i);
}

#endif

struct Path {
    const char *name;
    Interleave3Fn fn;
};

Path best_path() noexcept {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")) {
        return {"avx512vbmi", interleave3_avx512vbmi};
    }
    if (__builtin_cpu_supports("avx2")) {
        return {"avx2", interleave3_avx2};
    }
    if (__builtin_cpu_supports("ssse3")) {
        return {"ssse3", interleave3_ssse3};
    }
#elif defined(__aarch64__)
    return {"neon", interleave3_neon};
#endif
    return {"portable", interleave3_portable};
}

// Chosen once, on first use.
const Path &chosen() noexcept {
    static const Path path = best_path();
    return path;
}

} // namespace

void interleave3(const uint8_t *p0, const uint8_t *p1, const uint8_t *p2, uint8_t *out, int32_t count) noexcept {
    chosen().fn(p0, p1, p2, out, count);
}

const char *interleave3_path() noexcept {
    return chosen().name;
}

Interleave3Fn interleave3_by_name(const char *name) noexcept {
    if (std::strcmp(name, "portable") == 0) {
        return interleave3_portable;
    }
#if defined(__x86_64__)
    if (std::strcmp(name, "ssse3") == 0 && __builtin_cpu_supports("ssse3")) {
        return interleave3_ssse3;
    }
    if (std::strcmp(name, "avx2") == 0 && __builtin_cpu_supports("avx2")) {
        return interleave3_avx2;
    }
    if (std::strcmp(name, "avx512vbmi") == 0 && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512bw")) {
        return interleave3_avx512vbmi;
    }
#elif defined(__aarch64__)
    if (std::strcmp(name, "neon") == 0) {
        return interleave3_neon;
    }
#endif
    return nullptr;
}

} // namespace vision
