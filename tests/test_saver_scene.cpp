// Scene points to pixels, and the scene overlay watched call by call: the
// scene, geometry and image calls it makes are interposed and recorded, and
// every segment it draws is seen at the raster library's line call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "image_fixture.h"
#include "interpose.h"
#include "platform/geometry.h"
#include "platform/logger.h"
#include "platform/lumo.h"
#include "platform/scene.h"
#include "platform/vision.h"
#include "reference_noise.h"
#include "scene/scene_build.h"
#include "sy_polygon.h"
#include "sy_saver.h"
#include "sypolygon.hpp"

namespace {

using sytest::read_file;

// Direction matters in a comparison: the same line drawn from the other end is a different
// Segment. The defaulted equality is what lets whole vectors of segments be checked in one
// EXPECT_EQ.
struct Segment {
    int32_t x0, y0, x1, y1;
    bool operator==(const Segment &) const = default;
};

// One pixel store with its arguments as the caller passed them; value is compared later with a
// colour component converted by q16.
struct Write {
    int32_t plane, x, y, value;
};

// Gates all three logs below. The interposed functions stay active for the whole process, so
// fixture setup and direct library calls would be logged too if this were left on.
bool g_recording = false;
// Names of the interposed calls in order, with the property number appended for property queries.
// Pixel stores are left out and go to g_writes instead, so they do not clutter the expected call
// lists.
std::vector<std::string> g_calls;
std::vector<Segment> g_segments;
std::vector<Write> g_writes;

// Overrides of what the scene and geometry libraries hand back.
bool g_override_bits = false;
// Handed out by address from scene_get_prop, so it has to outlive that call; a local variable
// there would leave the caller with a dangling pointer.
int32_t g_bits = 0;
bool g_null_outline = false; // the outline pointer null, with this count
// Read only while g_null_outline is set, which is why TearDown resets the flag and can leave the
// count alone.
int32_t g_null_outline_count = 0;
bool g_null_motion = false;
bool g_no_centroid = false;
bool g_fail_copy = false;

// Does nothing while recording is off, so the interposed functions can call it unconditionally.
void record(const std::string &call) {
    if (g_recording) {
        g_calls.push_back(call);
    }
}

} // namespace

// C linkage gives each definition the library's unmangled symbol name, and default visibility
// keeps it exported even when the build hides symbols, so that calls bound at load time can
// resolve here. For the same reason these functions sit outside the unnamed namespace, which would
// give them internal linkage.
#define INTERPOSED extern "C" __attribute__((visibility("default")))

INTERPOSED int32_t lumo_rasterize_8conn(char *chain, int32_t x0, int32_t y0, int32_t x1, int32_t y1) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(char *, int32_t, int32_t, int32_t, int32_t);
    // Resolved on the first call and kept. Forwarding has to go through this pointer: calling
    // lumo_rasterize_8conn by name would recurse into this function.
    static const Fn next = sytest::next_definition<Fn>("lumo_rasterize_8conn");
    // The segment is taken before forwarding and in call order. A renderer that rasterizes once
    // per plane therefore leaves one entry per plane for the same segment.
    if (g_recording) {
        g_segments.push_back({x0, y0, x1, y1});
    }
    record("raster");
    return next(chain, x0, y0, x1, y1);
}

INTERPOSED int32_t ox_image_set_pixel_c(ox_image *image, int32_t plane, int32_t x, int32_t y,
                                        int32_t value) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(ox_image *, int32_t, int32_t, int32_t, int32_t);
    static const Fn next = sytest::next_definition<Fn>("ox_image_set_pixel_c");
    if (g_recording) {
        g_writes.push_back({plane, x, y, value});
    }
    return next(image, plane, x, y, value);
}

