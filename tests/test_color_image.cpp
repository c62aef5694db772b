// Whole-image colour conversions: RGB <-> Y/Cb/Cr and field images.
//
// The image library's create, delete and plane-read calls are interposed, so
// the tests see the creation block the library hands over, can count the
// images made and released, can make creation fail, and can give a source
// planes with strides of their own.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "image_fixture.h"
#include "interpose.h"
#include "platform/vision.h"
#include "sy_color.h"

namespace {

// What the three interposed functions below record, and the switches that steer them. It is shared
// by all the tests in this program and nothing resets it between them, so tests compare
// differences of the counters, and a test that sets fail_create or fake_source has to put it back.
// There is no locking: image calls must not run on several threads at once.
struct Watch {
    int64_t created = 0;  // images the image library handed out
    int64_t released = 0; // non-null images given back
    bool fail_create = false;
    // The last creation call.
    int64_t time = 0;
    int32_t format = 0, flags = 0, width = 0, height = 0;
    bool block_given = false;
    // Keeps the words of an earlier call when a creation passes no block, so block_given has to be
    // checked before the contents mean anything.
    std::array<int32_t, OX_CREATE_BLOCK_WORDS> block{};
    // Null after a refused creation. It is kept for comparing addresses and owns nothing, so it
    // may point to an image that has since been deleted.
    ox_image *last_result = nullptr;
    // Planes served in place of the image library's for one source image.
    const ox_image *fake_source = nullptr;
    // Used only while fake_source is set. The buffers belong to the test and must outlive that
    // period.
    const uint8_t *fake_plane[3] = {nullptr, nullptr, nullptr};
    int32_t fake_stride[3] = {0, 0, 0};
};
Watch watch;

} // namespace

// Exported with C linkage and default visibility so that calls from the library under test bind to
// this definition too. The arguments are recorded before the real function runs, so a refused
// creation is visible as well. The real function is looked up once, on the first call.
extern "C" __attribute__((visibility("default"))) ox_image *ox_image_create(int64_t time, int32_t format, int32_t flags,
                                                                            int32_t width, int32_t height,
                                                                            const int32_t *block) noexcept {
    using Fn = ox_image *(*)(int64_t, int32_t, int32_t, int32_t, int32_t, const int32_t *);
    static const Fn real = sytest::next_definition<Fn>("ox_image_create");
    watch.time = time;
    watch.format = format;
    watch.flags = flags;
    watch.width = width;
    watch.height = height;
    watch.block_given = block != nullptr;
    if (block != nullptr) {
        // Copied, since the caller's block may be a local that is gone by the time a test looks at
        // it.
        std::copy(block, block + OX_CREATE_BLOCK_WORDS, watch.block.begin());
    }
    // With fail_create set the real library is not called at all, so there is nothing to release,
    // and created stays as it was.
    ox_image *image = watch.fail_create ? nullptr : real(time, format, flags, width, height, block);
    watch.created += image != nullptr;
    watch.last_result = image;
    return image;
}

extern "C" __attribute__((visibility("default"))) void ox_image_delete(ox_image *image) noexcept {
    using Fn = void (*)(ox_image *);
    static const Fn real = sytest::next_definition<Fn>("ox_image_delete");
    // Deleting null is forwarded but not counted, which keeps created - released equal to the
    // number of live images.
    watch.released += image != nullptr;
    real(image);
}

extern "C" __attribute__((visibility("default"))) const uint8_t *
ox_image_read_pixels_c(const ox_image *image, int32_t plane, int32_t *stride) noexcept {
    using Fn = const uint8_t *(*)(const ox_image *, int32_t, int32_t *);
    static const Fn real = sytest::next_definition<Fn>("ox_image_read_pixels_c");
    // The null check matters because fake_source is normally null: without it, a null image would
    // match and be served the fake planes. The plane range keeps the index inside the arrays of
    // three; any other plane number goes to the real library.
    if (image != nullptr && image == watch.fake_source && plane >= 0 && plane < 3) {
        *stride = watch.fake_stride[plane];
        return watch.fake_plane[plane];
    }
    return real(image, plane, stride);
}

