// The core's deflate against zlib's and libdeflate's decoders, and its PNG
// files against libpng's reader: the same bytes back, for data that bends
// the Huffman code (one symbol, every symbol, a skew past the length
// limit) and images at their smallest and widest. Pillow, OpenCV and
// ffmpeg read sy-render's files in python/tests/test_png_readers.py.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libdeflate.h>
#include <png.h>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "formats/huffman_deflate.h"
#include "formats/png_encode.h"
#include "generator/frames/sequence.h"
#include "generator/scene/scenario.h"
#include "recorded.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The output buffer is sized once by zlib_bound() for both forms, since neither writer is told its
// capacity; the returned count then cuts it to the bytes really written.
Bytes deflated(const Bytes &data, bool stored) {
    Bytes out(syr::zlib_bound(data.size()));
    const size_t n = stored ? syr::zlib_stored(data.data(), data.size(), out.data())
                            : syr::zlib_huffman(data.data(), data.size(), out.data());
    out.resize(n);
    return out;
}

// The buffer has one byte to spare: a stream that decodes one byte too long comes back longer than
// the original, and one that runs further fails with Z_BUF_ERROR. It also keeps the buffer from
// being empty when the data are.
Bytes zlib_inflated(const Bytes &stream, size_t size) {
    Bytes back(size + 1);
    uLongf length = back.size();
    EXPECT_EQ(uncompress(back.data(), &length, stream.data(), stream.size()), Z_OK);
    back.resize(length);
    return back;
}

// The same spare byte as above. Passing &length matters too: with a null pointer there libdeflate
// demands that the output fill the buffer exactly, and the extra byte would make every good stream
// fail as short output.
Bytes libdeflate_inflated(const Bytes &stream, size_t size) {
    Bytes back(size + 1);
    size_t length = 0;
    libdeflate_decompressor *d = libdeflate_alloc_decompressor();
    EXPECT_EQ(libdeflate_zlib_decompress(d, stream.data(), stream.size(), back.data(), back.size(), &length),
              LIBDEFLATE_SUCCESS);
    libdeflate_free_decompressor(d);
    back.resize(length);
    return back;
}

// The samples of frame 1 of the built-in scenario, Y/Cb/Cr converted by the
// library and interleaved: the noisy data the writer is made for.
Bytes rendered_rgb(int32_t width, int32_t height) {
    // Restarts the process-wide random() stream, so that what is drawn from it does not depend on
    // the tests that ran earlier. The recorded hashes below need the same pixels on each call.
    srandom(1);
    syr::Sequence sequence(syr::builtin_scenario(width, height, 10));
    sequence.turn_at_borders();
    const sy::image rgb = sequence.render().yc2rgb();
    Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    for (int32_t p = 0; p < 3; ++p) {
        int32_t stride = 0;
        const uint8_t *plane = rgb.read_pixels_c(p, stride);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                // The target rows are packed while the plane's rows lie stride bytes apart. With a
                // width of 160, plane 1 at x = 2, y = 1 goes to ((160 + 2) * 3) + 1 = 487.
                pixels[(((static_cast<size_t>(y) * width) + x) * 3) + p] = plane[(y * stride) + x];
            }
        }
    }
    return pixels;
}

// Symbol s repeated as often as the s-th Fibonacci number: the optimal
// code is 25 bits deep, past the 15 that DEFLATE allows.
Bytes fibonacci_skew() {
    Bytes data;
    size_t a = 1;
    size_t b = 1;
    // The counts run 1, 1, 2, 3, 5 and so on up to 121393 for symbol 25, 317810 bytes in all. Each
    // count is about the sum of all those before it, which makes the tree a chain with one more
    // level for each symbol.
    for (uint8_t s = 0; s < 26; ++s) {
        data.insert(data.end(), a, s);
        const size_t next = a + b;
        a = b;
        b = next;
    }
    return data;
}