INTERPOSED ox_image *ox_image_copy(const ox_image *image, int32_t flags, void *reserved) PLATFORM_NOEXCEPT {
    using Fn = ox_image *(*)(const ox_image *, int32_t, void *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_copy");
    record("copy");
    // The call is logged before the failure is injected, so a refused copy still appears as "copy"
    // in g_calls.
    return g_fail_copy ? nullptr : next(image, flags, reserved);
}

INTERPOSED void ox_image_delete(ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = void (*)(ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_delete");
    record("delete");
    next(image);
}

INTERPOSED int32_t ox_file_write(FILE *stream, const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(FILE *, const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_file_write");
    record("write");
    return next(stream, image);
}

INTERPOSED int32_t scene_get_prop(const scene *s, int32_t property, const void **value) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const scene *, int32_t, const void **);
    static const Fn next = sytest::next_definition<Fn>("scene_get_prop");
    record("prop " + std::to_string(property));
    // Returns 0 with a pointer to g_bits, without asking the library. This lets a test present
    // fraction counts that scene_create is not used with here, such as -1 or 40.
    if (g_override_bits && property == SCENE_PROP_FRACTION_BITS) {
        *value = &g_bits;
        return 0;
    }
    return next(s, property, value);
}

INTERPOSED const scene_object *scene_next_object(const scene *s, const scene_object *previous) PLATFORM_NOEXCEPT {
    using Fn = const scene_object *(*)(const scene *, const scene_object *);
    static const Fn next = sytest::next_definition<Fn>("scene_next_object");
    // A null previous object starts the walk. The walk's last call, the one that finds no further
    // object, is logged as "next" as well, so a scene of three objects gives one "first" and three
    // "next".
    record(previous == nullptr ? "first" : "next");
    return next(s, previous);
}

INTERPOSED int32_t scene_get_obj_prop(const scene_object *object, int32_t property,
                                      const void **value) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const scene_object *, int32_t, const void **);
    static const Fn next = sytest::next_definition<Fn>("scene_get_obj_prop");
    record("obj " + std::to_string(property));
    // Produces a contradictory answer, a null pointer together with a count such as 4, so the
    // caller has to check the pointer and not just the count.
    if (g_null_outline && property == SCENE_OBJ_PROP_OUTLINE) {
        *value = nullptr;
        return g_null_outline_count;
    }
    if (g_null_motion && property == SCENE_OBJ_PROP_MOTION) {
        *value = nullptr;
        return 0;
    }
    return next(object, property, value);
}

INTERPOSED int32_t scene_get_object_id(const scene_object *object) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(const scene_object *);
    static const Fn next = sytest::next_definition<Fn>("scene_get_object_id");
    record("id");
    return next(object);
}

INTERPOSED int gm_centroid_p(sy_point *centroid, const sy_point *points, int64_t count) PLATFORM_NOEXCEPT {
    using Fn = int (*)(sy_point *, const sy_point *, int64_t);
    static const Fn next = sytest::next_definition<Fn>("gm_centroid_p");
    record("centroid");
    // When the override is on, centroid is left unwritten and -1 is returned; a caller that
    // ignored the result would go on with whatever the point held before.
    return g_no_centroid ? -1 : next(centroid, points, count);
}