namespace {

using sytest::ImagePtr;

// Not zero, so that a conversion which loses the level and hands over a zeroed word is noticed.
constexpr int32_t kLod = 3;

// The creation template with kLod in word 0.
std::array<int32_t, OX_CREATE_BLOCK_WORDS> template_block(int32_t lod) {
    std::array<int32_t, OX_CREATE_BLOCK_WORDS> block{};
    block[0] = lod;
    // The words not set here stay zero. The tests compare the block as a whole, so a difference in
    // any word fails them.
    block[3] = block[4] = block[5] = 5;
    block[6] = block[7] = block[8] = -1;
    return block;
}

// Calls the interposed function above, so making a source this way also overwrites the last
// creation recorded in watch.
ImagePtr make_image_with_lod(int32_t format, int32_t width, int32_t height, int64_t time, int32_t lod) {
    const auto block = template_block(lod);
    return ImagePtr(ox_image_create(time, format, IMAGE_CREATE_FLAGS, width, height, block.data()));
}

// A byte pattern that reaches every value and differs between planes and rows.
uint8_t pattern(int32_t x, int32_t y, int32_t plane, uint32_t seed) {
    // The products are unsigned so that they wrap instead of overflowing. The shifts below bring
    // high bits down into the low byte, the only part that is kept.
    uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u ^
                 static_cast<uint32_t>(plane) * 97u ^ seed;
    v ^= v >> 13;
    v *= 0x5bd1e995u;
    v ^= v >> 15;
    return static_cast<uint8_t>(v);
}

// The assertion returns from this helper only: with a null plane the test is marked as failed, but
// the caller carries on. Bytes between the width and the stride are not written.
void fill_pattern(ox_image *image, int32_t plane, uint32_t seed) {
    int32_t stride = 0;
    uint8_t *p = ox_image_write_pixels_c(image, plane, &stride);
    ASSERT_NE(p, nullptr);
    for (int32_t y = 0; y < ox_image_get_height(image); ++y) {
        for (int32_t x = 0; x < ox_image_get_width(image); ++x) {
            // The row offset is widened before the multiplication, so it is not limited to 32 bits
            // on a 64-bit target.
            p[static_cast<std::ptrdiff_t>(y) * stride + x] = pattern(x, y, plane, seed);
        }
    }
}

enum class Direction { ToYc, ToRgb };

// Pairs a whole-image conversion with the pixel function that defines its right answer, so each
// test can run the same steps over both directions. The arrays given to pixel are in plane order.
struct Conversion {
    Direction direction;
    int32_t from, to;
    ox_image *(*convert)(const ox_image *);
    void (*pixel)(const uint8_t in[3], uint8_t out[3]);
};

// Adapts the exported function, which takes three output pointers and then three values, to the
// array form that Conversion::pixel needs.
void pixel_rgb2yc(const uint8_t in[3], uint8_t out[3]) {
    sy_color_pixel_rgb2yc(&out[0], &out[1], &out[2], in[0], in[1], in[2]);
}
void pixel_yc2rgb(const uint8_t in[3], uint8_t out[3]) {
    sy_color_pixel_yc2rgb(&out[0], &out[1], &out[2], in[0], in[1], in[2]);
}

const Conversion kConversions[] = {
    {Direction::ToYc, IMAGE_FORMAT_RGB, IMAGE_FORMAT_YC, sy_color_rgb2yc, pixel_rgb2yc},
    {Direction::ToRgb, IMAGE_FORMAT_YC, IMAGE_FORMAT_RGB, sy_color_yc2rgb, pixel_yc2rgb},
};

// Every pixel of result is what the pixel function makes of the same pixel of
// the three source planes.
void expect_pixelwise(const Conversion &c, const std::vector<uint8_t> (&in)[3], const ox_image *result, int32_t width,
                      int32_t height) {
    const std::vector<uint8_t> out[3] = {sytest::plane_samples(result, 0), sytest::plane_samples(result, 1),
                                         sytest::plane_samples(result, 2)};
    const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The sizes are checked before anything is indexed. Both sides must hold width * height
    // samples with no row padding, so that one index i means the same pixel in all six planes.
    for (int p = 0; p < 3; ++p) {
        ASSERT_EQ(out[p].size(), n);
        ASSERT_EQ(in[p].size(), n);
    }
    // Counted and reported once, so that a broken conversion gives one message per image instead
    // of one per sample.
    int64_t mismatches = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t source[3] = {in[0][i], in[1][i], in[2][i]};
        uint8_t expected[3] = {0, 0, 0};
        c.pixel(source, expected);
        for (int p = 0; p < 3; ++p) {
            mismatches += out[p][i] != expected[p];
        }
    }
    EXPECT_EQ(mismatches, 0) << width << "x" << height;
}

