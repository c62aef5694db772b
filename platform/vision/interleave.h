// Interleaving three planes into the pixel order of a netpbm file: the image
// library's writer spends most of its own time here.
#pragma once

#include <cstdint>

namespace vision {

// out[3 i + c] = plane c[i] for i in 0..count-1. out holds 3 * count bytes
// and overlaps none of the planes. The same bytes on every path.
void interleave3(const uint8_t *p0, const uint8_t *p1, const uint8_t *p2, uint8_t *out, int32_t count) noexcept;

// The path that interleave3 takes on this machine: "avx512vbmi", "avx2",
// "ssse3", "neon" or "portable". For benchmarks and tests, which say what they measured.
const char *interleave3_path() noexcept;

// One path by name, for tests that compare every path this machine can run
// with the portable one; null when the machine cannot run it.
using Interleave3Fn = void (*)(const uint8_t *, const uint8_t *, const uint8_t *, uint8_t *, int32_t) noexcept;
Interleave3Fn interleave3_by_name(const char *name) noexcept;

} // namespace vision