namespace {

using sytest::ImagePtr;
using sytest::make_image;

// Lets a test leave early through a failed ASSERT without leaking its scene.
struct SceneDeleter {
    void operator()(scene *s) const { scene_delete(s); }
};
using ScenePtr = std::unique_ptr<scene, SceneDeleter>;

// The documented conversion, worked independently: 2^-n by ldexp rather than
// the table, the half sizes through double, one fused multiply-add, clamps
// that catch NaN, truncation, a 16-bit store.
sy_point model_pixel(sy_point p, int32_t s, int32_t w, int32_t h) {
    // Going through uint32_t makes the remainder non-negative for negative counts: -24 becomes
    // 2^32 - 24, and modulo 32 that is 8, so k is 1/256.
    const float k = std::ldexp(1.0f, -static_cast<int>(static_cast<uint32_t>(s) % 32u));
    const float hw = static_cast<float>(static_cast<double>(w) * 0.5);
    const float hh = static_cast<float>(static_cast<double>(h) * 0.5);
    // Widened before the subtraction, because INT32_MIN - 1 would overflow in 32 bits.
    const float lw = static_cast<float>(static_cast<int64_t>(w) - 1);
    const float lh = static_cast<float>(static_cast<int64_t>(h) - 1);
    // Maps -1.0..+1.0 onto 0..w. For x = -1 with 8 bits and w = 640 this is 320 * (-1/256) + 320 =
    // 318.75, which truncates to 318.
    float px = std::fmaf(hw, static_cast<float>(p.x) * k, hw);
    // The negated half height turns the axis over, since scene y grows upward and rows grow
    // downward: y = 1 at h = 480 gives -240/256 + 240 = 239.06, row 239.
    float py = std::fmaf(-hh, static_cast<float>(p.y) * k, hh);
    // The order of the two clamps matters. A NaN fails the comparison and becomes 0 here, and the
    // upper limit is applied last, so for w = 0 the limit -1 overrides the 0 just chosen.
    px = px > 0.0f ? px : 0.0f;
    px = px < lw ? px : lw;
    py = py > 0.0f ? py : 0.0f;
    py = py < lh ? py : lh;
    // Converted through int64_t because the limit for w = INT32_MAX rounds to 2^31 as a float,
    // which does not fit in int32_t. The cast to int16_t then keeps the low 16 bits.
    return sy_point{static_cast<int16_t>(static_cast<int64_t>(px)), static_cast<int16_t>(static_cast<int64_t>(py))};
}

// Where a single scene point lands, read back through the polygon's corner.
sy_point converted(sy_point p, int32_t s, int32_t w, int32_t h) {
    // A polygon of one point has that point as its top left corner, so the conversion can be read
    // without access to the stored points.
    sy::polygon polygon(sy_polygon_from_scene_points(&p, 1, s, w, h));
    // Kept as the result when no polygon was created, so a refusal shows up as a mismatch against
    // the expected pixel.
    sy_point out{-999, -999};
    if (polygon) {
        sy_polygon_get_topleft(polygon.get(), &out.x, &out.y);
    }
    return out;
}

// The closed outline's segments, as the contour renderer asks for them on a
// luma image: vertex k to k + 1, the last back to the first.
std::vector<Segment> outline_segments(const std::vector<sy_point> &points, int32_t s, int32_t w, int32_t h) {
    std::vector<Segment> out;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const sy_point a = model_pixel(points[k], s, w, h);
        // The modulo closes the outline. A single point yields one segment from itself to itself,
        // which is the one "raster" call a dot makes.
        const sy_point b = model_pixel(points[(k + 1) % points.size()], s, w, h);
        out.push_back({a.x, a.y, b.x, b.y});
    }
    return out;
}

// A motion line is expected as a closed contour of two points, so it is drawn from c to e and back
// again. Both ends are given in scene units and converted here.
std::vector<Segment> motion_segments(sy_point c, sy_point e, int32_t s, int32_t w, int32_t h) {
    const sy_point a = model_pixel(c, s, w, h);
    const sy_point b = model_pixel(e, s, w, h);
    return {{a.x, a.y, b.x, b.y}, {b.x, b.y, a.x, a.y}};
}

// Gives each overlay test a scratch directory, empty logs and a quiet logger. The overrides are
// process-wide globals, so a test may switch them on freely and TearDown puts them back.
class SceneOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the ASSERT below: TearDown runs even when SetUp fails and would otherwise
        // restore the wrong level.
        saved_level_ = logger_level;
        logger_level = -3; // the save's own reports are tested with the saver
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters
        // in place.
        char pattern[] = "/tmp/sy_scene_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        g_calls.clear();
        g_segments.clear();
        g_writes.clear();
    }
    void TearDown() override {
        g_recording = false;
        // Done here and not at the end of each test, since a failed ASSERT returns from the test
        // body at once and would leave an override on for the next test.
        g_override_bits = g_null_outline = g_null_motion = g_no_centroid = g_fail_copy = false;
        logger_level = saved_level_;
        std::error_code ignored;
        // The error_code overload reports a failed removal through its argument instead of
        // throwing out of TearDown.
        std::filesystem::remove_all(scratch_, ignored);
    }
    // The overlay of the scene on the image, recorded.
    int32_t overlay(const scene *s, const ox_image *image, const std::string &path = "/dev/null") {
        // The logs are emptied on every call, so after several overlays in one test they describe
        // the last one alone.
        g_calls.clear();
        g_segments.clear();
        g_writes.clear();
        g_recording = true;
        const int32_t result = sy_saver_scene_to_disk(s, image, path.c_str());
        g_recording = false;
        return result;
    }
    std::string scratch_;

