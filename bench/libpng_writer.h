// The frame writer that sy-render used before the core framed its own PNG:
// libpng with zlib at level 1, Huffman coding only, every row SUB-filtered.
// Kept in the benchmarks as the figure the new writer is measured beside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sybench {

// The PNG of height rows of width RGB (channels 3) or grey (1) pixels, row
// r at pixels + r * stride; empty when libpng fails.
std::vector<uint8_t> libpng_encode(const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
                                   int32_t channels);

} // namespace sybench
