// Every table look-up kernel the machine runs, held against a plain loop.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "fenced_buffer.h"
#include "lumo_p.h"

namespace {

// Widths up to 140 run past two 64-byte vectors, so each tail length from 0 to 63 also occurs
// after at least one full vector.
TEST(LumoLutKernels, EveryKernelMatchesAPlainLoopAtEverySmallShape) {
    lumo_detail::NamedKernel kernels[4];
    const int32_t count = lumo_detail::lut_kernels(kernels);
    ASSERT_GE(count, 1);
    std::mt19937 rng(11);
    std::vector<uint8_t> table(256);
    for (uint8_t &t : table) {
        t = static_cast<uint8_t>(rng());
    }
    for (int32_t k = 0; k < count; ++k) {
        SCOPED_TRACE(kernels[k].name);
        for (int32_t width = 1; width <= 140; ++width) {
            // Three rows show whether a kernel advances by the stride and not by the width.
            for (int32_t height : {1, 3}) {
                // The last pad takes the stride to the next multiple of 64 above the width: width
                // 70 gets 58 and stride 128, while width 64 gets a further 64.
                for (int32_t pad : {0, 1, 64 - width % 64}) {
                    const int32_t stride = width + pad;
                    // The last row's last sample sits right before an
                    // inaccessible page: a step past it faults at once.
                    const sytest::FencedBuffer plane = sytest::FencedBuffer::for_plane(width, height, stride);
                    for (std::size_t i = 0; i < plane.size(); ++i) {
                        plane.data()[i] = static_cast<uint8_t>(rng());
                    }
                    // Taken before the kernel runs, since that works in place. The padding comes
                    // along unchanged, so a kernel that writes between the rows fails too.
                    std::vector<uint8_t> want(plane.data(), plane.end());
                    for (int32_t y = 0; y < height; ++y) {
                        for (int32_t x = 0; x < width; ++x) {
                            uint8_t &b = want[static_cast<std::size_t>(y * stride + x)];
                            b = table[b];
                        }
                    }
                    kernels[k].kernel(plane.data(), stride, width, height, table.data());
                    ASSERT_EQ(std::vector<uint8_t>(plane.data(), plane.end()), want)
                        << width << "x" << height << " stride " << stride;
                }
            }
        }
    }
}

// Each of the 256 entries, reached from every position of a vector.
TEST(LumoLutKernels, EveryEntryFromEveryLane) {
    lumo_detail::NamedKernel kernels[4];
    const int32_t count = lumo_detail::lut_kernels(kernels);
    std::vector<uint8_t> table(256);
    for (int i = 0; i < 256; ++i) {
        // 3 is odd, so the 256 indices give 256 different bytes modulo 256 and a wrong entry
        // cannot yield the right value. Entry 86 is 255 - 258 = -3, stored as 253.
        table[static_cast<std::size_t>(i)] = static_cast<uint8_t>(255 - i * 3);
    }
    for (int32_t k = 0; k < count; ++k) {
        // Byte i holds i + shift modulo 256, so 64 shifts bring each value to each position of a
        // 64-byte vector. Entry 200 reaches position 10 at shift 62, in byte 138 = 2 * 64 + 10.
        for (int32_t shift = 0; shift < 64; ++shift) {
            std::vector<uint8_t> plane(256 + 64);
            for (std::size_t i = 0; i < plane.size(); ++i) {
                plane[i] = static_cast<uint8_t>(i + static_cast<std::size_t>(shift));
            }
            std::vector<uint8_t> want = plane;
            for (uint8_t &b : want) {
                b = table[b];
            }
            // All 320 bytes form one row, five full 64-byte vectors with no tail.
            kernels[k].kernel(plane.data(), static_cast<std::ptrdiff_t>(plane.size()),
                              static_cast<int32_t>(plane.size()), 1, table.data());
            ASSERT_EQ(plane, want) << kernels[k].name << " shift " << shift;
        }
    }
}

// CTest runs this program once per path, with SY_CPU set: the look-up must
// then use the fastest kernel of that path.
TEST(LumoLutKernels, TheKernelInUseIsThatOfThePathSyCpuNames) {
    // The path is settled once per process, so this test takes SY_CPU as it finds it and does not
    // set it.
    const lumo_detail::Path chosen = lumo_detail::chosen_path();
    EXPECT_EQ(chosen, lumo_detail::path_from_name(std::getenv("SY_CPU"), lumo_detail::machine_path()));
    lumo_detail::NamedKernel kernels[4];
    const int32_t count = lumo_detail::lut_kernels(kernels);
    // Stays when the kernel in use is not in the list, and then equals no path name, so the
    // comparison below fails with a readable text.
    std::string in_use = "none of the runnable kernels";
    for (int32_t k = 0; k < count; ++k) {
        // Kernels are matched by function pointer; the name found that way is then held against
        // the chosen path.
        if (kernels[k].kernel == lumo_detail::lut_kernel_in_use()) {
            in_use = kernels[k].name;
        }
    }
    EXPECT_EQ(in_use, lumo_detail::path_name(chosen));
}

TEST(LumoLutKernels, SyCpuOnlyLowersThePath) {
    using lumo_detail::Path;
    struct Case {
        const char *name;
        Path machine, expected;
    };
    // Comparing enum values alone would not do: avx2 (1) is below neon (3), yet a NEON machine
    // cannot run it and must keep its own path. Likewise neon named on an AVX-512 machine changes
    // nothing.
    const Case cases[] = {
        {nullptr, Path::avx512, Path::avx512},      {"", Path::avx2, Path::avx2},
        {"portable", Path::avx512, Path::portable}, {"avx2", Path::avx512, Path::avx2},
        {"avx512", Path::avx2, Path::avx2},         {"avx2", Path::portable, Path::portable},
        {"neon", Path::avx512, Path::avx512},       {"avx2", Path::neon, Path::neon},
        {"portable", Path::neon, Path::portable},   {"neon", Path::neon, Path::neon},
        {"NEON", Path::neon, Path::neon},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lumo_detail::path_from_name(c.name, c.machine), c.expected)
            << (c.name ? c.name : "(unset)") << " on " << lumo_detail::path_name(c.machine);
    }
}

} // namespace