private:
    int32_t saved_level_ = 0;
};

// ---- Scene points to pixels -------------------------------------------

TEST(SceneToPixels, WorkedExamplesAndBorders) {
    struct Case {
        sy_point scene;
        int32_t s, w, h;
        sy_point pixel;
    };
    // The expected pixels are literal numbers, not model results. For (128, -128) at 8 bits and
    // 640x480, x is 320 * 0.5 + 320 = 480 and y is -240 * -0.5 + 240 = 360.
    const Case cases[] = {
        {{0, 0}, 8, 640, 480, {320, 240}},
        {{256, 256}, 8, 640, 480, {639, 0}},   // +1.0: last column, first row
        {{-256, -256}, 8, 640, 480, {0, 479}}, // -1.0: first column, last row
        {{128, -128}, 8, 640, 480, {480, 360}},
        {{-1, 1}, 8, 640, 480, {318, 239}},
        {{1000, -1000}, 8, 640, 480, {639, 479}}, // beyond +-1.0: onto the border, each axis by itself
        {{-32768, 300}, 8, 640, 480, {0, 0}},
        {{0, 0}, 8, 641, 481, {320, 240}}, // odd sizes: the centre rounds down
        {{256, -256}, 8, 641, 481, {640, 480}},
        {{-1, 1}, 8, 641, 481, {319, 239}},
        {{3, -1}, 0, 640, 480, {639, 479}}, // no fraction bits: 1 is the border
        {{16384, -8192}, 14, 100, 50, {99, 37}},
        {{0, 0}, 8, 1, 1, {0, 0}},        // one pixel
        {{200, -200}, 8, 0, 0, {-1, -1}}, // empty image: the limits are -1 and win
        {{200, -200}, 8, -7, -3, {-8, -4}},
    };
    // The library and model_pixel are both held to the literal numbers. The overlay tests below
    // take their expected segments from the model, so an error in it should surface here first.
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "(" << c.scene.x << "," << c.scene.y << ") s=" << c.s << " " << c.w << "x" << c.h);
        const sy_point got = converted(c.scene, c.s, c.w, c.h);
        EXPECT_EQ(got.x, c.pixel.x);
        EXPECT_EQ(got.y, c.pixel.y);
        const sy_point model = model_pixel(c.scene, c.s, c.w, c.h);
        EXPECT_EQ(model.x, c.pixel.x);
        EXPECT_EQ(model.y, c.pixel.y);
    }
}

// Compares the library with the model over 9 widths, 11 bit counts and 5 points at a fixed height
// of 480. The widths include 32768, whose last column 32767 is the largest that int16_t holds.
TEST(SceneToPixels, ExtremeSizesAndFractionBitsAreDefined) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const int32_t sizes[] = {kMin, -1, 0, 2, 639, 32767, 32768, 40000, kMax};
    const int32_t bits[] = {0, 8, 14, 15, 31, 32, 40, -1, -24, kMin, kMax};
    const sy_point points[] = {{0, 0}, {32767, -32768}, {-32768, 32767}, {1, -1}, {256, 256}};
    for (const int32_t w : sizes) {
        for (const int32_t s : bits) {
            for (const sy_point p : points) {
                const sy_point got = converted(p, s, w, 480);
                const sy_point want = model_pixel(p, s, w, 480);
                // ASSERT stops at the first mismatch, where EXPECT could print hundreds of
                // failures for one cause.
                ASSERT_EQ(got.x, want.x) << w << " " << s << " " << p.x;
                ASSERT_EQ(got.y, want.y) << w << " " << s << " " << p.y;
            }
        }
    }
    // The table index is the count modulo 32, taken non-negative.
    const sy_point p{128, -64};
    // All three counts leave 8 modulo 32: 40 - 32, -24 + 32 and 168 - 160.
    for (const int32_t s : {40, -24, 8 + 32 * 5}) {
        EXPECT_EQ(converted(p, s, 640, 480).x, converted(p, 8, 640, 480).x);
        EXPECT_EQ(converted(p, s, 640, 480).y, converted(p, 8, 640, 480).y);
    }
    // Wider than 16 bits can address: +1.0 is column W - 1, stored wrapped.
    EXPECT_EQ(converted({256, 0}, 8, 40000, 480).x, static_cast<int16_t>(39999));
}

