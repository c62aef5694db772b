// zlib streams (RFC 1950 around RFC 1951) of the PNG writer's filtered rows,
// coded by the core itself: Huffman coding alone, or stored. On the noisy
// frames string matching finds next to nothing, so a whole-buffer histogram,
// one code and a 64-bit bit writer give zlib's Huffman-only sizes at several
// times its speed; every step is integer arithmetic on the bytes alone, so a
// stream is the same on every machine. Internal to the core.
#pragma once

#include <cstddef>
#include <cstdint>

namespace syr {

// The most bytes that zlib_huffman() or zlib_stored() write for size bytes.
size_t zlib_bound(size_t size);

// Writes to out (zlib_bound(size) bytes) a zlib stream of data in one
// Huffman-coded block, or in stored blocks where those are no longer, and
// gives its length.
size_t zlib_huffman(const uint8_t *data, size_t size, uint8_t *out);

// The same stream in stored blocks only: no compression at all.
size_t zlib_stored(const uint8_t *data, size_t size, uint8_t *out);

// Code lengths of at most limit bits for the n symbols of freq, optimal
// among such codes up to the length-limiting step, always a complete code
// of at least two symbols (a lone symbol gets a partner of length 1, as
// decoders that reject incomplete codes need). Ties break by symbol, so the
// lengths depend on the counts alone.
void huffman_lengths(const uint32_t *freq, int n, int limit, uint8_t *lengths);

} // namespace syr
