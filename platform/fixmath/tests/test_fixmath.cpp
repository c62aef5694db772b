#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/fixmath.h"

namespace {

// Entry n must be exactly 2^-n: its bits are a zero mantissa and the
// exponent 127 - n, every one a normal float.
TEST(FixmathTable, EntryNIsExactlyTwoToMinusN) {
    for (int n = 0; n < 32; ++n) {
        uint32_t bits = 0;
        std::memcpy(&bits, &fx_xtof_tab[n], sizeof bits);
        EXPECT_EQ(bits, static_cast<uint32_t>(127 - n) << 23) << "entry " << n;
        EXPECT_EQ(fx_xtof_tab[n], std::ldexp(1.0f, -n)) << "entry " << n;
    }
}

// What callers use the table for: a Q16 value scaled to full scale.
TEST(FixmathTable, ScalesFixedPointValuesExactly) {
    EXPECT_EQ(65536.0f * fx_xtof_tab[16], 1.0f);
    EXPECT_EQ(32768.0f * fx_xtof_tab[16], 0.5f);
    EXPECT_EQ(3.0f * fx_xtof_tab[1], 1.5f);
    EXPECT_EQ(static_cast<float>(INT32_MAX) * fx_xtof_tab[31], 1.0f); // INT32_MAX rounds to 2^31 as a float
}

} // namespace