// A zero count, a negative count and a null pointer each give no polygon. For a valid run, the box
// shows the extremes and the contour shows the order, which the box alone could not.
TEST(SceneToPixels, KeepsEveryPointInOrderAndRefusesEmptyRuns) {
    const sy_point points[] = {{0, 0}, {256, 256}, {-256, -256}};
    EXPECT_EQ(sy_polygon_from_scene_points(points, 0, 8, 640, 480), nullptr);
    EXPECT_EQ(sy_polygon_from_scene_points(points, -1, 8, 640, 480), nullptr);
    EXPECT_EQ(sy_polygon_from_scene_points(nullptr, 3, 8, 640, 480), nullptr);
    sy::polygon polygon(sy_polygon_from_scene_points(points, 3, 8, 640, 480));
    ASSERT_TRUE(polygon);
    const sy_box box = sy_polygon_get_box(polygon.get());
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.y, 0);
    // The width is the difference between the extreme columns, 639 - 0, not the number of columns
    // covered; the height follows the same rule.
    EXPECT_EQ(box.width, 639);
    EXPECT_EQ(box.height, 479);
    EXPECT_TRUE(sy_polygon_get_visible(polygon.get()));
    EXPECT_EQ(sy_polygon_get_noise(polygon.get()), 0.0f);
    // Drawn as an outline: the three points in their order.
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 640, 480);
    g_segments.clear();
    g_recording = true;
    sy_polygon_draw_contour(polygon.get(), image.get());
    g_recording = false;
    EXPECT_EQ(g_segments, (std::vector<Segment>{{320, 240, 639, 0}, {639, 0, 0, 479}, {0, 479, 320, 240}}));
}

// ---- The overlay --------------------------------------------------------

TEST_F(SceneOverlayTest, CallsInTheDocumentedOrder) {
    ScenePtr s(scene_create(8));
    const sy_point triangle[] = {{-100, -100}, {100, -100}, {0, 100}};
    const sy_point dot[] = {{50, 60}};
    ASSERT_EQ(scene_add_object(s.get(), 3, triangle, 3, 10, 20), 0);
    // This object still has its id read and its centroid asked for, but obj 7, the motion query,
    // is missing from its row below because the centroid call fails.
    ASSERT_EQ(scene_add_object(s.get(), 4, nullptr, 0, 1, 1), 0); // no outline: no centroid either
    ASSERT_EQ(scene_add_object(s.get(), 5, dot, 1, -30, 0), 0);
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 64, 48);
    ASSERT_EQ(overlay(s.get(), image.get()), 1);
    // clang-format off
    const std::vector<std::string> expected = {
        "copy", "prop 13",
        "first", "obj 6", "id", "raster", "raster", "raster", "centroid", "obj 7", "raster", "raster",
        "next", "obj 6", "id", "centroid",
        "next", "obj 6", "id", "raster", "centroid", "obj 7", "raster", "raster",
        "next",
        // the save: its own copy of the luma image, the write, its delete; then the overlay's copy goes
        "copy", "write", "delete", "delete"};
    // clang-format on
    EXPECT_EQ(g_calls, expected);
    // The triangle, its motion line from the centroid, then the dot and its line.
    std::vector<Segment> want = outline_segments({triangle, triangle + 3}, 8, 64, 48);
    // The triangle's centroid comes from the same geometry function the overlay calls. Recording
    // is off by now, so this call does not add to g_calls.
    sy_point c{};
    ASSERT_EQ(gm_centroid_p(&c, triangle, 3), 0);
    for (const Segment &m :
         motion_segments(c, {static_cast<int16_t>(c.x + 10), static_cast<int16_t>(c.y + 20)}, 8, 64, 48)) {
        want.push_back(m);
    }
    for (const Segment &m : outline_segments({dot, dot + 1}, 8, 64, 48)) {
        want.push_back(m);
    }
    // The dot is its own centroid, so the line runs from (50, 60) by (-30, 0) to (20, 60), well
    // inside the borders at +-256.
    for (const Segment &m : motion_segments(dot[0], {20, 60}, 8, 64, 48)) {
        want.push_back(m);
    }
    EXPECT_EQ(g_segments, want);
}

