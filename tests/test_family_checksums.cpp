// One seeded checksum per family. Each family runs a loop of random cases
// (parameters from the test's own generator, the library's noise from
// random() seeded afresh for every case) and folds the whole output, every
// sample of every plane and every byte of every saved file, together with the
// next number of the random() stream (which shows how many the call drew),
// into one 64-bit value that is compared with the one recorded below. The
// same values must come out natively and under qemu-aarch64, so a mismatch
// there names the family whose arithmetic differs.
//
// Only the shared object and its public API are used, as a user links them.
//
// SY_FAMILY_CHECKSUM_DUMP=<file> appends one line per case (family, case,
// the case's own checksum), to find the cases on which two machines differ
// (diff the two files).
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "scene/scene_build.hpp"
#include "seeded.h"
#include "sypolygon.hpp"

namespace {

// The seeded parameters of the cases (see seeded.h: one draw per call).
class Generator : public sytest::SplitMix64 {
public:
    using SplitMix64::SplitMix64;
    bool one_in(int32_t n) { return in(1, n) == 1; }
    // A float in [lo, hi) made exactly from 24 random bits.
    float unit(float lo, float hi) { return lo + static_cast<float>(next() >> 40) * 0x1p-24f * (hi - lo); }
    int16_t coord(int32_t lo, int32_t hi) { return static_cast<int16_t>(in(lo, hi)); }
};

using Checksum = sytest::Fnv1a;

constexpr int32_t kFormats[] = {IMAGE_FORMAT_LUMA, IMAGE_FORMAT_FIELD, IMAGE_FORMAT_YC, IMAGE_FORMAT_RGB};

// The image's size, format, time and every sample of planes 0 to 2, row by
// row without the padding; a plane the format lacks is folded as a marker.
void fold_image(Checksum &sum, const sy::image &image) {
    if (!image) {
        sum.add(int32_t{-1});
        return;
    }
    const int32_t w = image.get_width();
    const int32_t h = image.get_height();
    sum.add(w);
    sum.add(h);
    sum.add(image.get_format());
    sum.add(image.get_time());
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t stride = 0;
        const uint8_t *p = image.read_pixels_c(plane, stride);
        if (p == nullptr) {
            sum.add(int32_t{-2});
            continue;
        }
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *row = p + static_cast<std::ptrdiff_t>(y) * stride;
            for (int32_t x = 0; x < w; ++x) {
                sum.add_byte(row[x]);
            }
        }
    }
}

// A new image of the given format with random samples in every plane it has.
sy::image random_image(Generator &g, int32_t format, int32_t max_width, int32_t max_height) {
    const int32_t w = g.in(1, max_width);
    const int32_t h = g.in(1, max_height);
    sy::image image = sy::image::create(g.in(0, 1'000'000), format, IMAGE_CREATE_FLAGS, w, h);
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t stride = 0;
        uint8_t *p = image.write_pixels_c(plane, stride);
        if (p == nullptr) {
            continue;
        }
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                p[static_cast<std::ptrdiff_t>(y) * stride + x] = static_cast<uint8_t>(g.next() >> 56);
            }
        }
    }
    return image;
}

// Rectangles, circles and vertex lists (one or two points among them) that
// lie across the image, partly outside it, or beside it.
sy::polygon random_polygon(Generator &g, int32_t w, int32_t h) {
    const int32_t kind = g.in(0, 3);
    if (kind >= 2) {
        std::vector<sy_point> points(static_cast<std::size_t>(g.in(1, 10)));
        for (sy_point &p : points) {
            p = {g.coord(-10, w + 10), g.coord(-10, h + 10)};
        }
        return sy::polygon::create(points);
    }
    const int16_t x = g.coord(-12, w);
    const int16_t y = g.coord(-12, h);
    if (kind == 1) {
        return sy::polygon::create_as_circle(x, y, g.coord(1, (w > h ? w : h) / 2 + 4));
    }
    const int16_t width = g.coord(1, w + 12);
    return sy::polygon::create_as_rect(x, y, width, g.coord(1, h + 12));
}

// Colour (grey now and then, which paints plane 0's values into all three,
// and now and then outside 0..1, which the setter clamps), noise and softness.
void random_paint(Generator &g, sy::polygon &polygon) {
    if (g.one_in(4)) {
        polygon.set_color_all(g.unit(-0.1f, 1.1f));
    } else {
        const float y = g.unit(-0.1f, 1.1f);
        const float cb = g.unit(0.0f, 1.0f);
        polygon.set_color(y, cb, g.unit(0.0f, 1.0f));
    }
    polygon.set_noise(g.one_in(4) ? 0.0f : g.unit(0.0f, 0.3f));
    polygon.set_edge_smooth(g.one_in(3) ? 0.0f : g.unit(-0.5f, 2.0f));
    polygon.set_visible(!g.one_in(16));
}

