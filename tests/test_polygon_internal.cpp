// The polygon record: constructors, copy, delete and properties.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "sypolygon.hpp"
// The API has no vertex getter: the tests read the ring from the record
// itself, which is why they link the library's static archive.
#include "sy_polygon_p.h"

namespace {

using Ring = std::vector<std::pair<int, int>>;

// Copies the vertices in stored order, so comparing two rings with == also checks the starting
// vertex and the direction of travel. The result owns its values and stays usable after the
// polygon is changed or released. The pointer is read without a check, so callers assert that the
// polygon exists first.
Ring ring_of(const sy_polygon *p) {
    Ring out;
    for (int32_t i = 0; i < p->count; ++i) {
        out.emplace_back(p->vertices[i].x, p->vertices[i].y);
    }
    return out;
}

// ---- Allocation failure ------------------------------------------------
// The whole operator new/delete family is replaced (malloc/free underneath)
// so that a test can make the n-th nothrow allocation fail and count what is
// still live afterwards. Replacing the full set keeps new and delete paired
// under AddressSanitizer too.
int g_fail_after = -1; // nothrow allocations to let through before failing; -1: never fail
// Counts what passes through the replaced operators anywhere in the program, the test framework's
// own allocations included. The absolute value therefore says nothing: tests take a reading before
// a call and compare with it afterwards.
long g_live = 0;       // allocations minus releases

// malloc(0) may return null, which callers would take for a failed allocation, so a request for 0
// bytes asks for 1. A null result is not counted, which keeps g_live in step with the blocks
// really handed out.
void *counted_alloc(std::size_t size) noexcept {
    void *p = std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) {
        ++g_live;
    }
    return p;
}
// Deleting null is legal and common, so it must not lower the count: one such call would hide one
// leaked block from the comparison of g_live.
void counted_free(void *p) noexcept {
    if (p != nullptr) {
        --g_live;
        std::free(p);
    }
}
// Works as a countdown. With g_fail_after at 1, the first call lowers it to 0 and succeeds, and
// the second returns null. The counter then stays at 0, so later nothrow requests fail as well
// until a test puts it back to -1.
void *nothrow_alloc(std::size_t size) noexcept {
    if (g_fail_after == 0) {
        return nullptr;
    }
    if (g_fail_after > 0) {
        --g_fail_after;
    }
    return counted_alloc(size);
}
// Does not look at g_fail_after, so strings, vectors and the test framework keep working while a
// failure is armed. Its blocks still count in g_live, because both kinds of new are released
// through the same counted_free.
void *throwing_alloc(std::size_t size) {
    void *p = counted_alloc(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

} // namespace

// Replacement operators must be global functions with external linkage, which is why the unnamed
// namespace is closed before them and opened again after.
void *operator new(std::size_t size) {
    return throwing_alloc(size);
}
void *operator new[](std::size_t size) {
    return throwing_alloc(size);
}
// This form and its array twin are the two entry points that a test can make fail, through
// g_fail_after.
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    return nothrow_alloc(size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept {
    return nothrow_alloc(size);
}
void operator delete(void *p) noexcept {
    counted_free(p);
}
void operator delete[](void *p) noexcept {
    counted_free(p);
}
// The compiler may choose the sized form when it knows the type's size. free does not need the
// size, so it is dropped and the count changes exactly as with the unsized form.
void operator delete(void *p, std::size_t) noexcept {
    counted_free(p);
}
void operator delete[](void *p, std::size_t) noexcept {
    counted_free(p);
}
// Called by the language when a constructor throws inside a new (std::nothrow) expression. An
// ordinary delete expression uses the forms above.
void operator delete(void *p, const std::nothrow_t &) noexcept {
    counted_free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    counted_free(p);
}

namespace {

// ---- Circle ------------------------------------------------------------

TEST(PolygonCircle, SmallRadiiGiveTheirExactRings) {
    // The first two arguments of the constructor are the corner of the bounding square, not the
    // centre. With corner (0, 0) and radius 1 the centre is (1, 1), so the ring starts at (2, 1)
    // and its coordinates run from 0 to 2.
    const std::pair<int, Ring> cases[] = {
        {1, {{2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}, {1, 0}, {2, 0}}},
        {2, {{4, 2}, {4, 3}, {3, 4}, {2, 4}, {1, 4}, {0, 3}, {0, 2}, {0, 1}, {1, 0}, {2, 0}, {3, 0}, {4, 1}}},
        {3, {{6, 3}, {6, 4}, {6, 5}, {5, 5}, {4, 6}, {3, 6}, {2, 6}, {1, 6}, {1, 5}, {0, 4},
             {0, 3}, {0, 2}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 1}, {6, 2}}},
    };
    for (const auto &[r, ring] : cases) {
        sy::polygon c(sy_polygon_create_as_circle(0, 0, static_cast<int16_t>(r)));
        ASSERT_TRUE(c);
        EXPECT_EQ(ring_of(c.get()), ring) << "radius " << r;
    }
}

TEST(PolygonCircle, EveryRadiusGivesItsCountAndNoRepeats) {
    // Centred on the origin, so that no coordinate wraps.
    for (int r = 1; r <= 32767; ++r) {
        // The centre is corner + r, so a corner of -r puts it at 0. The largest radius gives
        // -32767, which still fits in 16 bits.
        const auto corner = static_cast<int16_t>(-r);
        sy::polygon c(sy_polygon_create_as_circle(corner, corner, static_cast<int16_t>(r)));
        ASSERT_TRUE(c) << "radius " << r;
        // The vertex count grows in steps with the radius and stays at 36 from radius 6 upwards.
        const int expected = r == 1 ? 8 : r == 2 ? 12 : r == 3 ? 20 : r == 4 ? 24 : r == 5 ? 32 : 36;
        ASSERT_EQ(c.get()->count, expected) << "radius " << r;
        const sy_point *v = c.get()->vertices;
        ASSERT_EQ(v[0].x, r);
        ASSERT_EQ(v[0].y, 0);
        // Increasing angle: towards larger y first.
        ASSERT_GT(v[1].y, 0) << "radius " << r;
        for (int i = 0; i < c.get()->count; ++i) {
            const sy_point &a = v[i];
            // The modulo pairs the last vertex with the first, so the closing edge is checked for
            // zero length like the others.
            const sy_point &b = v[(i + 1) % c.get()->count];
            ASSERT_FALSE(a.x == b.x && a.y == b.y) << "radius " << r << " vertex " << i;
            // Every vertex is a rounded point of the circle.
            ASSERT_LE(std::abs(std::hypot(a.x, a.y) - r), 1.0) << "radius " << r << " vertex " << i;
        }
    }
}

TEST(PolygonCircle, StartsAtTheRightOfTheCentre) {
    sy::polygon c(sy_polygon_create_as_circle(100, 50, 3));
    ASSERT_TRUE(c);
    const Ring ring = ring_of(c.get());
    ASSERT_GE(ring.size(), 3u);
    // Corner (100, 50) and radius 3 put the centre at (103, 53), so the first vertex is (106, 53).
    // The next two have larger y, which fixes the direction.
    EXPECT_EQ(Ring(ring.begin(), ring.begin() + 3), (Ring{{106, 53}, {106, 54}, {106, 55}}));
}

TEST(PolygonCircle, CentreAndPointsWrapTo16Bits) {
    sy::polygon c(sy_polygon_create_as_circle(32767, 0, 5));
    ASSERT_TRUE(c);
    // Centre x = 32772 wraps to -32764; the first point is the centre + 5.
    EXPECT_EQ(c.get()->vertices[0].x, -32759);
    EXPECT_EQ(c.get()->vertices[0].y, 5);
    EXPECT_EQ(c.get()->count, 32);

    // A ring that straddles 32767: points past it wrap to the negative end.
    sy::polygon edge(sy_polygon_create_as_circle(32760, 0, 5));
    ASSERT_TRUE(edge);
    // The centre is 32760 + 5 = 32765 and still fits; adding the radius gives 32770, which wraps
    // to -32766. Here the vertex wraps although the centre does not.
    EXPECT_EQ(edge.get()->vertices[0].x, static_cast<int16_t>(32770));
}

TEST(PolygonCircle, NonPositiveRadiusIsRefused) {
    for (int r : {0, -1, -32768}) {
        EXPECT_EQ(sy_polygon_create_as_circle(0, 0, static_cast<int16_t>(r)), nullptr) << r;
    }
}

// ---- Rectangle and vertex list -----------------------------------------

TEST(PolygonRect, CornersInOrder) {
    sy::polygon r(sy_polygon_create_as_rect(10, 20, 5, 3));
    ASSERT_TRUE(r);
    // The sides are added whole, without subtracting one: 10 + 5 = 15 and 20 + 3 = 23. The ring
    // does not repeat its first corner at the end.
    EXPECT_EQ(ring_of(r.get()), (Ring{{10, 20}, {15, 20}, {15, 23}, {10, 23}}));
}

TEST(PolygonRect, CornersWrapTo16Bits) {
    sy::polygon r(sy_polygon_create_as_rect(32767, 32767, 1, 2));
    ASSERT_TRUE(r);
    // 32767 + 1 wraps to -32768 and 32767 + 2 wraps to -32767, each axis on its own.
    EXPECT_EQ(ring_of(r.get()), (Ring{{32767, 32767}, {-32768, 32767}, {-32768, -32767}, {32767, -32767}}));
}

TEST(PolygonRect, NonPositiveSidesAreRefused) {
    // Each side has to be positive by itself. The product of -32768 and -32768 is positive, so a
    // check on the area alone would let the last pair through.
    const int16_t cases[][2] = {{0, 1}, {1, 0}, {-1, 5}, {5, -1}, {0, 0}, {-32768, -32768}};
    for (const auto &c : cases) {
        EXPECT_EQ(sy_polygon_create_as_rect(0, 0, c[0], c[1]), nullptr) << c[0] << " x " << c[1];
    }
}

TEST(PolygonCreate, CopiesTheCallersArray) {
    std::vector<sy_point> pts = {{1, 2}, {30, 4}, {5, -60}};
    sy::polygon p(sy_polygon_create(pts.data(), 3));
    ASSERT_TRUE(p);
    EXPECT_NE(p.get()->vertices, pts.data());
    // The caller's array is overwritten and then released. A polygon that had kept the pointer
    // would show (99, 99) or read freed memory in the comparison below.
    pts[0] = {99, 99};
    pts.clear();
    pts.shrink_to_fit();
    EXPECT_EQ(ring_of(p.get()), (Ring{{1, 2}, {30, 4}, {5, -60}}));
}

TEST(PolygonCreate, CountBounds) {
    const sy_point pts[2] = {{7, 8}, {9, 10}};
    EXPECT_EQ(sy_polygon_create(pts, 0), nullptr);
    EXPECT_EQ(sy_polygon_create(pts, -1), nullptr);
    // The count is valid here, so the refusal can come only from the null array.
    EXPECT_EQ(sy_polygon_create(nullptr, 2), nullptr);
    // A single vertex is accepted: the lower bound on the count is 1, not the 3 that a shape with
    // an area needs.
    sy::polygon one(sy_polygon_create(pts, 1));
    ASSERT_TRUE(one);
    EXPECT_EQ(ring_of(one.get()), (Ring{{7, 8}}));
}

TEST(PolygonCreate, NewPolygonsStartWithDefaults) {
    const sy_point pt = {0, 0};
    std::vector<sy::polygon> made;
    made.emplace_back(sy_polygon_create(&pt, 1));
    made.emplace_back(sy_polygon_create_as_rect(0, 0, 2, 2));
    made.emplace_back(sy_polygon_create_as_circle(0, 0, 9));
    for (const auto &p : made) {
        ASSERT_TRUE(p);
        EXPECT_EQ(sy_polygon_get_id(p.get()), 0);
        // Starting from 1 shows that the getter really writes both zeros; variables already at 0
        // would pass even if it wrote nothing.
        int16_t dx = 1, dy = 1;
        sy_polygon_get_speed(p.get(), &dx, &dy);
        EXPECT_EQ(dx, 0);
        EXPECT_EQ(dy, 0);
        EXPECT_TRUE(sy_polygon_get_visible(p.get()));
        const float *c = sy_polygon_get_color(p.get());
        ASSERT_TRUE(c);
        EXPECT_EQ(c[0], 0.0f);
        EXPECT_EQ(c[1], 0.0f);
        EXPECT_EQ(c[2], 0.0f);
        EXPECT_EQ(sy_polygon_get_noise(p.get()), 0.0f);
        EXPECT_EQ(sy_polygon_get_edge_smooth(p.get()), 0.0f);
    }
}

// ---- Properties --------------------------------------------------------

TEST(PolygonProperties, RoundTrip) {
    sy::polygon p(sy_polygon_create_as_rect(0, 0, 4, 4));
    sy_polygon_set_id(p.get(), -77);
    sy_polygon_set_speed(p.get(), -32768, 32767);
    sy_polygon_set_visible(p.get(), false);
    sy_polygon_set_noise(p.get(), -3.0f);
    // Unlike colour, which is clamped to 0..1, noise and edge smoothness come back exactly as
    // given, negative and infinite values included.
    sy_polygon_set_edge_smooth(p.get(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(sy_polygon_get_id(p.get()), -77);
    int16_t dx = 0, dy = 0;
    sy_polygon_get_speed(p.get(), &dx, &dy);
    EXPECT_EQ(dx, -32768);
    EXPECT_EQ(dy, 32767);
    EXPECT_FALSE(sy_polygon_get_visible(p.get()));
    EXPECT_EQ(sy_polygon_get_noise(p.get()), -3.0f);
    EXPECT_EQ(sy_polygon_get_edge_smooth(p.get()), std::numeric_limits<float>::infinity());
    // Noise is stored unchanged, NaN included.
    sy_polygon_set_noise(p.get(), std::nanf(""));
    // NaN is unequal to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(sy_polygon_get_noise(p.get())));
}

TEST(PolygonProperties, ColourClamp) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The closest float below 1 and the smallest positive float must come through unchanged, so
    // the clamp may neither round near 1 nor flush tiny values to 0.
    const float below_one = std::nextafter(1.0f, 0.0f);
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case {
        float in, out;
    };
    // NaN of either sign must become 0. It fails every ordered comparison, so a clamp that only
    // replaces values found below 0 or above 1 would let it through.
    const Case cases[] = {{-0.5f, 0.0f}, {0.5f, 0.5f}, {2.0f, 1.0f}, {nan, 0.0f},
                          {-0.0f, 0.0f}, {0.0f, 0.0f}, {inf, 1.0f},  {-inf, 0.0f},
                          {1.0f, 1.0f},  {tiny, tiny}, {-nan, 0.0f}, {below_one, below_one}};
    sy::polygon p(sy_polygon_create_as_rect(0, 0, 4, 4));
    // Fetched once and read after each setter call, which relies on the getter returning the
    // address of the live colour and not a snapshot.
    const float *c = sy_polygon_get_color(p.get());
    for (const Case &k : cases) {
        sy_polygon_set_color(p.get(), k.in, 0.25f, k.in);
        EXPECT_EQ(c[0], k.out) << k.in;
        EXPECT_EQ(c[1], 0.25f);
        EXPECT_EQ(c[2], k.out) << k.in;
        // Bit-exact: -0.0 must be stored as +0.
        EXPECT_FALSE(std::signbit(c[0])) << k.in;
        // The middle channel still holds 0.25 from the call above, so checking all three shows
        // that this setter reaches each of them.
        sy_polygon_set_color_all(p.get(), k.in);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c[i], k.out) << k.in;
            EXPECT_FALSE(std::signbit(c[i])) << k.in;
        }
    }
    sy_polygon_set_color(p.get(), -0.5f, 0.5f, 2.0f);
    EXPECT_EQ(c[0], 0.0f);
    EXPECT_EQ(c[1], 0.5f);
    EXPECT_EQ(c[2], 1.0f);
}

TEST(PolygonProperties, ColourPointerShowsLaterChanges) {
    sy::polygon p(sy_polygon_create_as_rect(0, 0, 4, 4));
    const float *c = sy_polygon_get_color(p.get());
    sy_polygon_set_color(p.get(), 0.1f, 0.2f, 0.3f);
    EXPECT_EQ(c[0], 0.1f);
    EXPECT_EQ(c[1], 0.2f);
    EXPECT_EQ(c[2], 0.3f);
    EXPECT_EQ(sy_polygon_get_color(p.get()), c);
}

// ---- Copy --------------------------------------------------------------

TEST(PolygonCopy, EveryFieldAndAnOwnArray) {
    // The properties set below all differ from a new polygon's defaults, so a field that the copy
    // missed would show up as its default value.
    sy::polygon src(sy_polygon_create_as_circle(-40, 12, 20));
    sy_polygon_set_id(src.get(), 1234);
    sy_polygon_set_speed(src.get(), 3, -2);
    sy_polygon_set_visible(src.get(), false);
    sy_polygon_set_color(src.get(), 0.1f, 0.6f, 0.9f);
    sy_polygon_set_noise(src.get(), 0.05f);
    sy_polygon_set_edge_smooth(src.get(), 2.5f);
    const Ring before = ring_of(src.get());

    sy::polygon copy(sy_polygon_copy(src.get()));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.get()->vertices, src.get()->vertices);
    EXPECT_EQ(ring_of(copy.get()), before);
    EXPECT_EQ(sy_polygon_get_id(copy.get()), 1234);
    int16_t dx = 0, dy = 0;
    sy_polygon_get_speed(copy.get(), &dx, &dy);
    EXPECT_EQ(dx, 3);
    EXPECT_EQ(dy, -2);
    EXPECT_FALSE(sy_polygon_get_visible(copy.get()));
    const float *c = sy_polygon_get_color(copy.get());
    EXPECT_NE(c, sy_polygon_get_color(src.get()));
    EXPECT_EQ(c[0], 0.1f);
    EXPECT_EQ(c[1], 0.6f);
    EXPECT_EQ(c[2], 0.9f);
    EXPECT_EQ(sy_polygon_get_noise(copy.get()), 0.05f);
    EXPECT_EQ(sy_polygon_get_edge_smooth(copy.get()), 2.5f);

    // Changing, then releasing, the source leaves the copy as it was.
    src.get()->vertices[0] = {0, 0};
    sy_polygon_set_color_all(src.get(), 1.0f);
    sy_polygon_set_id(src.get(), 1);
    // After this, vertices shared with the source would be freed memory. The pointer c stays valid
    // because it belongs to the copy.
    src.reset();
    EXPECT_EQ(ring_of(copy.get()), before);
    EXPECT_EQ(c[0], 0.1f);
    EXPECT_EQ(sy_polygon_get_id(copy.get()), 1234);
}