TEST(HuffmanDeflate, DecodersGiveBackEveryByte) {
    std::mt19937 random(7);
    Bytes uniform(300000);
    for (uint8_t &b : uniform) {
        b = static_cast<uint8_t>(random());
    }
    Bytes two(5000);
    for (size_t i = 0; i < two.size(); ++i) {
        two[i] = i % 7 == 0 ? 'b' : 'a';
    }
    // A stored block of DEFLATE holds at most 65535 bytes, so 65535 * 2 + 1 bytes need a third
    // block for the last one. The empty input must still give a complete zlib stream.
    const struct {
        const char *name;
        Bytes data;
    } cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"all equal", Bytes(100000, 0)},
        {"two symbols", two},
        {"uniform random", uniform},
        {"skew past the length limit", fibonacci_skew()},
        {"stored blocks' boundary", Bytes(65535 * 2 + 1, 9)},
        {"rendered frame", rendered_rgb(160, 120)},
    };
    for (const auto &c : cases) {
        for (const bool stored : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stored ? ", stored" : ", Huffman"));
            const Bytes stream = deflated(c.data, stored);
            EXPECT_EQ(zlib_inflated(stream, c.data.size()), c.data);
            EXPECT_EQ(libdeflate_inflated(stream, c.data.size()), c.data);
        }
    }
}

TEST(HuffmanDeflate, CodesWhereItPaysAndStoresWhereItDoesNot) {
    const Bytes flat(100000, 0);
    // One bit for each of 100000 zeros makes 12500 bytes; the limit of 14285 leaves 1785 for the
    // code tables and the framing.
    EXPECT_LT(deflated(flat, false).size(), flat.size() / 7); // a bit a byte at least
    const Bytes frame = rendered_rgb(160, 120);
    EXPECT_LT(deflated(frame, false).size(), frame.size() * 9 / 10);
    std::mt19937 random(3);
    Bytes uniform(100000);
    for (uint8_t &b : uniform) {
        b = static_cast<uint8_t>(random());
    }
    // Random bytes gain nothing: the stored form, never more.
    EXPECT_EQ(deflated(uniform, false), deflated(uniform, true));
}

TEST(HuffmanDeflate, LengthsAreCompleteWithinTheLimitAndOptimal) {
    struct Case {
        const char *name;
        std::vector<uint32_t> freq;
        int limit;
        std::vector<uint8_t> expected; // empty: only complete and within the limit
    };
    // The same counts as in fibonacci_skew(), given straight to the length builder. The last case
    // takes the first 19 of them, whose unlimited code would be 18 deep against a limit of 7.
    std::vector<uint32_t> fib(26);
    fib[0] = fib[1] = 1;
    for (size_t i = 2; i < fib.size(); ++i) {
        fib[i] = fib[i - 1] + fib[i - 2];
    }
    // In the textbook case 1 + 1 = 2, 2 + 2 = 4 and 4 + 4 = 8 are merged in turn, so the lengths
    // are 3, 3, 2, 1. A lone symbol, or none, is filled up to two codes of one bit, because a
    // single one-bit code would leave half the code space unused.
    const Case cases[] = {
        {"textbook", {1, 1, 2, 4}, 15, {3, 3, 2, 1}},
        {"ties: the lower symbol counts as the rarer", {5, 5, 5}, 15, {2, 2, 1}},
        {"one symbol gets a partner", {0, 0, 9, 0}, 15, {1, 0, 1, 0}},
        {"no symbol at all", {0, 0, 0}, 15, {1, 1, 0}},
        {"Fibonacci past the limit", fib, 15, {}},
        {"Fibonacci at the length code's limit", std::vector<uint32_t>(fib.begin(), fib.begin() + 19), 7, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Prefilled with 99, above both limits, so an entry that huffman_lengths() leaves
        // unwritten fails the check below.
        std::vector<uint8_t> lengths(c.freq.size(), 99);
        syr::huffman_lengths(c.freq.data(), static_cast<int>(c.freq.size()), c.limit, lengths.data());
        if (!c.expected.empty()) {
            EXPECT_EQ(lengths, c.expected);
        }
        // The Kraft sum: below 1 the code has unused bit patterns, above 1 it cannot be decoded.
        // Every term is a power of two no smaller than 2^-15, so the double holds the sum exactly
        // and comparing it with 1.0 is sound.
        double kraft = 0.0;
        for (size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_LE(lengths[s], c.limit);
            // A symbol that occurs must have a code. The reverse is allowed, since the added
            // partner has a length but no occurrences.
            EXPECT_TRUE(lengths[s] > 0 || c.freq[s] == 0) << s;
            kraft += lengths[s] > 0 ? std::ldexp(1.0, -lengths[s]) : 0.0;
        }
        EXPECT_EQ(kraft, 1.0);
    }
}

// libpng's reading of a PNG in memory, in the image's own format.
Bytes libpng_read(const syr::PngBytes &png, int32_t channels, int32_t &width, int32_t &height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    // libpng's simplified reader wants the structure zeroed and the version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data.get(), png.size) == 0) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // Set after the header is read, which fills in the format itself, and before PNG_IMAGE_SIZE,
    // which works out the buffer from it. The row stride of 0 below asks for packed rows, so the
    // result compares directly with the packed input.
    image.format = channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
    width = static_cast<int32_t>(image.width);
    height = static_cast<int32_t>(image.height);
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        ADD_FAILURE() << image.message;
        return {};
    }
    return pixels;
}