// Where one case of a family leaves its mark: the family's checksum, and the
// dump line of the case.
class CaseFold {
public:
    CaseFold(Checksum &family, std::FILE *dump, const char *name, int index)
        : family_(family), dump_(dump), name_(name), index_(index) {}
    ~CaseFold() {
        family_.add(sum.value());
        if (dump_ != nullptr) {
            std::fprintf(dump_, "%s %d %016llx\n", name_, index_, static_cast<unsigned long long>(sum.value()));
        }
    }
    CaseFold(const CaseFold &) = delete;
    CaseFold &operator=(const CaseFold &) = delete;
    Checksum sum;

private:
    Checksum &family_;
    std::FILE *dump_;
    const char *name_;
    int index_;
};

// A scratch directory for the files a family saves, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sy_checksum_XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~ScratchDir() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The bytes of the file, which is then removed; a marker when there is none.
void fold_file(Checksum &sum, const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        sum.add(int32_t{-3});
        return;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sum.add(static_cast<int64_t>(bytes.size()));
    for (const char b : bytes) {
        sum.add_byte(static_cast<uint8_t>(b));
    }
    std::remove(path.c_str());
}

// The library's noise for one case: random() seeded from the generator, and
// after the calls the stream's next number, so a change in how many numbers
// were drawn shows as well.
void seed_noise(Generator &g) {
    srandom(static_cast<unsigned>(g.next() >> 32));
}
void fold_stream_position(Checksum &sum) {
    sum.add(static_cast<int64_t>(random()));
}

struct Context {
    std::FILE *dump;
    const ScratchDir &scratch;
    // Cases whose output shows the family at work (pixels painted, an image
    // converted, a file saved), so that a broken generator cannot pass with
    // a checksum of trivial cases.
    int &working;
};

uint64_t image_checksum(const sy::image &image) {
    Checksum sum;
    fold_image(sum, image);
    return sum.value();
}

// ---- The families -------------------------------------------------------

// Random polygons painted into random images, filled or as outlines: the
// same cases for both, each family from its own seed.
void paint_family(Checksum &family, const Context &context, uint64_t seed, const char *name,
                  int (sy::polygon::*paint)(sy::image &) const) {
    Generator g(seed);
    for (int index = 0; index < 1500; ++index) {
        CaseFold fold(family, context.dump, name, index);
        sy::image image = random_image(g, kFormats[g.in(0, 3)], 40, 32);
        sy::polygon polygon = random_polygon(g, image.get_width(), image.get_height());
        random_paint(g, polygon);
        const uint64_t before = image_checksum(image);
        seed_noise(g);
        fold.sum.add(int32_t{(polygon.*paint)(image)});
        fold_stream_position(fold.sum);
        fold_image(fold.sum, image);
        context.working += image_checksum(image) != before;
    }
}

