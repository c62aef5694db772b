// The numbers of the row files, written from integers alone.
#include <gtest/gtest.h>

#include "generator/scene/text_out.h"

namespace {

TEST(TextOut, FixedPointFromIntegers) {
    EXPECT_EQ(syr::fixed_point(505051, 6), "0.505051");
    EXPECT_EQ(syr::fixed_point(1000000, 6), "1.000000");
    EXPECT_EQ(syr::fixed_point(7, 4), "0.0007");
    EXPECT_EQ(syr::fixed_point(-15, 4), "-0.0015");
    EXPECT_EQ(syr::fixed_point(12, 0), "12");
    // Halves round up; no denominator is 0.
    EXPECT_EQ(syr::fixed6(1, 3), "0.333333");
    EXPECT_EQ(syr::fixed6(2, 3), "0.666667");
    EXPECT_EQ(syr::fixed6(1, 2000000), "0.000001");
    EXPECT_EQ(syr::fixed6(5, 0), "0.000000");
}

} // namespace