// When the end leaves the +-1.0 square, the whole vector is shortened, not each axis by itself:
// (128, 0) + (256, 100) has half its length inside and ends at (256, 50).
TEST_F(SceneOverlayTest, MotionLinesAreClippedToTheBorders) {
    struct Case {
        int32_t s;
        sy_point c;
        int32_t mx, my;
        sy_point end;
    };
    // The ends fit a ratio rounded to s fraction bits. With s = 8, 256/300 becomes 218/256, and
    // 300 times that is 255.47, hence y = 255 beside x = 256 on the border. Likewise 256/40000
    // becomes 2/256, so my = 1000 gives 7.8 and ends at 8, not at the exact 6.4.
    const Case cases[] = {
        {8, {128, 0}, 256, 100, {256, 50}},
        {8, {0, 0}, 512, -1024, {128, -256}},
        {8, {0, 0}, -300, 100, {-256, 85}},
        {8, {300, 0}, 0, 10, {256, 0}},
        {0, {0, 0}, 3, 1, {1, 0}},
        {8, {0, 0}, 300, 300, {256, 255}},
        {8, {10, 20}, 50, -30, {60, -10}}, // inside: drawn as it is
        // Past the 16-bit range: toward the right border, not wrapped to the left.
        {8, {0, 0}, 40000, 1000, {256, 8}},
        {8, {100, 0}, std::numeric_limits<int32_t>::max(), 0, {256, 0}},
    };
    // Large enough that one scene unit at 8 bits is four pixels: (256, 255)
    // and (256, 256) land on different rows.
    constexpr int32_t kSize = 2048;
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, kSize, kSize);
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "s=" << c.s << " m=(" << c.mx << "," << c.my << ")");
        ScenePtr s(scene_create(c.s));
        // A one-point outline is its own centroid.
        ASSERT_EQ(scene_add_object(s.get(), 9, &c.c, 1, c.mx, c.my), 0);
        ASSERT_EQ(overlay(s.get(), image.get()), 1);
        std::vector<Segment> want = outline_segments({c.c}, c.s, kSize, kSize);
        for (const Segment &m : motion_segments(c.c, c.end, c.s, kSize, kSize)) {
            want.push_back(m);
        }
        EXPECT_EQ(g_segments, want);
    }
    // The rounded ratio shows: (256, 255) is not (256, 256).
    EXPECT_NE(model_pixel({256, 255}, 8, kSize, kSize).y, model_pixel({256, 256}, 8, kSize, kSize).y);
}

