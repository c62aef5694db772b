#include "formats/huffman_deflate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <zlib.h>

namespace syr {
namespace {

constexpr int literal_symbols = 257; // the 256 bytes and the end of block
constexpr int end_of_block = 256;
// DEFLATE allows 15 bits; one fewer lets four codes share a flush, for a
// few hundredths of a percent of the size where a code would be longer.
constexpr int literal_limit = 14;
constexpr int length_code_symbols = 19;
constexpr int length_code_limit = 7;
constexpr size_t stored_block = 65535;
// The order in which a dynamic block's header lists the code length code.
constexpr std::array<uint8_t, length_code_symbols> length_code_order = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                        11, 4,  12, 3, 13, 2, 14, 1, 15};

// Bits in the order DEFLATE sends them, least significant first. put()
// takes at most 56 bits between flushes; flush() stores 8 bytes at once,
// so the output needs 8 bytes of room past its end.
class BitWriter {
public:
    explicit BitWriter(uint8_t *out) : out_(out) {}
    void put(uint32_t value, unsigned n) {
        bits_ |= static_cast<uint64_t>(value) << count_;
        count_ += n;
    }
    void flush() {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out_, &bits_, 8);
        } else {
            uint64_t v = bits_;
            for (int i = 0; i < 8; ++i) {
                out_[i] = static_cast<uint8_t>(v);
                v >>= 8;
            }
        }
        out_ += count_ >> 3;
        bits_ >>= count_ & ~7U;
        count_ &= 7;
    }
    // Flushes and pads the last byte with zeros; gives the end.
    uint8_t *finish() {
        flush();
        return out_ + (count_ > 0 ? 1 : 0);
    }

private:
    uint8_t *out_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
};

uint32_t reversed(uint32_t code, unsigned n) {
    uint32_t r = 0;
    for (unsigned i = 0; i < n; ++i) {
        r = (r << 1) | ((code >> i) & 1U);
    }
    return r;
}

// Canonical codes of the lengths (RFC 1951, 3.2.2), bit-reversed for the
// writer, each as code | length << 16.
void canonical_codes(const uint8_t *lengths, int n, uint32_t *codes) {
    std::array<uint32_t, 16> count{};
    for (int s = 0; s < n; ++s) {
        ++count[lengths[s]];
    }
    count[0] = 0;
    std::array<uint32_t, 16> next{};
    uint32_t code = 0;
    for (size_t bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int s = 0; s < n; ++s) {
        const unsigned len = lengths[s];
        codes[s] = len == 0 ? 0 : reversed(next[len]++, len) | (len << 16);
    }
}

void put_be32(uint8_t *out, uint32_t v) {
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

// CMF 0x78 (deflate, 32 KB window), FLG 0x01: no dictionary, the fastest
// level, and the check that makes the pair a multiple of 31.
uint8_t *zlib_header(uint8_t *out) {
    out[0] = 0x78;
    out[1] = 0x01;
    return out + 2;
}

uint32_t adler(const uint8_t *data, size_t size) {
    return static_cast<uint32_t>(adler32_z(adler32_z(0, nullptr, 0), data, size));
}

size_t stored_blocks(size_t size) {
    return std::max<size_t>(1, (size + stored_block - 1) / stored_block);
}

size_t stored_size(size_t size) {
    return 2 + size + (5 * stored_blocks(size)) + 4;
}

// One token of the code lengths' sequence: a length code symbol and its
// extra bits (zero runs as 17 or 18).
struct LengthToken {
    uint8_t symbol;
    uint8_t extra;
};

// The literal code's lengths, then the distance code's two (no distance is
// ever sent, but a block needs a code), as length code tokens.
int length_tokens(const uint8_t *literal_lengths, std::array<LengthToken, literal_symbols + 2> &tokens) {
    std::array<uint8_t, literal_symbols + 2> all{};
    std::copy(literal_lengths, literal_lengths + literal_symbols, all.begin());
    all[literal_symbols] = 1;
    all[literal_symbols + 1] = 1;
    int n = 0;
    for (size_t i = 0; i < all.size();) {
        size_t run = 1;
        while (all[i] == 0 && i + run < all.size() && all[i + run] == 0 && run < 138) {
            ++run;
        }
        if (all[i] == 0 && run >= 11) {
            tokens[static_cast<size_t>(n++)] = {18, static_cast<uint8_t>(run - 11)};
        } else if (all[i] == 0 && run >= 3) {
            tokens[static_cast<size_t>(n++)] = {17, static_cast<uint8_t>(run - 3)};
        } else {
            run = 1;
            tokens[static_cast<size_t>(n++)] = {all[i], 0};
        }
        i += run;
    }
    return n;
}

// The codes of the bytes two at a time: one look-up of each byte pair's two
// codes side by side. A flush leaves at most 7 bits, and no code is longer
// than 14 (literal_limit), so two pairs fit before the next flush. Gives
// how many bytes it coded (all but the last few).
size_t encode_pairs(const uint8_t *data, size_t size, const uint32_t *codes, BitWriter &w) {
    static_assert((4 * literal_limit) + 7 <= 64);
    std::unique_ptr<uint32_t[]> pair_code(new (std::nothrow) uint32_t[65536]);
    std::unique_ptr<uint8_t[]> pair_length(new (std::nothrow) uint8_t[65536]);
    if (!pair_code || !pair_length) {
        return 0; // the caller codes every byte on its own
    }
    for (size_t b = 0; b < 256; ++b) {
        const uint32_t second = codes[b];
        for (size_t a = 0; a < 256; ++a) {
            const uint32_t first = codes[a];
            const size_t index = a | (b << 8);
            pair_code[index] = (first & 0xffff) | ((second & 0xffff) << (first >> 16));
            pair_length[index] = static_cast<uint8_t>((first >> 16) + (second >> 16));
        }
    }
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        const size_t p = data[i] | (static_cast<size_t>(data[i + 1]) << 8);
        const size_t q = data[i + 2] | (static_cast<size_t>(data[i + 3]) << 8);
        w.put(pair_code[p], pair_length[p]);
        w.put(pair_code[q], pair_length[q]);
        w.flush();
    }
    return i;
}

