// The C++ layer: handles own what they hold, hand it over on a move, and
// release it exactly once; spans reach the C calls with their size.
#include "sypolygon.hpp"

#include "scene/scene_build.hpp"

#include <gtest/gtest.h>

#include <array>
#include <type_traits>

namespace {

static_assert(!std::is_copy_constructible_v<sy::polygon> && !std::is_copy_assignable_v<sy::polygon>);
static_assert(!std::is_copy_constructible_v<sy::image> && !std::is_copy_assignable_v<sy::image>);
static_assert(!std::is_copy_constructible_v<sy::scene> && !std::is_copy_assignable_v<sy::scene>);
static_assert(std::is_nothrow_move_constructible_v<sy::polygon> && std::is_nothrow_move_assignable_v<sy::polygon>);
static_assert(std::is_nothrow_move_constructible_v<sy::image> && std::is_nothrow_move_assignable_v<sy::image>);
static_assert(std::is_nothrow_move_constructible_v<sy::scene> && std::is_nothrow_move_assignable_v<sy::scene>);

TEST(CppLayer, MovesHandOverOwnership) {
    auto a = sy::polygon::create_as_rect(10, 20, 5, 3);
    ASSERT_TRUE(a);
    sy_polygon *raw = a.get();
    sy::polygon b = std::move(a);
    EXPECT_FALSE(a); // NOLINT(bugprone-use-after-move): a moved-from handle is empty
    EXPECT_EQ(b.get(), raw);
    // Assigning over a handle releases what it held (the sanitizers see a leak otherwise).
    b = sy::polygon::create_as_circle(0, 0, 1);
    EXPECT_NE(b.get(), nullptr);
    sy_polygon *released = b.release();
    EXPECT_FALSE(b);
    sy_polygon_delete(released);

    auto img = sy::image::create(0, IMAGE_FORMAT_YC, IMAGE_CREATE_FLAGS, 8, 6);
    ASSERT_TRUE(img);
    sy::image other = std::move(img);
    EXPECT_FALSE(img); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(other.get_width(), 8);
    other.reset();
    EXPECT_FALSE(other);

    sy::scene s = sy::scene::create(8);
    ASSERT_TRUE(s);
    sy::scene t = std::move(s);
    EXPECT_FALSE(s); // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(t);
}

TEST(CppLayer, MembersForwardToTheCalls) {
    const std::array<sy_point, 3> ring = {{{3, 9}, {8, 1}, {5, 5}}};
    auto p = sy::polygon::create(ring);
    ASSERT_TRUE(p);
    // Only the first count vertices of a span are taken.
    auto two = sy::polygon::create(std::span(ring).first(2));
    EXPECT_EQ(two.get_box().height, 8);
    int16_t x = 0;
    int16_t y = 0;
    p.get_topleft(x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 1);
    p.set_speed(2, -1);
    p.move(3);
    EXPECT_EQ(p.get_box().x, 9);
    EXPECT_EQ(p.get_box().y, -2);
    p.set_color(2.0f, 0.5f, -1.0f);
    EXPECT_EQ(p.get_color()[0], 1.0f);
    EXPECT_EQ(p.get_color()[2], 0.0f);

    auto a = sy::polygon::create_as_rect(0, 0, 10, 10);
    auto b = sy::polygon::create_as_rect(5, 0, 20, 10);
    EXPECT_EQ(a.get_overlap(b), 0.5f);
    const sy::polygon c = a.clip(b);
    EXPECT_EQ(c.get_area(), 50);
    const sy::polygon copy = a.copy();
    EXPECT_EQ(copy.get_area(), 100);
    EXPECT_FALSE(sy::polygon().copy());
    EXPECT_FALSE(sy::polygon::create({}));

    auto img = sy::image::create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, 16, 16);
    a.set_color_all(1.0f);
    EXPECT_EQ(a.draw(img), 1);
    EXPECT_EQ(img.get_pixel_c(0, 5, 5), 65536);
    EXPECT_EQ(img.get_pixel_c(0, 12, 5), 0);
    EXPECT_EQ(sy::polygon().draw(img), 0);

    const sy::c_string name = sy::saver_strip_extension("frame.0001.png");
    EXPECT_STREQ(name.get(), "frame");
}

} // namespace