TEST_F(SceneOverlayTest, OutlineAndMotionLineShareTheIdentityColourAndTheImageIsUntouched) {
    ScenePtr s(scene_create(8));
    const sy_point square[] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    ASSERT_EQ(scene_add_object(s.get(), 3, square, 4, 200, 0), 0);
    ImagePtr image = make_image(IMAGE_FORMAT_RGB, 64, 48);
    // Each plane gets its own level, 10, 50 and 90, so that a change to one plane or a mix-up
    // between planes would show in the comparison at the end.
    for (int32_t p = 0; p < 3; ++p) {
        sytest::fill_plane(image.get(), p, static_cast<uint8_t>(10 + 40 * p));
    }
    std::vector<std::vector<uint8_t>> before;
    for (int32_t p = 0; p < 3; ++p) {
        before.push_back(sytest::plane_samples(image.get(), p));
    }
    const std::string path = scratch_ + "/overlay.ppm";
    ASSERT_EQ(overlay(s.get(), image.get(), path), 1);

    // Supplies the expected colour: a polygon given the object's id, 3, and coloured from that id.
    // Its shape plays no part.
    sy::polygon reference(sy_polygon_create_as_rect(0, 0, 1, 1));
    sy_polygon_set_id(reference.get(), 3);
    sy_polygon_set_color_using_id(reference.get());
    const float *colour = sy_polygon_get_color(reference.get());
    // Without this the loop over the writes would pass on an empty log.
    ASSERT_FALSE(g_writes.empty());
    for (const Write &w : g_writes) {
        ASSERT_EQ(w.value, sytest::q16(colour[w.plane])) << "plane " << w.plane << " at " << w.x << "," << w.y;
    }
    // The motion line reached the right border: (0, 0) + (200, 0) is the
    // pixel column 57 on row 24, which the square (columns 25..38) does not touch.
    const sy_point end = model_pixel({200, 0}, 8, 64, 48);
    // The colour check alone would also pass if just the square had been drawn, so a write at the
    // line's far end has to be found.
    bool line_seen = false;
    for (const Write &w : g_writes) {
        line_seen = line_seen || (w.x == end.x && w.y == end.y);
    }
    EXPECT_TRUE(line_seen);
    for (int32_t p = 0; p < 3; ++p) {
        EXPECT_EQ(sytest::plane_samples(image.get(), p), before[static_cast<std::size_t>(p)]);
    }
}

// With nothing to draw, the overlay must give byte for byte the file that sy_saver_to_disk writes
// for the same image.
TEST_F(SceneOverlayTest, ASceneWithoutObjectsSavesAPlainCopy) {
    ScenePtr s(scene_create(8));
    ImagePtr image = make_image(IMAGE_FORMAT_YC, 9, 7);
    sytest::fill_plane(image.get(), 0, 100);
    sytest::fill_plane(image.get(), 1, 90);
    sytest::fill_plane(image.get(), 2, 170);
    const std::string overlaid = scratch_ + "/overlaid.ppm";
    const std::string plain = scratch_ + "/plain.ppm";
    ASSERT_EQ(overlay(s.get(), image.get(), overlaid), 1);
    EXPECT_TRUE(g_segments.empty());
    ASSERT_EQ(sy_saver_to_disk(image.get(), plain.c_str()), 1);
    EXPECT_EQ(read_file(overlaid), read_file(plain));
    // Two empty reads would compare equal above, so the plain file must have content.
    EXPECT_FALSE(read_file(plain).empty());
    // A save that fails fails the same way.
    const std::string nowhere = scratch_ + "/missing/x.ppm";
    // The directory "missing" is never created, so the file cannot be opened.
    EXPECT_EQ(overlay(s.get(), image.get(), nowhere), 0);
    EXPECT_EQ(sy_saver_to_disk(image.get(), nowhere.c_str()), 0);
}

TEST_F(SceneOverlayTest, ObjectsWithoutCentroidGetNoMotionLine) {
    ScenePtr s(scene_create(8));
    const sy_point square[] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    ASSERT_EQ(scene_add_object(s.get(), 1, square, 4, 100, 100), 0);
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 64, 48);
    g_no_centroid = true;
    ASSERT_EQ(overlay(s.get(), image.get()), 1);
    EXPECT_EQ(g_segments, outline_segments({square, square + 4}, 8, 64, 48));
    // The motion vector must not even be queried once the centroid has failed; the segments alone
    // would not show a query whose result was dropped.
    for (const std::string &call : g_calls) {
        EXPECT_NE(call, "obj 7");
    }
}