TEST(ColorImage, ConversionsMatchThePixelFunctionsAtOddSizes) {
    // Widths just below, at and just above 16, plus others that leave a remainder (100 is 6 * 16 +
    // 4), make rows end at different points of a vector step. The 1- and 2-pixel widths have no
    // full step of 16 at all.
    const int32_t sizes[][2] = {{1, 1}, {17, 5}, {16, 1}, {15, 2}, {33, 3}, {2, 9}, {100, 4}};
    for (const Conversion &c : kConversions) {
        for (const auto &size : sizes) {
            const int32_t w = size[0], h = size[1];
            // Needs more than 32 bits, so a truncated time would show, and changes with the width,
            // so a time left over from another size would mostly show too.
            const int64_t time = 1234567890123 + w;
            ImagePtr source = sytest::make_image(c.from, w, h, time);
            ASSERT_NE(source, nullptr);
            for (int32_t p = 0; p < 3; ++p) {
                fill_pattern(source.get(), p, static_cast<uint32_t>(w * 31 + h));
            }
            // Taken before the conversion: these copies are both the input for the expected values
            // and the reference for checking that the source was left unchanged.
            const std::vector<uint8_t> in[3] = {sytest::plane_samples(source.get(), 0),
                                                sytest::plane_samples(source.get(), 1),
                                                sytest::plane_samples(source.get(), 2)};
            ImagePtr result(c.convert(source.get()));
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(ox_image_get_format(result.get()), c.to);
            EXPECT_EQ(ox_image_get_width(result.get()), w);
            EXPECT_EQ(ox_image_get_height(result.get()), h);
            EXPECT_EQ(ox_image_get_time(result.get()), time);
            expect_pixelwise(c, in, result.get(), w, h);
            for (int32_t p = 0; p < 3; ++p) {
                EXPECT_EQ(sytest::plane_samples(source.get(), p), in[p]) << "source plane " << p << " changed";
            }
        }
    }
}