TEST(PngWriter, LibpngReadsTheSamePixelsAtEveryLevel) {
    std::mt19937 random(11);
    // Only the 40 values from 100 to 139 occur, so the coder has something to gain. The generator
    // is shared by reference: adding or reordering cases changes the pixels of those that follow.
    auto noise = [&](size_t n) {
        Bytes b(n);
        for (uint8_t &v : b) {
            v = static_cast<uint8_t>(random() % 40 + 100);
        }
        return b;
    };
    // Each noise size is width * height * channels, such as 5000 * 2 * 3 = 30000, because the rows
    // are passed without padding.
    const struct {
        const char *name;
        int32_t width, height, channels;
        Bytes pixels;
    } cases[] = {
        {"1x1 grey", 1, 1, 1, {200}},         {"1x1 RGB", 1, 1, 3, {1, 2, 3}},
        {"one column", 1, 50, 3, noise(150)}, {"wide rows", 5000, 2, 3, noise(30000)},
        {"odd grey", 3, 7, 1, noise(21)},     {"rendered frame", 160, 120, 3, rendered_rgb(160, 120)},
    };
    for (const auto &c : cases) {
        for (const syr::PngLevel level : {syr::PngLevel::stored, syr::PngLevel::fast, syr::PngLevel::small}) {
            SCOPED_TRACE(std::string(c.name) + " " + syr::png_level_name(level));
            syr::PngBytes png;
            ASSERT_TRUE(syr::encode_png(c.pixels.data(), static_cast<size_t>(c.width) * c.channels, c.width, c.height,
                                        c.channels, level, png));
            int32_t width = 0;
            int32_t height = 0;
            EXPECT_EQ(libpng_read(png, c.channels, width, height), c.pixels);
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
    }
}

TEST(PngWriter, RowsAreReadAtTheirStride) {
    // Two rows of two grey pixels, each row padded to 8 bytes with bytes
    // that must not reach the file.
    const Bytes padded = {10, 20, 99, 99, 99, 99, 99, 99, 30, 40, 99, 99, 99, 99, 99, 99};
    syr::PngBytes png;
    ASSERT_TRUE(syr::encode_png(padded.data(), 8, 2, 2, 1, syr::PngLevel::fast, png));
    int32_t width = 0;
    int32_t height = 0;
    // Were the stride ignored, the second row would come from the padding and read 99, 99.
    EXPECT_EQ(libpng_read(png, 1, width, height), (Bytes{10, 20, 30, 40}));
}

TEST(PngWriter, EachLevelIsSmallerThanTheOneBefore) {
    const Bytes frame = rendered_rgb(320, 240);
    // The largest size_t lets the first level pass; each later one must be strictly smaller than
    // its predecessor.
    size_t before = SIZE_MAX;
    for (const syr::PngLevel level : {syr::PngLevel::stored, syr::PngLevel::fast, syr::PngLevel::small}) {
        syr::PngBytes png;
        ASSERT_TRUE(syr::encode_png(frame.data(), size_t{320} * 3, 320, 240, 3, level, png));
        EXPECT_LT(png.size, before) << syr::png_level_name(level);
        before = png.size;
    }
}

// The bytes of each level's file of a rendered frame, here and under
// qemu-aarch64: no step of the writer depends on the machine.
TEST(PngWriter, BytesAreTheSameOnEveryArchitecture) {
    const Bytes frame = rendered_rgb(160, 120);
    uint64_t hash[3] = {};
    for (const syr::PngLevel level : {syr::PngLevel::stored, syr::PngLevel::fast, syr::PngLevel::small}) {
        syr::PngBytes png;
        ASSERT_TRUE(syr::encode_png(frame.data(), size_t{160} * 3, 160, 120, 3, level, png));
        // The enumerator's value picks the slot, so the three levels must keep the values 0, 1 and
        // 2.
        uint64_t &h = hash[static_cast<size_t>(level)];
        h = 14695981039346656037ull; // FNV-1a
        for (size_t i = 0; i < png.size; ++i) {
            h = (h ^ png.data[i]) * 1099511628211ull;
        }
    }
    // The hashes cover the rendered frame as well as the writer, so a change to the scenario, the
    // rendering or the colour conversion moves them too.
    EXPECT_RECORDED(hash[0], 0x8f20c0f1d7fe2642ull);
    EXPECT_RECORDED(hash[1], 0x4ce0de89b5358c0eull);
    EXPECT_RECORDED(hash[2], 0xb68931ee488cb7d3ull);
}

TEST(PngWriter, BadArgumentsAndPathsFailClearly) {
    // Twelve bytes are exactly 2 x 2 RGB. Each case below breaks one argument; a stride of 5, for
    // instance, is one short of the 2 * 3 bytes in a row.
    const Bytes pixels(12, 1);
    const struct {
        const char *name;
        int32_t width, height, channels;
        size_t stride;
    } bad[] = {
        {"no width", 0, 2, 3, 12},          {"no height", 2, 0, 3, 6},       {"two channels", 2, 2, 2, 4},
        {"stride below a row", 2, 2, 3, 5}, {"negative width", -2, 2, 1, 2},
    };
    for (const auto &b : bad) {
        syr::PngBytes png;
        // Cleared each time, so that EINVAL left by the case before cannot pass for this one's.
        errno = 0;
        EXPECT_FALSE(syr::encode_png(pixels.data(), b.stride, b.width, b.height, b.channels, syr::PngLevel::fast, png))
            << b.name;
        EXPECT_EQ(errno, EINVAL) << b.name;
    }
    errno = 0;
    // The arguments are valid here, so the missing folder is what makes it fail.
    EXPECT_FALSE(syr::write_png("/nonexistent-dir/x.png", pixels.data(), 6, 2, 2, 3));
    EXPECT_EQ(errno, ENOENT);
    syr::PngLevel level = syr::PngLevel::stored;
    EXPECT_TRUE(syr::png_level_from_name("small", level));
    EXPECT_EQ(level, syr::PngLevel::small);
    // An unknown name must leave the level as it was, hence the second look at small.
    EXPECT_FALSE(syr::png_level_from_name("9", level));
    EXPECT_EQ(level, syr::PngLevel::small);
}

} // namespace