// ---- Out of memory -----------------------------------------------------

TEST(PolygonMemory, FailedAllocationGivesNullAndLeaksNothing) {
    const sy_point pts[3] = {{0, 0}, {5, 0}, {0, 5}};
    // Built while no failure is armed, so that the copy case has a valid source and meets the
    // failure in its own allocations.
    sy::polygon src(sy_polygon_create(pts, 3));
    const std::vector<std::pair<std::string, std::function<sy_polygon *()>>> makers = {
        {"create", [&] { return sy_polygon_create(pts, 3); }},
        {"rect", [] { return sy_polygon_create_as_rect(0, 0, 3, 3); }},
        {"circle", [] { return sy_polygon_create_as_circle(0, 0, 30); }},
        {"copy", [&] { return sy_polygon_copy(src.get()); }},
    };
    for (const auto &[name, make] : makers) {
        // Fail the first, then the second allocation (record, then vertices).
        for (int pass = 0; pass < 2; ++pass) {
            const long live = g_live;
            // Pass 0 refuses the first allocation. Pass 1 lets it through and refuses the second,
            // so the maker has to release the record it already holds.
            g_fail_after = pass;
            sy_polygon *p = make();
            // Disarmed straight after the call, before the checks, so that no later nothrow
            // allocation meets the injected failure.
            g_fail_after = -1;
            EXPECT_EQ(p, nullptr) << name << " failing allocation " << pass;
            EXPECT_EQ(g_live, live) << name << " leaked after failing allocation " << pass;
            // Does nothing for the expected null. If a maker did return a polygon, this releases
            // it before the next pass takes its reading.
            sy_polygon_delete(p);
        }
        // And with memory to spare it works, and delete gives it all back.
        const long live = g_live;
        sy_polygon *p = make();
        EXPECT_NE(p, nullptr) << name;
        sy_polygon_delete(p);
        EXPECT_EQ(g_live, live) << name;
    }
}