TEST(ColorImage, EveryInputTripleConvertsLikeThePixelFunctions) {
    // 4096 x 4096 pixels hold each of the 2^24 triples once, so the image
    // loops are checked against the pixel functions on every input.
    constexpr int32_t kSide = 4096;
    for (const Conversion &c : kConversions) {
        ImagePtr source = sytest::make_image(c.from, kSide, kSide);
        ASSERT_NE(source, nullptr);
        uint8_t *in[3];
        int32_t in_stride[3];
        for (int32_t p = 0; p < 3; ++p) {
            in[p] = ox_image_write_pixels_c(source.get(), p, &in_stride[p]);
            ASSERT_NE(in[p], nullptr);
        }
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                // The triple's high byte goes to plane 0, the middle one to plane 1 and the low
                // one to plane 2. For y = 1 and x = 2 it is 4098, or 0x001002, which gives the
                // samples 0, 16 and 2.
                const uint32_t triple = static_cast<uint32_t>(y) * kSide + static_cast<uint32_t>(x);
                for (int32_t p = 0; p < 3; ++p) {
                    in[p][static_cast<std::ptrdiff_t>(y) * in_stride[p] + x] =
                        static_cast<uint8_t>(triple >> (16 - 8 * p));
                }
            }
        }
        ImagePtr result(c.convert(source.get()));
        ASSERT_NE(result, nullptr);
        const uint8_t *out[3];
        int32_t out_stride[3];
        // The planes are read in place through their own strides, which saves copying 16 MiB for
        // each of them.
        for (int32_t p = 0; p < 3; ++p) {
            out[p] = ox_image_read_pixels_c(result.get(), p, &out_stride[p]);
            ASSERT_NE(out[p], nullptr);
        }
        int64_t mismatches = 0;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t source_pixel[3], expected[3];
                for (int32_t p = 0; p < 3; ++p) {
                    source_pixel[p] = in[p][static_cast<std::ptrdiff_t>(y) * in_stride[p] + x];
                }
                c.pixel(source_pixel, expected);
                for (int32_t p = 0; p < 3; ++p) {
                    mismatches += out[p][static_cast<std::ptrdiff_t>(y) * out_stride[p] + x] != expected[p];
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "from format " << c.from;
    }
}

TEST(ColorImage, AllBlueBecomesOneYcColourWithTheSourceLevelOfDetail) {
    ImagePtr rgb = make_image_with_lod(IMAGE_FORMAT_RGB, 17, 5, 987654321, kLod);
    ASSERT_NE(rgb, nullptr);
    // Confirms that the image library takes word 0 of the block as the level of detail; the checks
    // on the results below rely on that.
    ASSERT_EQ(ox_image_get_lod(rgb.get()), kLod);
    sytest::fill_plane(rgb.get(), 0, 0);
    sytest::fill_plane(rgb.get(), 1, 0);
    sytest::fill_plane(rgb.get(), 2, 255);

    ImagePtr yc(sy_color_rgb2yc(rgb.get()));
    ASSERT_NE(yc, nullptr);
    // watch holds only the latest creation, so these checks must come before the conversion back,
    // which overwrites it.
    EXPECT_EQ(watch.format, IMAGE_FORMAT_YC);
    EXPECT_EQ(watch.flags, 5);
    EXPECT_EQ(watch.time, 987654321);
    // Needed before the comparison: the source was created with an equal block, so if the
    // conversion passed none, the words left in watch would still match.
    ASSERT_TRUE(watch.block_given);
    EXPECT_EQ(watch.block, template_block(kLod));
    EXPECT_EQ(ox_image_get_lod(yc.get()), kLod);
    // The source is a single colour, so all 85 samples of a plane must be equal, including the
    // 17th pixel of each row, which lies past a step of 16.
    const uint8_t expected[3] = {29, 255, 108};
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(sytest::plane_samples(yc.get(), p), std::vector<uint8_t>(17 * 5, expected[p])) << "plane " << p;
    }

    // And the way back hands over a block made the same way.
    ImagePtr back(sy_color_yc2rgb(yc.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(watch.format, IMAGE_FORMAT_RGB);
    EXPECT_EQ(watch.flags, 5);
    ASSERT_TRUE(watch.block_given);
    EXPECT_EQ(watch.block, template_block(kLod));
    EXPECT_EQ(ox_image_get_lod(back.get()), kLod);
    EXPECT_EQ(ox_image_get_time(back.get()), 987654321);
    const uint8_t blue_again[3] = {2, 0, 254}; // (29, 255, 108) back to RGB
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(sytest::plane_samples(back.get(), p), std::vector<uint8_t>(17 * 5, blue_again[p])) << "plane " << p;
    }
}

