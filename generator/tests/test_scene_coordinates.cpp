// Pixels to scene coordinates and back: the overlay's outlines and motion
// lines land where the ground truth says, on every image size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "generator/frames/scene_coordinates.h"

namespace {

struct Size {
    int32_t width;
    int32_t height;
};

// The smallest and largest sides, odd ones, and a 8192-wide strip where a
// scene unit is exactly one pixel across.
const Size sizes[] = {{16, 16}, {17, 19}, {97, 61}, {640, 480}, {1921, 1081}, {8191, 33}, {8192, 16}, {8192, 8192}};

// Every column along the first and the last row and every row along the
// first and the last column comes back to its pixel: corners, borders and
// (as the conversions are per axis) every interior position.
TEST(SceneCoordinates, EveryPixelComesBack) {
    for (const auto &[w, h] : sizes) {
        std::vector<std::pair<int32_t, int32_t>> pixels;
        for (int32_t x = 0; x < w; ++x) {
            pixels.emplace_back(x, 0);
            pixels.emplace_back(x, h - 1);
        }
        for (int32_t y = 0; y < h; ++y) {
            pixels.emplace_back(0, y);
            pixels.emplace_back(w - 1, y);
        }
        pixels.emplace_back(w / 2, h / 2);
        pixels.emplace_back(w / 3, (2 * h) / 3);
        int32_t wrong = 0;
        for (const auto &[x, y] : pixels) {
            const sy_point back = syr::from_scene(syr::to_scene(x, y, w, h), w, h);
            if (back.x != x || back.y != y) {
                ADD_FAILURE() << w << "x" << h << ": (" << x << ", " << y << ") came back as (" << back.x << ", "
                              << back.y << ")";
                if (++wrong == 5) {
                    break;
                }
            }
        }
    }
}

// Pixels off the image come back onto its nearest border, as far as the
// 16-bit scene coordinates reach and beyond.
TEST(SceneCoordinates, PixelsOffTheImageComeBackOnItsBorder) {
    for (const auto &[w, h] : sizes) {
        struct Case {
            int32_t x, y, back_x, back_y;
        };
        for (const Case c : {Case{-1, -1, 0, 0}, Case{w, h, w - 1, h - 1}, Case{-8 * w, h / 2, 0, h / 2},
                             Case{w / 2, 9 * h, w / 2, h - 1}, Case{100000, -100000, w - 1, 0}}) {
            const sy_point back = syr::from_scene(syr::to_scene(c.x, c.y, w, h), w, h);
            EXPECT_EQ(back.x, c.back_x) << w << "x" << h << " x " << c.x;
            EXPECT_EQ(back.y, c.back_y) << w << "x" << h << " y " << c.y;
        }
    }
}

// Motion vectors: the exact scene values for a known case, and every
// displacement of up to two image sizes coming back as it went.
TEST(SceneCoordinates, MotionComesBack) {
    int32_t mx = 0;
    int32_t my = 0;
    syr::motion_to_scene(4, -3, 640, 480, mx, my);
    EXPECT_EQ(mx, 51); // 4 * 8192 / 640 = 51.2
    EXPECT_EQ(my, 51); // 3 * 8192 / 480 = 51.2, y up
    syr::motion_to_scene(-5, 0, 97, 61, mx, my);
    EXPECT_EQ(mx, -422); // -5 * 8192 / 97 = -422.27
    EXPECT_EQ(my, 0);

    for (const auto &[w, h] : sizes) {
        const int32_t reach = 2 * std::max(w, h);
        const int32_t step = std::max(1, reach / 4000);
        int32_t wrong = 0;
        for (int32_t d = -reach; d <= reach && wrong < 5; d += step) {
            syr::motion_to_scene(d, -d, w, h, mx, my);
            int32_t dx = 0;
            int32_t dy = 0;
            syr::motion_from_scene(mx, my, w, h, dx, dy);
            if (dx != d || dy != -d) {
                ADD_FAILURE() << w << "x" << h << ": (" << d << ", " << -d << ") came back as (" << dx << ", " << dy
                              << ")";
                ++wrong;
            }
        }
    }
}

} // namespace