unsigned extra_bits(uint8_t symbol) {
    return symbol == 18 ? 7 : symbol == 17 ? 3 : 0;
}

} // namespace

void huffman_lengths(const uint32_t *freq, int n, int limit, uint8_t *lengths) {
    constexpr int most = 288;
    struct Leaf {
        uint32_t freq;
        int symbol;
    };
    std::array<Leaf, most> leaves{};
    int m = 0;
    for (int s = 0; s < n; ++s) {
        lengths[s] = 0;
        if (freq[s] > 0) {
            leaves[static_cast<size_t>(m++)] = {freq[s], s};
        }
    }
    for (int s = 0; m < 2 && s < n; ++s) {
        if (freq[s] == 0) {
            leaves[static_cast<size_t>(m++)] = {0, s};
        }
    }
    std::sort(leaves.begin(), leaves.begin() + m,
              [](const Leaf &a, const Leaf &b) { return a.freq != b.freq ? a.freq < b.freq : a.symbol < b.symbol; });
    // Two queues: the sorted leaves, and the inner nodes in the order made
    // (their weights never fall); a tie takes the leaf.
    std::array<uint64_t, size_t{2} * most> weight{};
    std::array<int, size_t{2} * most> parent{};
    for (int i = 0; i < m; ++i) {
        weight[static_cast<size_t>(i)] = leaves[static_cast<size_t>(i)].freq;
    }
    int leaf = 0;
    int inner = m;
    int next = m;
    auto take = [&] {
        const bool from_leaf =
            leaf < m && (inner == next || weight[static_cast<size_t>(leaf)] <= weight[static_cast<size_t>(inner)]);
        return from_leaf ? leaf++ : inner++;
    };
    while (next < (2 * m) - 1) {
        const int a = take();
        const int b = take();
        weight[static_cast<size_t>(next)] = weight[static_cast<size_t>(a)] + weight[static_cast<size_t>(b)];
        parent[static_cast<size_t>(a)] = next;
        parent[static_cast<size_t>(b)] = next;
        ++next;
    }
    // A parent comes after its children: depths from the root down.
    std::array<int, size_t{2} * most> depth{};
    std::array<uint32_t, size_t{2} * most> count{};
    for (int i = (2 * m) - 3; i >= 0; --i) {
        depth[static_cast<size_t>(i)] = depth[static_cast<size_t>(parent[static_cast<size_t>(i)])] + 1;
        if (i < m) {
            ++count[static_cast<size_t>(depth[static_cast<size_t>(i)])];
        }
    }
    // Leaves deeper than the limit move up to it; the code is then
    // over-full, and each step takes one leaf off the deepest level and
    // splits the deepest leaf above it into two, one unit of the Kraft sum.
    for (int len = limit + 1; len < 2 * most; ++len) {
        count[static_cast<size_t>(limit)] += count[static_cast<size_t>(len)];
        count[static_cast<size_t>(len)] = 0;
    }
    uint64_t total = 0;
    for (int len = 1; len <= limit; ++len) {
        total += static_cast<uint64_t>(count[static_cast<size_t>(len)]) << (limit - len);
    }
    while (total > (uint64_t{1} << limit)) {
        --count[static_cast<size_t>(limit)];
        for (int len = limit - 1; len > 0; --len) {
            if (count[static_cast<size_t>(len)] > 0) {
                --count[static_cast<size_t>(len)];
                count[static_cast<size_t>(len) + 1] += 2;
                break;
            }
        }
        --total;
    }
    // The rarest symbols take the longest codes.
    int i = 0;
    for (int len = limit; len > 0; --len) {
        for (uint32_t k = 0; k < count[static_cast<size_t>(len)]; ++k) {
            lengths[leaves[static_cast<size_t>(i++)].symbol] = static_cast<uint8_t>(len);
        }
    }
}