TEST(ColorImage, RoundTripStaysWithin3) {
    ImagePtr rgb = sytest::make_image(IMAGE_FORMAT_RGB, 37, 11, 5);
    ASSERT_NE(rgb, nullptr);
    for (int32_t p = 0; p < 3; ++p) {
        fill_pattern(rgb.get(), p, 77);
    }
    ImagePtr yc(sy_color_rgb2yc(rgb.get()));
    ASSERT_NE(yc, nullptr);
    ImagePtr back(sy_color_yc2rgb(yc.get()));
    ASSERT_NE(back, nullptr);
    int worst = 0;
    for (int32_t p = 0; p < 3; ++p) {
        const auto before = sytest::plane_samples(rgb.get(), p);
        const auto after = sytest::plane_samples(back.get(), p);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) {
            // The bytes are promoted to int before the subtraction, so a sample that falls from 3
            // to 0 counts the same as one that rises from 0 to 3.
            worst = std::max(worst, std::abs(before[i] - after[i]));
        }
    }
    // The conversion is not exactly reversible: pure blue (0, 0, 255) comes back as (2, 0, 254) in
    // the test above, a difference of 2.
    EXPECT_LE(worst, 3);
}

TEST(ColorImage, EachSourcePlaneIsReadWithItsOwnStride) {
    // Source planes with three different strides, none that of the result,
    // each in a buffer that ends with the last sample (so an overrun is
    // caught under AddressSanitizer).
    constexpr int32_t w = 17, h = 5;
    const int32_t strides[3] = {23, 17, 40};
    for (const Conversion &c : kConversions) {
        ImagePtr source = sytest::make_image(c.from, w, h, 42);
        ASSERT_NE(source, nullptr);
        std::vector<uint8_t> planes[3];
        std::vector<uint8_t> packed[3];
        for (int32_t p = 0; p < 3; ++p) {
            // The last row has no padding, giving 4 * 23 + 17 = 109, 85 and 177 bytes. The gaps in
            // the other rows keep 0xEE, so reading a plane with another plane's stride picks up
            // wrong samples.
            planes[p].assign(static_cast<std::size_t>((h - 1) * strides[p] + w), 0xEE);
            for (int32_t y = 0; y < h; ++y) {
                for (int32_t x = 0; x < w; ++x) {
                    const uint8_t v = pattern(x, y, p, 9);
                    planes[p][static_cast<std::size_t>(y * strides[p] + x)] = v;
                    // The same samples without the gaps, in the row order that expect_pixelwise
                    // expects.
                    packed[p].push_back(v);
                }
            }
            watch.fake_plane[p] = planes[p].data();
            watch.fake_stride[p] = strides[p];
        }
        // Redirected only for the conversion itself. It is cleared before the assertion that could
        // leave the test, because the planes vectors die with this iteration and a later read must
        // not reach them.
        watch.fake_source = source.get();
        ImagePtr result(c.convert(source.get()));
        watch.fake_source = nullptr;
        ASSERT_NE(result, nullptr);
        expect_pixelwise(c, packed, result.get(), w, h);
    }
}

TEST(ColorImage, NullAndWrongFormatsAreRefusedWithoutMakingAnImage) {
    EXPECT_EQ(sy_color_rgb2yc(nullptr), nullptr);
    EXPECT_EQ(sy_color_yc2rgb(nullptr), nullptr);
    EXPECT_EQ(sy_color_field2rgb(nullptr), nullptr);
    // The field conversion is not listed, since it does not test the format; the FieldImage tests
    // below cover what it accepts.
    struct {
        ox_image *(*convert)(const ox_image *);
        int32_t format;
    } const refusals[] = {
        {sy_color_rgb2yc, IMAGE_FORMAT_YC},    {sy_color_rgb2yc, IMAGE_FORMAT_LUMA},
        {sy_color_rgb2yc, IMAGE_FORMAT_FIELD}, {sy_color_yc2rgb, IMAGE_FORMAT_RGB},
        {sy_color_yc2rgb, IMAGE_FORMAT_LUMA},  {sy_color_yc2rgb, IMAGE_FORMAT_FIELD},
    };
    for (const auto &r : refusals) {
        ImagePtr source = sytest::make_image(r.format, 6, 4);
        ASSERT_NE(source, nullptr);
        // Read after the source is made, so that only an image created by the conversion would
        // change the count.
        const int64_t created = watch.created;
        EXPECT_EQ(r.convert(source.get()), nullptr) << "format " << r.format;
        EXPECT_EQ(watch.created, created) << "format " << r.format;
    }
}