void fill_family(Checksum &family, const Context &context) {
    paint_family(family, context, 0x5eed'f111'0000'0001, "fill", &sy::polygon::draw);
}

void outline_family(Checksum &family, const Context &context) {
    paint_family(family, context, 0x5eed'0071'0000'0002, "outline", &sy::polygon::draw_contour);
}

// Pixel and image conversions, the field palette and identity colours. The
// image sizes are odd and even, wide and narrow, so that any vector kernel's
// main loop and its tail both take part.
void colour_family(Checksum &family, const Context &context) {
    Generator g(0x5eed'c010'0000'0003);
    for (int index = 0; index < 500; ++index) {
        CaseFold fold(family, context.dump, "colour", index);
        for (int k = 0; k < 64; ++k) {
            uint8_t out[3] = {};
            const auto r = static_cast<uint8_t>(g.in(0, 255));
            const auto gr = static_cast<uint8_t>(g.in(0, 255));
            const auto b = static_cast<uint8_t>(g.in(0, 255));
            sy_color_pixel_rgb2yc(&out[0], &out[1], &out[2], r, gr, b);
            fold.sum.add(uint32_t{out[0]} | uint32_t{out[1]} << 8 | uint32_t{out[2]} << 16);
            // Inputs beyond 0..255 as well, which the conversion must clamp.
            const int32_t y = g.in(-300, 600);
            const int32_t cb = g.in(-300, 600);
            sy_color_pixel_yc2rgb(&out[0], &out[1], &out[2], y, cb, g.in(-300, 600));
            fold.sum.add(uint32_t{out[0]} | uint32_t{out[1]} << 8 | uint32_t{out[2]} << 16);
            sy_color_pixel_field2rgb(static_cast<uint8_t>(g.in(0, 255)), &out[0], &out[1], &out[2]);
            fold.sum.add(uint32_t{out[0]} | uint32_t{out[1]} << 8 | uint32_t{out[2]} << 16);
        }
        sy::polygon polygon = sy::polygon::create_as_rect(0, 0, 2, 2);
        polygon.set_id(g.one_in(8) ? static_cast<int32_t>(g.next()) : g.in(-50, 500));
        polygon.set_color_using_id();
        for (int c = 0; c < 3; ++c) {
            fold.sum.add(polygon.get_color()[c]);
        }
        // Each conversion on its own format, then every conversion on an
        // image of any format: those a conversion does not take give null,
        // which is folded too.
        const sy::image rgb = random_image(g, IMAGE_FORMAT_RGB, 80, 12);
        const sy::image yc = random_image(g, IMAGE_FORMAT_YC, 80, 12);
        const sy::image field = random_image(g, IMAGE_FORMAT_FIELD, 80, 12);
        const sy::image any = random_image(g, kFormats[g.in(0, 3)], 80, 12);
        const sy::image converted[] = {rgb.rgb2yc(), rgb.rgb2yc().yc2rgb(), yc.yc2rgb(),    field.field2rgb(),
                                       any.rgb2yc(), any.yc2rgb(),          any.field2rgb()};
        int made = 0;
        for (const sy::image &image : converted) {
            fold_image(fold.sum, image);
            made += static_cast<bool>(image);
        }
        context.working += made >= 5;
    }
}

void saver_family(Checksum &family, const Context &context) {
    Generator g(0x5eed'5a4e'0000'0004);
    for (int index = 0; index < 300; ++index) {
        CaseFold fold(family, context.dump, "saver", index);
        const sy::image image = random_image(g, kFormats[g.in(0, 3)], 48, 32);
        const std::string path = context.scratch.file("saved_" + std::to_string(index));
        const int32_t saved = image.to_disk(path.c_str());
        fold.sum.add(saved);
        fold_file(fold.sum, path);
        context.working += saved == 1;
    }
}

// Scenes of up to six objects, with outlines of up to eight points (none,
// now and then) reaching past the borders, and motion lines that the overlay
// has to clip; the fraction bits range over 0 to 14.
void overlay_family(Checksum &family, const Context &context) {
    Generator g(0x5eed'0e41'0000'0005);
    for (int index = 0; index < 300; ++index) {
        CaseFold fold(family, context.dump, "overlay", index);
        const int32_t bits = g.one_in(4) ? g.in(0, 14) : 8;
        const int32_t one = int32_t{1} << bits;
        const int32_t reach = one + one / 4 + 1;
        sy::scene objects = sy::scene::create(bits);
        const int32_t count = g.in(0, 6);
        for (int32_t k = 0; k < count; ++k) {
            std::vector<sy_point> outline(static_cast<std::size_t>(g.one_in(8) ? 0 : g.in(1, 8)));
            for (sy_point &p : outline) {
                p = {g.coord(-reach, reach), g.coord(-reach, reach)};
            }
            const int32_t id = g.in(-5, 200);
            const int32_t motion_x = g.in(-3 * one, 3 * one);
            ASSERT_EQ(objects.add_object(id, outline, motion_x, g.in(-3 * one, 3 * one)), 0);
        }
        const int32_t formats[] = {IMAGE_FORMAT_LUMA, IMAGE_FORMAT_YC, IMAGE_FORMAT_RGB};
        const sy::image image = random_image(g, formats[g.in(0, 2)], 48, 36);
        const std::string path = context.scratch.file("overlay_" + std::to_string(index));
        seed_noise(g);
        const int32_t saved = image.scene_to_disk(objects, path.c_str());
        fold.sum.add(saved);
        fold_stream_position(fold.sum);
        fold_file(fold.sum, path);
        context.working += saved == 1 && count > 0;
    }
}

struct Family {
    const char *name;
    void (*run)(Checksum &, const Context &);
    int working; // at least this many cases show the family at work
    // A deliberate change of a family's output records the new value that
    // the failure prints, once x86-64 and aarch64 agree on it.
    uint64_t recorded;
};

// Test names and failures name the family.
void PrintTo(const Family &family, std::ostream *out) {
    *out << family.name;
}

class FamilyChecksum : public testing::TestWithParam<Family> {};

TEST_P(FamilyChecksum, SeededCasesGiveTheRecordedChecksum) {
    const Family &family = GetParam();
    const ScratchDir scratch;
    ASSERT_TRUE(scratch.ok());
    const char *dump_path = std::getenv("SY_FAMILY_CHECKSUM_DUMP");
    std::FILE *dump = dump_path != nullptr ? std::fopen(dump_path, "a") : nullptr;
    Checksum sum;
    int working = 0;
    family.run(sum, Context{dump, scratch, working});
    if (dump != nullptr) {
        std::fclose(dump);
    }
    EXPECT_GE(working, family.working) << family.name << ": " << working << " cases at work";
    EXPECT_EQ(sum.value(), family.recorded) << family.name << ": checksum " << std::hex << std::showbase << sum.value();
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyChecksum,
                         testing::Values(Family{"fill", fill_family, 900, 0x1a8f36eac3427a79},
                                         Family{"outline", outline_family, 1000, 0x7f5a18798755ea49},
                                         Family{"colour", colour_family, 350, 0x857d637a734e1e76},
                                         Family{"saver", saver_family, 300, 0xf6fd59460091dbe3},
                                         Family{"overlay", overlay_family, 230, 0x43bbd55042ac7592}),
                         [](const testing::TestParamInfo<Family> &param_info) {
                             return std::string(param_info.param.name);
                         });

} // namespace
