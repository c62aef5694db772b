/*
 * Exercises the image library through its C interface: creation and limits, plane layout, Q16
 * pixel access, copying, clearing and netpbm output. A typical test builds an image in an owning
 * pointer, writes a known byte pattern through the raw plane pointer and reads the samples back,
 * by plane, by pixel or from a written file. Expected values are worked out here separately, with
 * a formula, double arithmetic and a small netpbm parser, so that an error in the library is not
 * mirrored in the check. The tests share helpers but no state. Raw plane pointers point into the
 * image's storage, so the owner must outlive them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vision.h"

namespace {

// Lets a unique_ptr release the image through the library, which frees the plane storage as well
// as the record. A plain delete would leave the storage behind.
struct ImageDeleter {
    void operator()(ox_image *image) const { ox_image_delete(image); }
};
using Image = std::unique_ptr<ox_image, ImageDeleter>;

// Returns an empty pointer when the library refuses the size, so a test that relies on the image
// has to check it first. A null block gives level of detail 0; otherwise the level is the block's
// first word.
Image make(int32_t format, int32_t width, int32_t height, int64_t time = 0, const int32_t *block = nullptr) {
    return Image(ox_image_create(time, format, IMAGE_CREATE_FLAGS, width, height, block));
}

// Sample (x, y) of every plane gets a value of its own, so that a mix-up of
// planes, rows or columns shows.
uint8_t pattern(int32_t plane, int32_t x, int32_t y) {
    // The sum wraps modulo 256. At one position the planes differ by 101 or 202, so they never
    // agree there, and along a row the values repeat only after 256 columns because 7 is odd. For
    // example, plane 1 at (4, 3) gives 28 + 39 + 101 + 3 = 171.
    return static_cast<uint8_t>(x * 7 + y * 13 + plane * 101 + 3);
}

// Writes through the library's writable pointer, which also marks each plane as written, so a
// later clear has real work to do. The padding at the end of each row is left as it was. A failed
// ASSERT here ends only this helper; the calling test carries on.
void fill_pattern(ox_image *image, int32_t planes) {
    for (int32_t c = 0; c < planes; ++c) {
        int32_t stride = 0;
        uint8_t *p = ox_image_write_pixels_c(image, c, &stride);
        ASSERT_NE(p, nullptr);
        for (int32_t y = 0; y < ox_image_get_height(image); ++y) {
            for (int32_t x = 0; x < ox_image_get_width(image); ++x) {
                p[y * stride + x] = pattern(c, x, y);
            }
        }
    }
}

// Returns the visible samples packed row after row, without the padding, so sample (x, y) is at
// index y * width + x whatever the stride. A missing plane gives an empty vector.
std::vector<uint8_t> samples(const ox_image *image, int32_t plane) {
    int32_t stride = 0;
    const uint8_t *p = ox_image_read_pixels_c(image, plane, &stride);
    std::vector<uint8_t> out;
    for (int32_t y = 0; p != nullptr && y < ox_image_get_height(image); ++y) {
        out.insert(out.end(), p + y * stride, p + y * stride + ox_image_get_width(image));
    }
    return out;
}

// Probes one index below and one above the valid range 0..2 as well, so that a bounds error shows
// up as an extra entry in the list.
std::vector<int32_t> planes_present(const ox_image *image) {
    std::vector<int32_t> out;
    for (int32_t c = -1; c <= 3; ++c) {
        // The preset -7 is a value the library never reports, so finding 0 afterwards proves that
        // the call stored it for a missing plane.
        int32_t stride = -7;
        if (ox_image_read_pixels_c(image, c, &stride) != nullptr) {
            out.push_back(c);
        } else {
            EXPECT_EQ(stride, 0) << "plane " << c;
        }
    }
    return out;
}

TEST(VisionImage, KeepsItsTimeFormatSizeAndLevelOfDetail) {
    // Only the first word, 3, should reach the image as its level of detail; the other words are
    // filler that must have no effect.
    int32_t block[OX_CREATE_BLOCK_WORDS] = {3, 0, 0, 5, 5, 5, -1, -1, -1};
    // A time this close to the 64-bit minimum would be lost if it passed through a narrower type
    // or were clamped at zero.
    Image a = make(IMAGE_FORMAT_YC, 17, 9, INT64_MIN + 5, block);
    ASSERT_TRUE(a);
    EXPECT_EQ(ox_image_get_time(a.get()), INT64_MIN + 5);
    EXPECT_EQ(ox_image_get_format(a.get()), IMAGE_FORMAT_YC);
    EXPECT_EQ(ox_image_get_width(a.get()), 17);
    EXPECT_EQ(ox_image_get_height(a.get()), 9);
    EXPECT_EQ(ox_image_get_lod(a.get()), 3);

    Image b = make(IMAGE_FORMAT_LUMA, 4, 4, 99);
    EXPECT_EQ(ox_image_get_lod(b.get()), 0); // no block
    EXPECT_EQ(ox_image_get_time(b.get()), 99);

    Image odd = make(5, 4, 4);
    ASSERT_TRUE(odd); // an unknown format is kept as given
    EXPECT_EQ(ox_image_get_format(odd.get()), 5);
}

TEST(VisionImage, NewImagesAreBlack) {
    // With 33 columns the stride is 64, so the expected 33 * 5 zeroes per plane cover the visible
    // samples, not the padding.
    Image a = make(IMAGE_FORMAT_RGB, 33, 5);
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(samples(a.get(), c), std::vector<uint8_t>(33 * 5, 0)) << c;
    }
}

TEST(VisionImage, HasThePlanesOfItsFormat) {
    // The last three formats are unknown codes, including zero and a negative one: they still make
    // an image, but one without planes.
    const std::map<int32_t, std::vector<int32_t>> cases = {{IMAGE_FORMAT_LUMA, {0}},
                                                           {IMAGE_FORMAT_FIELD, {0, 1}},
                                                           {IMAGE_FORMAT_YC, {0, 1, 2}},
                                                           {IMAGE_FORMAT_RGB, {0, 1, 2}},
                                                           {5, {}},
                                                           {0, {}},
                                                           {-3, {}}};
    for (const auto &[format, expected] : cases) {
        Image a = make(format, 10, 3);
        ASSERT_TRUE(a) << format;
        EXPECT_EQ(planes_present(a.get()), expected) << "format " << format;
        for (int32_t c : expected) {
            int32_t rs = 0, ws = 0;
            const uint8_t *r = ox_image_read_pixels_c(a.get(), c, &rs);
            uint8_t *w = ox_image_write_pixels_c(a.get(), c, &ws);
            // Reading and writing must reach the same memory with the same stride, or a write
            // through one pointer would not be seen through the other.
            EXPECT_EQ(r, w);
            EXPECT_EQ(rs, ws);
            // The later planes are aligned only because each plane's size is a multiple of the
            // 64-byte stride. A change to the row padding could break this for planes 1 and 2
            // while plane 0 still passes.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % 64, 0u) << "plane " << c << " starts on a 64-byte line";
        }
        int32_t stride = -7;
        EXPECT_EQ(ox_image_write_pixels_c(a.get(), 3, &stride), nullptr);
        EXPECT_EQ(stride, 0);
    }
    EXPECT_NE(ox_image_read_pixels_c(make(IMAGE_FORMAT_LUMA, 2, 2).get(), 0, nullptr), nullptr); // stride optional
}

TEST(VisionImage, RowsArePaddedTo64Bytes) {
    // Pairs of width and expected stride, on both sides of the rounding steps: 65 needs two
    // 64-byte units, giving 128, while 1920 is exactly 30 units and stays as it is; one column
    // more takes 31 units, 1984.
    const std::pair<int32_t, int32_t> cases[] = {{1, 64}, {63, 64}, {64, 64}, {65, 128}, {1920, 1920}, {1921, 1984}};
    for (const auto &[width, stride] : cases) {
        Image a = make(IMAGE_FORMAT_RGB, width, 2);
        for (int32_t c = 0; c < 3; ++c) {
            int32_t s = 0;
            ASSERT_NE(ox_image_read_pixels_c(a.get(), c, &s), nullptr);
            EXPECT_EQ(s, stride) << "width " << width;
        }
    }
}

TEST(VisionImage, PlanesAreSeparate) {
    Image a = make(IMAGE_FORMAT_RGB, 70, 6);
    // All three planes are filled before any is checked, so a plane that overlapped an earlier one
    // would have overwritten its samples by now.
    fill_pattern(a.get(), 3);
    for (int32_t c = 0; c < 3; ++c) {
        const std::vector<uint8_t> got = samples(a.get(), c);
        for (int32_t y = 0; y < 6; ++y) {
            for (int32_t x = 0; x < 70; ++x) {
                ASSERT_EQ(got[static_cast<std::size_t>(y * 70 + x)], pattern(c, x, y)) << c << " " << x << " " << y;
            }
        }
    }
}

TEST(VisionImage, RefusesNegativeAndOversizedSizes) {
    EXPECT_EQ(ox_image_create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, -1, 4, nullptr), nullptr);
    EXPECT_EQ(ox_image_create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, 4, -1, nullptr), nullptr);
    EXPECT_EQ(ox_image_create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, INT32_MIN, INT32_MIN, nullptr), nullptr);
    // A plane of more than INT32_MAX bytes could not be addressed as y * stride + x in 32 bits.
    EXPECT_EQ(ox_image_create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, 65536, 65536, nullptr), nullptr);
    // The width itself fits, but rounding it up to a multiple of 64 gives a stride of 2147483648,
    // one more than INT32_MAX. The limit therefore has to be tested on the padded size, in 64-bit
    // arithmetic.
    EXPECT_EQ(ox_image_create(0, IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, INT32_MAX, 1, nullptr), nullptr);
    // One column still takes a 64-byte row, so the plane would need 64 times INT32_MAX bytes.
    EXPECT_EQ(ox_image_create(0, IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, 1, INT32_MAX, nullptr), nullptr);
    EXPECT_EQ(ox_image_create(0, IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, INT32_MAX, INT32_MAX, nullptr), nullptr);
    // Without planes there is nothing to allocate, whatever the size.
    Image none = make(5, INT32_MAX, INT32_MAX);
    // Planes are counted before the size is looked at, so an unknown format accepts dimensions
    // that luma would be refused.
    ASSERT_TRUE(none);
    EXPECT_EQ(ox_image_get_pixel_c(none.get(), 0, 1, 1), 0);
}

TEST(VisionImage, EmptyImagesHaveTheirSizeButNoSamples) {
    // Zero in both dimensions, then in each alone, since either one is enough to leave the image
    // without storage.
    for (const auto &[w, h] : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        Image a = make(IMAGE_FORMAT_RGB, w, h, 7);
        ASSERT_TRUE(a);
        EXPECT_EQ(ox_image_get_width(a.get()), w);
        EXPECT_EQ(ox_image_get_height(a.get()), h);
        EXPECT_EQ(planes_present(a.get()), std::vector<int32_t>{});
        EXPECT_EQ(ox_image_get_pixel_c(a.get(), 0, 0, 0), 0);
        EXPECT_EQ(ox_image_set_pixel_c(a.get(), 0, 0, 0, 65536), -1);
        EXPECT_EQ(ox_logic_single(a.get(), 0, OX_LOGIC_CLEAR), -1);
        // Copying an image that has no storage must still succeed and carry over the time and
        // size.
        Image copy(ox_image_copy(a.get(), IMAGE_COPY_FLAGS, nullptr));
        ASSERT_TRUE(copy);
        EXPECT_EQ(ox_image_get_time(copy.get()), 7);
        EXPECT_EQ(ox_image_get_width(copy.get()), w);
    }
}

TEST(VisionImage, NullImageGivesZeroesAndNulls) {
    int32_t stride = -7;
    EXPECT_EQ(ox_image_copy(nullptr, IMAGE_COPY_FLAGS, nullptr), nullptr);
    ox_image_delete(nullptr);
    EXPECT_EQ(ox_image_get_width(nullptr), 0);
    EXPECT_EQ(ox_image_get_height(nullptr), 0);
    EXPECT_EQ(ox_image_get_format(nullptr), 0);
    EXPECT_EQ(ox_image_get_time(nullptr), 0);
    EXPECT_EQ(ox_image_get_lod(nullptr), 0);
    EXPECT_EQ(ox_image_read_pixels_c(nullptr, 0, &stride), nullptr);
    EXPECT_EQ(stride, 0);
    // Set again because the read call above has just stored 0; otherwise the check on the write
    // call would prove nothing.
    stride = -7;
    EXPECT_EQ(ox_image_write_pixels_c(nullptr, 0, &stride), nullptr);
    EXPECT_EQ(stride, 0);
    EXPECT_EQ(ox_image_get_pixel_c(nullptr, 0, 0, 0), 0);
    EXPECT_EQ(ox_image_set_pixel_c(nullptr, 0, 0, 0, 1), -1);
    EXPECT_EQ(ox_logic_single(nullptr, 0, OX_LOGIC_CLEAR), -1);
    // The null image is refused before anything is printed, so the test's own standard output
    // stays clean.
    EXPECT_EQ(ox_file_write(stdout, nullptr), -1);
}

// The mapping, computed independently in double precision.
int32_t expected_q16(int s) {
    // For s = 128 the quotient is about 32896.502, which rounds to 32897. No sample lands exactly
    // half-way, so the way lround treats ties does not matter here.
    return static_cast<int32_t>(std::lround(s * 65536.0 / 255.0));
}
int expected_sample(int32_t q) {
    // The one tie in range is q = 32768, exactly 127.5, which goes up to 128 as in the library.
    // Values below zero round to zero or less and are clamped, so the rounding direction for
    // negative ties makes no difference.
    const long s = std::lround(q * 255.0 / 65536.0);
    return s < 0 ? 0 : (s > 255 ? 255 : static_cast<int>(s));
}

TEST(VisionQ16, EverySampleReadsAsRoundedQ16AndSurvivesAWrite) {
    // 16 by 16 gives one pixel for each of the 256 sample values: s sits at column s % 16 and row
    // s / 16, so 255 is at (15, 15).
    Image a = make(IMAGE_FORMAT_LUMA, 16, 16);
    int32_t stride = 0;
    uint8_t *p = ox_image_write_pixels_c(a.get(), 0, &stride);
    for (int s = 0; s < 256; ++s) {
        p[(s / 16) * stride + s % 16] = static_cast<uint8_t>(s);
    }
    for (int s = 0; s < 256; ++s) {
        const int32_t q = ox_image_get_pixel_c(a.get(), 0, s % 16, s / 16);
        EXPECT_EQ(q, expected_q16(s)) << s;
        // Storing the value just read must give back the same byte, seen through the raw pointer.
        // If the two roundings disagreed for some s, repeated reads and writes would make that
        // sample drift.
        ASSERT_EQ(ox_image_set_pixel_c(a.get(), 0, s % 16, s / 16, q), 0);
        EXPECT_EQ(p[(s / 16) * stride + s % 16], s);
    }
    EXPECT_EQ(ox_image_get_pixel_c(a.get(), 0, 0, 0), 0);
    EXPECT_EQ(ox_image_get_pixel_c(a.get(), 0, 15, 15), 65536);
}

TEST(VisionQ16, EveryValueIsStoredRoundedAndClamped) {
    Image a = make(IMAGE_FORMAT_LUMA, 1, 1);
    // This pointer is taken once and observes every store below, as setting a pixel changes the
    // plane in place.
    const uint8_t *p = ox_image_read_pixels_c(a.get(), 0, nullptr);
    for (int32_t q = -3; q <= 65536 + 300; ++q) {
        ox_image_set_pixel_c(a.get(), 0, 0, 0, q);
        ASSERT_EQ(*p, expected_sample(q)) << q;
    }
    // 128 and 129 lie on either side of the first rounding step: 128 * 255 / 65536 is about 0.498
    // and gives 0, 129 gives about 0.502 and becomes 1. The two extreme integers need clamping
    // before the multiplication, which would overflow otherwise.
    const std::pair<int32_t, int> ends[] = {{INT32_MIN, 0}, {-1, 0},      {0, 0},       {128, 0},
                                            {129, 1},       {32768, 128}, {65536, 255}, {INT32_MAX, 255}};
    for (const auto &[q, s] : ends) {
        ox_image_set_pixel_c(a.get(), 0, 0, 0, q);
        EXPECT_EQ(*p, s) << q;
    }
}

TEST(VisionQ16, PixelsOutsideTheImageOrPlaneAreLeftAlone) {
    Image a = make(IMAGE_FORMAT_FIELD, 5, 4);
    fill_pattern(a.get(), 2);
    const std::vector<uint8_t> before0 = samples(a.get(), 0), before1 = samples(a.get(), 1);
    // Each position is just past one edge or at an integer extreme. Column 5 of this image falls
    // into the row padding, since the stride is 64, so a missing check would not crash but would
    // wrongly report success.
    const std::pair<int32_t, int32_t> outside[] = {{-1, 0}, {0, -1}, {5, 0}, {0, 4}, {INT32_MIN, 0}, {0, INT32_MAX}};
    for (const auto &[x, y] : outside) {
        EXPECT_EQ(ox_image_get_pixel_c(a.get(), 0, x, y), 0);
        EXPECT_EQ(ox_image_set_pixel_c(a.get(), 0, x, y, 65536), -1);
    }
    // Index 2 is within the library's plane array but absent from this format, while the others
    // are outside the array. Both kinds have to be refused.
    for (int32_t plane : {-1, 2, 3, INT32_MIN, INT32_MAX}) {
        EXPECT_EQ(ox_image_get_pixel_c(a.get(), plane, 1, 1), 0);
        EXPECT_EQ(ox_image_set_pixel_c(a.get(), plane, 1, 1, 65536), -1);
    }
    EXPECT_EQ(samples(a.get(), 0), before0);
    EXPECT_EQ(samples(a.get(), 1), before1);
    // The last valid pixel, column 4 of row 3, is still readable, so the bounds are not one too
    // strict. Its sample is 171, which reads as 43948.
    EXPECT_EQ(ox_image_get_pixel_c(a.get(), 1, 4, 3), expected_q16(pattern(1, 4, 3)));
}

TEST(VisionCopy, IsADeepIndependentCopy) {
    int32_t block[OX_CREATE_BLOCK_WORDS] = {2};
    Image a = make(IMAGE_FORMAT_YC, 67, 3, 1234567890123LL, block);
    fill_pattern(a.get(), 3);
    Image b(ox_image_copy(a.get(), IMAGE_COPY_FLAGS, nullptr));
    ASSERT_TRUE(b);
    EXPECT_EQ(ox_image_get_format(b.get()), IMAGE_FORMAT_YC);
    EXPECT_EQ(ox_image_get_width(b.get()), 67);
    EXPECT_EQ(ox_image_get_height(b.get()), 3);
    EXPECT_EQ(ox_image_get_time(b.get()), 1234567890123LL);
    EXPECT_EQ(ox_image_get_lod(b.get()), 2);
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(samples(b.get(), c), samples(a.get(), c));
        EXPECT_NE(ox_image_read_pixels_c(b.get(), c, nullptr), ox_image_read_pixels_c(a.get(), c, nullptr));
    }
    const std::vector<uint8_t> original = samples(a.get(), 1);
    // The copy is changed in two ways, by setting a pixel of plane 1 and by clearing plane 2;
    // neither may show in the source.
    ox_image_set_pixel_c(b.get(), 1, 0, 0, 0);
    ox_logic_single(b.get(), 2, OX_LOGIC_CLEAR);
    EXPECT_EQ(samples(a.get(), 1), original);
    EXPECT_EQ(ox_image_get_pixel_c(a.get(), 2, 3, 2), expected_q16(pattern(2, 3, 2)));
    a.reset(); // the copy outlives its source
    // Pixel (1, 0) is beside the one zeroed above, so it must still hold the source's pattern
    // value, 111, after the source's storage has been freed.
    EXPECT_EQ(ox_image_get_pixel_c(b.get(), 1, 1, 0), expected_q16(pattern(1, 1, 0)));
}

TEST(VisionLogic, OperationSixteenClearsOnlyThatPlane) {
    Image a = make(IMAGE_FORMAT_RGB, 9, 4);
    fill_pattern(a.get(), 3);
    const std::vector<uint8_t> p0 = samples(a.get(), 0), p2 = samples(a.get(), 2);
    // Neighbours of 16, its negative and small codes are refused, and the check after the loop
    // makes sure that none of them cleared the plane anyway.
    for (int32_t op : {0, 1, 15, 17, -16}) {
        EXPECT_EQ(ox_logic_single(a.get(), 1, op), -1) << op;
    }
    EXPECT_NE(samples(a.get(), 1), std::vector<uint8_t>(36, 0));
    EXPECT_EQ(ox_logic_single(a.get(), 1, OX_LOGIC_CLEAR), 0);
    EXPECT_EQ(samples(a.get(), 1), std::vector<uint8_t>(36, 0));
    EXPECT_EQ(samples(a.get(), 0), p0);
    EXPECT_EQ(samples(a.get(), 2), p2);
    EXPECT_EQ(ox_logic_single(a.get(), 3, OX_LOGIC_CLEAR), -1);
    Image luma = make(IMAGE_FORMAT_LUMA, 3, 3);
    EXPECT_EQ(ox_logic_single(luma.get(), 1, OX_LOGIC_CLEAR), -1);
}

// A plane may skip clearing only while nothing has written to it; a pointer
// kept from before a clear can still write after it.
TEST(VisionLogic, ClearsEveryWayAPlaneCanBeWritten) {
    Image a = make(IMAGE_FORMAT_LUMA, 4, 2);
    // Nothing has written to this plane yet, so the library may return at once; the result still
    // has to be success and all zeroes.
    EXPECT_EQ(ox_logic_single(a.get(), 0, OX_LOGIC_CLEAR), 0);
    EXPECT_EQ(samples(a.get(), 0), std::vector<uint8_t>(8, 0));
    uint8_t *p = ox_image_write_pixels_c(a.get(), 0, nullptr);
    p[1] = 9;
    EXPECT_EQ(ox_logic_single(a.get(), 0, OX_LOGIC_CLEAR), 0);
    EXPECT_EQ(p[1], 0);
    // This write goes through the old pointer and the library cannot notice it. If a clear marked
    // the plane as untouched again, the next clear would be skipped and the 7 would remain.
    p[1] = 7;
    EXPECT_EQ(ox_logic_single(a.get(), 0, OX_LOGIC_CLEAR), 0);
    EXPECT_EQ(p[1], 0);

    Image b = make(IMAGE_FORMAT_LUMA, 4, 2);
    // Setting a pixel is the second way to write to a plane, and it must mark the plane just as
    // handing out a pointer does.
    ox_image_set_pixel_c(b.get(), 0, 3, 1, 65536);
    // The copy must inherit the fact that its plane holds data. If it started out as untouched,
    // the clear of the copy below would do nothing and the 65536 would stay.
    Image c(ox_image_copy(b.get(), IMAGE_COPY_FLAGS, nullptr));
    ox_logic_single(b.get(), 0, OX_LOGIC_CLEAR);
    EXPECT_EQ(samples(b.get(), 0), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(ox_image_get_pixel_c(c.get(), 0, 3, 1), 65536);
    ox_logic_single(c.get(), 0, OX_LOGIC_CLEAR);
    EXPECT_EQ(ox_image_get_pixel_c(c.get(), 0, 3, 1), 0);
}

// A netpbm file parsed back: the header's fields and the raster.
struct Netpbm {
    std::string magic;
    // A field that the header lacks stays -1, which no written image can match.
    int width = -1, height = -1, depth = -1, maxval = -1;
    std::string tupltype;
    std::vector<uint8_t> raster;
};

// Handles the binary forms P5, P6 and P7; with another magic word the header fields keep their
// defaults. It does not support header comments. A missing or malformed number makes std::stoi
// throw, which fails the test.
Netpbm parse_netpbm(const std::string &file) {
    Netpbm out;
    std::size_t pos = 0;
    // Skips white space, then returns the next word and leaves pos on the character after it. At
    // the end of the input it returns an empty string, which is what stops the P7 loop on a
    // truncated header.
    auto token = [&]() {
        while (pos < file.size() && std::isspace(static_cast<unsigned char>(file[pos]))) {
            ++pos;
        }
        const std::size_t start = pos;
        while (pos < file.size() && !std::isspace(static_cast<unsigned char>(file[pos]))) {
            ++pos;
        }
        return file.substr(start, pos - start);
    };
    out.magic = token();
    if (out.magic == "P5" || out.magic == "P6") {
        out.width = std::stoi(token());
        out.height = std::stoi(token());
        out.maxval = std::stoi(token());
        out.depth = out.magic == "P5" ? 1 : 3;
        ++pos; // exactly one white-space character ends the header
    } else if (out.magic == "P7") {
        // P7 headers are pairs of key and value in free order. The value is consumed even for an
        // unknown key, so that the following key is not misread.
        for (std::string key = token(); !key.empty() && key != "ENDHDR"; key = token()) {
            const std::string value = token();
            if (key == "WIDTH") {
                out.width = std::stoi(value);
            } else if (key == "HEIGHT") {
                out.height = std::stoi(value);
            } else if (key == "DEPTH") {
                out.depth = std::stoi(value);
            } else if (key == "MAXVAL") {
                out.maxval = std::stoi(value);
            } else if (key == "TUPLTYPE") {
                out.tupltype = value;
            }
        }
        ++pos; // the newline after ENDHDR
    }
    // Stepping over the final white space can put pos one past the end when the input stops at the
    // header, so it is capped before it becomes an iterator.
    out.raster.assign(file.begin() + static_cast<std::ptrdiff_t>(std::min(pos, file.size())), file.end());
    return out;
}

// Writes the image to a temporary file and returns every byte of it, with the library's return
// code in result. If no temporary file can be made, result keeps the caller's value.
std::string write_to_string(const ox_image *image, int32_t *result) {
    std::FILE *f = std::tmpfile();
    if (f == nullptr) {
        // ASSERT macros return without a value, which a function returning a string does not
        // allow, so the failure is recorded and the return is explicit.
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    *result = ox_file_write(f, image);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::rewind(f);
    std::string data(static_cast<std::size_t>(size), '\0');
    if (size > 0 && std::fread(data.data(), 1, data.size(), f) != data.size()) {
        ADD_FAILURE() << "short read";
    }
    std::fclose(f);
    return data;
}

TEST(VisionFile, WritesNetpbmThatParsesBackToTheSamples) {
    struct Case {
        int32_t format;
        const char *magic;
        const char *tupltype;
        std::vector<int32_t> planes; // in file channel order
    };
    const Case cases[] = {
        {IMAGE_FORMAT_LUMA, "P5", "", {0}},
        {IMAGE_FORMAT_RGB, "P6", "", {0, 1, 2}},
        {IMAGE_FORMAT_YC, "P7", "YCBCR", {0, 1, 2}},
        {IMAGE_FORMAT_FIELD, "P7", "FIELD_LABEL", {1}},
    };
    // 1030 columns: not a multiple of 64, rows packed into one write; 4100:
    // wider than the writer's buffer, which fills in the middle of a row.
    for (const auto &[w, h] : {std::pair{1, 1}, std::pair{1030, 3}, std::pair{7, 5}, std::pair{4100, 3}}) {
        for (const Case &c : cases) {
            Image a = make(c.format, w, h);
            // A field image gets both of its planes filled although the file holds only plane 1,
            // so writing plane 0 by mistake would be caught.
            fill_pattern(a.get(), c.format == IMAGE_FORMAT_FIELD ? 2 : (c.format == IMAGE_FORMAT_LUMA ? 1 : 3));
            // Starts at 1, which the writer never returns, so a call that did not happen cannot
            // pass for success.
            int32_t result = 1;
            const Netpbm file = parse_netpbm(write_to_string(a.get(), &result));
            EXPECT_EQ(result, 0);
            EXPECT_EQ(file.magic, c.magic);
            EXPECT_EQ(file.tupltype, c.tupltype);
            EXPECT_EQ(file.width, w);
            EXPECT_EQ(file.height, h);
            EXPECT_EQ(file.maxval, 255);
            ASSERT_EQ(file.depth, static_cast<int>(c.planes.size()));
            // Must stop the test on a mismatch, as the loop below indexes the raster without a
            // check. It also shows that no row padding reached the file: 1030 columns sit in rows
            // of 1088 bytes.
            ASSERT_EQ(file.raster.size(), static_cast<std::size_t>(w * h) * c.planes.size()) << c.magic;
            std::size_t i = 0;
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    for (int32_t plane : c.planes) {
                        // Channels of one pixel are adjacent in the file, so the plane index
                        // changes fastest. In RGB, pixel (1, 0) comes out as 10, 111, 212.
                        ASSERT_EQ(file.raster[i++], pattern(plane, x, y)) << c.magic << " " << x << "," << y;
                    }
                }
            }
        }
    }
}

// The interleaved samples go straight into the stream's buffer, a run of
// pixels at a time, and a pixel that does not fit whole goes byte by byte:
// the bytes must be the same whatever the buffer, its size (7 bytes puts a
// seam inside a pixel, 1000 inside a row) or its mode.
TEST(VisionFile, InterleavedPixelsAreTheSameThroughEveryKindOfStreamBuffer) {
    constexpr int32_t w = 1501;
    constexpr int32_t h = 9;
    Image a = make(IMAGE_FORMAT_RGB, w, h);
    fill_pattern(a.get(), 3);
    std::vector<uint8_t> expected;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            for (int32_t c = 0; c < 3; ++c) {
                expected.push_back(pattern(c, x, y));
            }
        }
    }
    struct Buffering {
        const char *what;
        // A negative mode means that setvbuf is not called at all.
        int mode;
        std::size_t size; // 0: the stream's own
    };
    const Buffering kinds[] = {
        {"default", -1, 0},
        {"full, 7 bytes", _IOFBF, 7},
        {"full, 1000 bytes", _IOFBF, 1000},
        {"full, 64 KiB", _IOFBF, 65536},
        {"line buffered", _IOLBF, 0},
        {"unbuffered", _IONBF, 0},
    };
    for (const Buffering &kind : kinds) {
        std::FILE *f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        // The stream uses this memory until it is closed, so the vector has to live past the
        // fclose at the end of the loop body.
        std::vector<char> buffer(kind.size);
        if (kind.mode >= 0) {
            // setvbuf has to come before any other operation on the stream. With a size of 0 the
            // null buffer leaves the allocation to the C library.
            ASSERT_EQ(std::setvbuf(f, kind.size > 0 ? buffer.data() : nullptr, kind.mode, kind.size), 0);
        }
        EXPECT_EQ(ox_file_write(f, a.get()), 0) << kind.what;
        // A stream opened for update needs a flush or a reposition between writing and reading.
        std::fflush(f);
        std::rewind(f);
        std::string data;
        // The character is held as an int so that a sample of 255, which the pattern does produce,
        // is not mistaken for EOF.
        for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) {
            data.push_back(static_cast<char>(ch));
        }
        std::fclose(f);
        const Netpbm file = parse_netpbm(data);
        EXPECT_EQ(file.width, w) << kind.what;
        EXPECT_TRUE(file.raster == expected) << kind.what; // one comparison: no long diff on failure
    }
}

TEST(VisionFile, FailuresReturnMinusOne) {
    Image luma = make(IMAGE_FORMAT_LUMA, 3, 3);
    EXPECT_EQ(ox_file_write(nullptr, luma.get()), -1);
    int32_t result = 0;
    // The temporary image lives until the end of the full expression, so the raw pointer is valid
    // during the call. The empty string shows that not even a header is written for an image that
    // cannot be stored.
    EXPECT_EQ(write_to_string(make(5, 3, 3).get(), &result), ""); // no planes
    EXPECT_EQ(result, -1);
    EXPECT_EQ(write_to_string(make(IMAGE_FORMAT_RGB, 0, 3).get(), &result), ""); // no pixels
    EXPECT_EQ(result, -1);
    // On Linux this device accepts an open but fails every write with a full disk. Buffered output
    // hides that until the buffer is sent out, so the writer has to flush before it reports
    // success. Where the device cannot be opened, the check is skipped.
    if (std::FILE *full = std::fopen("/dev/full", "w")) {
        Image big = make(IMAGE_FORMAT_RGB, 64, 64);
        EXPECT_EQ(ox_file_write(full, big.get()), -1);
        std::fclose(full);
    }
}

} // namespace