TEST(ColorImage, ImageLibraryRefusingTheResultGivesNull) {
    ImagePtr rgb = sytest::make_image(IMAGE_FORMAT_RGB, 8, 3);
    ImagePtr yc = sytest::make_image(IMAGE_FORMAT_YC, 8, 3);
    ImagePtr field = sytest::make_image(IMAGE_FORMAT_FIELD, 8, 3);
    // All three sources must exist before fail_create is set, as that switch refuses every
    // creation.
    ASSERT_TRUE(rgb && yc && field);
    // Nothing can be created while the switch is on, so a change in this difference would mean
    // that a conversion released an image, such as its source.
    const int64_t live = watch.created - watch.released;
    watch.fail_create = true;
    // These are EXPECT and not ASSERT so that a failure still reaches the line that turns
    // fail_create off for the tests that follow.
    EXPECT_EQ(sy_color_rgb2yc(rgb.get()), nullptr);
    EXPECT_EQ(sy_color_yc2rgb(yc.get()), nullptr);
    EXPECT_EQ(sy_color_field2rgb(field.get()), nullptr);
    watch.fail_create = false;
    EXPECT_EQ(watch.created - watch.released, live);
}

TEST(ColorImage, EmptySourceGivesWhatTheImageLibraryMade) {
    for (const Conversion &c : kConversions) {
        ImagePtr source = sytest::make_image(c.from, 0, 0);
        if (source == nullptr) {
            GTEST_SKIP() << "the image library makes no empty images";
        }
        ImagePtr result(c.convert(source.get()));
        // Also holds when the library refused the result: both sides are then null.
        EXPECT_EQ(result.get(), watch.last_result);
    }
}

TEST(FieldImage, LabelsArePaintedRawSo255IsGreen) {
    const uint8_t labels[] = {0, 1, 2, 13, 255};
    // One row per label, with the columns R, G and B matching planes 0 to 2. Labels 1 and 13 share
    // the same red.
    const uint8_t expected[][3] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {255, 0, 0}, {0, 255, 0}};
    ImagePtr field = make_image_with_lod(IMAGE_FORMAT_FIELD, 5, 1, 777, kLod);
    ASSERT_NE(field, nullptr);
    int32_t stride = 0;
    uint8_t *plane = ox_image_write_pixels_c(field.get(), 1, &stride);
    ASSERT_NE(plane, nullptr);
    // The image has a single row, so the stride is not needed to place the labels.
    std::copy(std::begin(labels), std::end(labels), plane);

    ImagePtr rgb(sy_color_field2rgb(field.get()));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(ox_image_get_format(rgb.get()), IMAGE_FORMAT_RGB);
    EXPECT_EQ(ox_image_get_width(rgb.get()), 5);
    EXPECT_EQ(ox_image_get_height(rgb.get()), 1);
    EXPECT_EQ(ox_image_get_time(rgb.get()), 777);
    EXPECT_EQ(watch.flags, 5);
    // Creating the field did pass a block and set this flag to true, so false can only come from
    // the conversion's own creation.
    EXPECT_FALSE(watch.block_given) << "the level of detail is not handed on";
    for (int32_t p = 0; p < 3; ++p) {
        const auto out = sytest::plane_samples(rgb.get(), p);
        ASSERT_EQ(out.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(out[i], expected[i][p]) << "label " << int{labels[i]} << " plane " << p;
        }
    }
    // The pixel conversion reduces the label and paints 255 black.
    uint8_t r = 1, g = 1, b = 1;
    // The outputs start at 1, so a call that wrote nothing would leave a sum of 3 and fail.
    sy_color_pixel_field2rgb(255, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
}