TEST_F(SceneOverlayTest, MissingOutlineOrMotionPointersCountAsAbsent) {
    ScenePtr s(scene_create(8));
    const sy_point square[] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
    ASSERT_EQ(scene_add_object(s.get(), 1, square, 4, 100, 100), 0);
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 64, 48);

    // A count with no points: nothing drawn, and no centroid of nothing.
    g_null_outline = true;
    g_null_outline_count = 4;
    ASSERT_EQ(overlay(s.get(), image.get()), 1);
    EXPECT_TRUE(g_segments.empty());
    // Switched off before the second half, where the outline has to be drawn again so that the
    // missing motion pointer is the one thing that differs.
    g_null_outline = false;

    // No motion vector: the outline alone.
    g_null_motion = true;
    ASSERT_EQ(overlay(s.get(), image.get()), 1);
    EXPECT_EQ(g_segments, outline_segments({square, square + 4}, 8, 64, 48));
}

// Beyond 14 bits, +1.0 no longer fits a 16-bit coordinate: 2^15 is 32768, one past the maximum.
// Outlines are still converted with the count modulo 32, while the motion step is skipped.
TEST_F(SceneOverlayTest, FractionBitsOutsideFourteenDrawOutlinesOnly) {
    const sy_point outline[] = {{16384, 0}, {0, 16384}, {-16384, -16384}, {30000, -30000}};
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 64, 48);
    for (const int32_t bits : {-1, 15, 31, 40, std::numeric_limits<int32_t>::min()}) {
        SCOPED_TRACE(bits);
        // The stand-in makes scenes of 0..31 bits; other counts are handed
        // out by the interposed property call.
        ScenePtr s(scene_create(bits >= 0 && bits <= 31 ? bits : 8));
        ASSERT_NE(s, nullptr);
        // The motion of 2^20 on each axis is large, so a line drawn by mistake would add segments
        // to the expected four.
        ASSERT_EQ(scene_add_object(s.get(), 2, outline, 4, 1 << 20, -(1 << 20)), 0);
        g_override_bits = true;
        g_bits = bits;
        ASSERT_EQ(overlay(s.get(), image.get()), 1);
        g_override_bits = false;
        EXPECT_EQ(g_segments, outline_segments({outline, outline + 4}, bits, 64, 48));
        // Neither "centroid" nor "obj 7" appears: the bit count rules out the motion line before
        // either is asked for.
        const std::vector<std::string> expected = {"copy",   "prop 13", "first", "obj 6", "id",    "raster", "raster",
                                                   "raster", "raster",  "next",  "copy",  "write", "delete", "delete"};
        EXPECT_EQ(g_calls, expected);
    }
}

TEST_F(SceneOverlayTest, WithoutACopyNothingIsDrawnAndTheSaveFails) {
    ScenePtr s(scene_create(8));
    const sy_point dot[] = {{0, 0}};
    ASSERT_EQ(scene_add_object(s.get(), 1, dot, 1, 10, 10), 0);
    // A null image ends in the same way as a failed copy: result 0 and no segments.
    EXPECT_EQ(overlay(s.get(), nullptr), 0);
    EXPECT_TRUE(g_segments.empty());
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 8, 8);
    g_fail_copy = true;
    EXPECT_EQ(overlay(s.get(), image.get()), 0);
    // The copy is the first step, and its failure ends everything: no scene query, no write and no
    // delete of a copy that does not exist.
    EXPECT_EQ(g_calls, std::vector<std::string>{"copy"});
}

// The format is rejected by the save, not by the overlay, so drawing on the copy has already
// happened when the result turns out to be 0.
TEST_F(SceneOverlayTest, AnUnsupportedFormatIsOverlaidBeforeTheSaveFails) {
    ScenePtr s(scene_create(8));
    const sy_point dot[] = {{0, 0}};
    ASSERT_EQ(scene_add_object(s.get(), 1, dot, 1, 10, 10), 0);
    ImagePtr image = make_image(5, 8, 8);
    const std::string path = scratch_ + "/never";
    EXPECT_EQ(overlay(s.get(), image.get(), path), 0);
    // One segment for the dot and two for its motion line make three, and each is rasterized once
    // per plane.
    EXPECT_EQ(g_segments.size(), 9u); // the dot and its line both ways, on three planes
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