// ---- Null handles ------------------------------------------------------

TEST(PolygonNull, EveryCallAcceptsANullPolygon) {
    sy::polygon other(sy_polygon_create_as_rect(0, 0, 10, 10));
    // A real image, so that the 0 expected from the two draw calls is the answer to the null
    // polygon and not to a missing target.
    const sy::image image = sy::image::create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, 4, 4);
    ASSERT_TRUE(image);
    // Each entry reports whether the call gave its neutral result. Calls that return nothing use
    // the comma operator to yield true, so for them the check is that they come back at all.
    const std::vector<std::pair<std::string, std::function<bool()>>> calls = {
        {"copy", [] { return sy_polygon_copy(nullptr) == nullptr; }},
        {"delete", [] { return sy_polygon_delete(nullptr), true; }},
        {"get_id", [] { return sy_polygon_get_id(nullptr) == 0; }},
        {"set_id", [] { return sy_polygon_set_id(nullptr, 5), true; }},
        {"get_speed",
         [] {
             // Non-zero starting values prove that the outputs are set to 0 even when there is no
             // polygon to read from.
             int16_t dx = 9, dy = 9;
             sy_polygon_get_speed(nullptr, &dx, &dy);
             return dx == 0 && dy == 0;
         }},
        {"set_speed", [] { return sy_polygon_set_speed(nullptr, 1, 1), true; }},
        {"get_visible", [] { return !sy_polygon_get_visible(nullptr); }},
        {"set_visible", [] { return sy_polygon_set_visible(nullptr, true), true; }},
        {"get_color", [] { return sy_polygon_get_color(nullptr) == nullptr; }},
        {"set_color", [] { return sy_polygon_set_color(nullptr, 1, 1, 1), true; }},
        {"set_color_all", [] { return sy_polygon_set_color_all(nullptr, 1), true; }},
        {"get_noise", [] { return sy_polygon_get_noise(nullptr) == 0.0f; }},
        {"set_noise", [] { return sy_polygon_set_noise(nullptr, 1), true; }},
        {"get_edge_smooth", [] { return sy_polygon_get_edge_smooth(nullptr) == 0.0f; }},
        {"set_edge_smooth", [] { return sy_polygon_set_edge_smooth(nullptr, 1), true; }},
        {"get_topleft",
         [] {
             int16_t x = 9, y = 9;
             sy_polygon_get_topleft(nullptr, &x, &y);
             return x == 0 && y == 0;
         }},
        {"set_topleft", [] { return sy_polygon_set_topleft(nullptr, 1, 1), true; }},
        {"get_box",
         [] {
             const sy_box b = sy_polygon_get_box(nullptr);
             return b.x == 0 && b.y == 0 && b.width == 0 && b.height == 0;
         }},
        {"get_area", [] { return sy_polygon_get_area(nullptr) == 0; }},
        {"get_overlap_area a", [&] { return sy_polygon_get_overlap_area(nullptr, other.get()) == 0; }},
        {"get_overlap_area b", [&] { return sy_polygon_get_overlap_area(other.get(), nullptr) == 0; }},
        {"get_overlap a", [&] { return sy_polygon_get_overlap(nullptr, other.get()) == 0.0f; }},
        {"get_overlap b", [&] { return sy_polygon_get_overlap(other.get(), nullptr) == 0.0f; }},
        {"clip a", [&] { return sy_polygon_clip(nullptr, other.get()) == nullptr; }},
        {"clip b", [&] { return sy_polygon_clip(other.get(), nullptr) == nullptr; }},
        {"move", [] { return sy_polygon_move(nullptr, 1), true; }},
        {"scale", [] { return !sy_polygon_scale(nullptr, true, 2.0f); }},
        {"set_color_using_id", [] { return sy_polygon_set_color_using_id(nullptr), true; }},
        {"draw", [&] { return sy_polygon_draw(nullptr, image.get()) == 0; }},
        {"draw_contour", [&] { return sy_polygon_draw_contour(nullptr, image.get()) == 0; }},
    };
    for (const auto &[name, call] : calls) {
        EXPECT_TRUE(call()) << name;
    }
}

} // namespace