TEST(FieldImage, EveryLabelTakesItsTableEntryAndPlane0IsIgnored) {
    // 16 x 16 labels 0..255, once with plane 0 cleared and once filled: the
    // results must agree and be the raw table look-up.
    ImagePtr results[2];
    for (int variant = 0; variant < 2; ++variant) {
        ImagePtr field = sytest::make_image(IMAGE_FORMAT_FIELD, 16, 16, 3);
        ASSERT_NE(field, nullptr);
        int32_t stride = 0;
        uint8_t *plane = ox_image_write_pixels_c(field.get(), 1, &stride);
        ASSERT_NE(plane, nullptr);
        for (int32_t k = 0; k < 256; ++k) {
            // Label k goes to row k / 16 and column k % 16: label 37 is in row 2, column 5. Packed
            // row by row, the sample index in the result is therefore the label itself.
            plane[(k / 16) * stride + k % 16] = static_cast<uint8_t>(k);
        }
        sytest::fill_plane(field.get(), 0, variant == 0 ? 0 : 0xA5); // no-op if the format has no plane 0
        results[variant].reset(sy_color_field2rgb(field.get()));
        ASSERT_NE(results[variant], nullptr);
    }
    // Indexed with the whole byte, without the reduction that the pixel function applies, so 255
    // reads the last entry.
    const uint8_t *tables[3] = {lut_flag_r, lut_flag_g, lut_flag_b};
    for (int32_t p = 0; p < 3; ++p) {
        const auto a = sytest::plane_samples(results[0].get(), p);
        const auto b = sytest::plane_samples(results[1].get(), p);
        EXPECT_EQ(a, b) << "plane " << p;
        ASSERT_EQ(a.size(), 256u);
        for (int k = 0; k < 256; ++k) {
            EXPECT_EQ(a[static_cast<std::size_t>(k)], tables[p][k]) << "label " << k << " plane " << p;
        }
    }
}

TEST(FieldImage, AnyFormatIsReadThroughPlane1) {
    // The format is not tested: an RGB source paints its G plane as labels.
    ImagePtr source = sytest::make_image(IMAGE_FORMAT_RGB, 3, 2, 11);
    ASSERT_NE(source, nullptr);
    // Each plane holds a different label, so the colour tells which one was read. Label 1 is red
    // and label 2 blue in the test above, so all-blue output means that plane 1 was used.
    sytest::fill_plane(source.get(), 0, 1);
    sytest::fill_plane(source.get(), 1, 2);
    sytest::fill_plane(source.get(), 2, 3);
    ImagePtr rgb(sy_color_field2rgb(source.get()));
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(sytest::plane_samples(rgb.get(), 0), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(sytest::plane_samples(rgb.get(), 1), std::vector<uint8_t>(6, 0));
    EXPECT_EQ(sytest::plane_samples(rgb.get(), 2), std::vector<uint8_t>(6, 255));
}

TEST(FieldImage, LumaSourceHasNoLabelsAndGivesNullWithoutLeak) {
    ImagePtr luma = sytest::make_image(IMAGE_FORMAT_LUMA, 8, 8, 1);
    ASSERT_NE(luma, nullptr);
    int32_t stride = -1;
    ASSERT_EQ(ox_image_read_pixels_c(luma.get(), 1, &stride), nullptr) << "a luma image has no plane 1";
    // Creation is allowed to succeed here, so the balance holds only if a result made before the
    // missing plane was noticed is released again.
    const int64_t live = watch.created - watch.released;
    EXPECT_EQ(sy_color_field2rgb(luma.get()), nullptr);
    EXPECT_EQ(watch.created - watch.released, live);
}

} // namespace