size_t zlib_bound(size_t size) {
    return stored_size(size) + 8;
}

size_t zlib_stored(const uint8_t *data, size_t size, uint8_t *out) {
    uint8_t *at = zlib_header(out);
    const size_t blocks = stored_blocks(size);
    for (size_t b = 0; b < blocks; ++b) {
        const size_t len = std::min(stored_block, size - (b * stored_block));
        at[0] = b + 1 == blocks ? 1 : 0; // BFINAL, BTYPE 00, padded to the byte
        at[1] = static_cast<uint8_t>(len);
        at[2] = static_cast<uint8_t>(len >> 8);
        at[3] = static_cast<uint8_t>(~len);
        at[4] = static_cast<uint8_t>(~len >> 8);
        std::copy(data + (b * stored_block), data + (b * stored_block) + len, at + 5);
        at += 5 + len;
    }
    put_be32(at, adler(data, size));
    return static_cast<size_t>(at + 4 - out);
}

size_t zlib_huffman(const uint8_t *data, size_t size, uint8_t *out) {
    // A byte's count must fit 32 bits: a larger buffer is stored.
    if (size >= 0xffffffffULL) {
        return zlib_stored(data, size, out);
    }
    // Four histograms side by side, so that runs of one byte do not wait on
    // each other's counts.
    std::array<std::array<uint32_t, 256>, 4> parts{};
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        ++parts[0][data[i]];
        ++parts[1][data[i + 1]];
        ++parts[2][data[i + 2]];
        ++parts[3][data[i + 3]];
    }
    for (; i < size; ++i) {
        ++parts[0][data[i]];
    }
    std::array<uint32_t, literal_symbols> freq{};
    for (size_t s = 0; s < 256; ++s) {
        freq[s] = parts[0][s] + parts[1][s] + parts[2][s] + parts[3][s];
    }
    freq[end_of_block] = 1;
    std::array<uint8_t, literal_symbols> lengths{};
    huffman_lengths(freq.data(), literal_symbols, literal_limit, lengths.data());
    std::array<uint32_t, literal_symbols> codes{};
    canonical_codes(lengths.data(), literal_symbols, codes.data());

    std::array<LengthToken, literal_symbols + 2> tokens{};
    const int token_count = length_tokens(lengths.data(), tokens);
    std::array<uint32_t, length_code_symbols> length_freq{};
    for (int t = 0; t < token_count; ++t) {
        ++length_freq[tokens[static_cast<size_t>(t)].symbol];
    }
    std::array<uint8_t, length_code_symbols> length_lengths{};
    huffman_lengths(length_freq.data(), length_code_symbols, length_code_limit, length_lengths.data());
    std::array<uint32_t, length_code_symbols> length_codes{};
    canonical_codes(length_lengths.data(), length_code_symbols, length_codes.data());
    int listed = length_code_symbols;
    while (listed > 4 && length_lengths[length_code_order[static_cast<size_t>(listed) - 1]] == 0) {
        --listed;
    }

    uint64_t bits = 3 + 5 + 5 + 4 + (3 * static_cast<uint64_t>(listed));
    for (int t = 0; t < token_count; ++t) {
        const uint8_t symbol = tokens[static_cast<size_t>(t)].symbol;
        bits += length_lengths[symbol] + extra_bits(symbol);
    }
    for (size_t s = 0; s < literal_symbols; ++s) {
        bits += static_cast<uint64_t>(freq[s]) * lengths[s];
    }
    if (2 + ((bits + 7) / 8) + 4 >= stored_size(size)) {
        return zlib_stored(data, size, out);
    }

    BitWriter w(zlib_header(out));
    w.put(1, 1); // BFINAL
    w.put(2, 2); // BTYPE 10: dynamic Huffman codes
    w.put(literal_symbols - 257, 5);
    w.put(2 - 1, 5);
    w.put(static_cast<uint32_t>(listed - 4), 4);
    w.flush();
    for (int k = 0; k < listed; ++k) {
        w.put(length_lengths[length_code_order[static_cast<size_t>(k)]], 3);
        w.flush();
    }
    for (int t = 0; t < token_count; ++t) {
        const LengthToken token = tokens[static_cast<size_t>(t)];
        const uint32_t code = length_codes[token.symbol];
        w.put(code & 0xffff, code >> 16);
        w.put(token.extra, extra_bits(token.symbol));
        w.flush();
    }
    // The bytes that no pair took, one flush each.
    for (i = encode_pairs(data, size, codes.data(), w); i < size; ++i) {
        const uint32_t a = codes[data[i]];
        w.put(a & 0xffff, a >> 16);
        w.flush();
    }
    w.put(codes[end_of_block] & 0xffff, codes[end_of_block] >> 16);
    uint8_t *at = w.finish();
    put_be32(at, adler(data, size));
    return static_cast<size_t>(at + 4 - out);
}

} // namespace syr
