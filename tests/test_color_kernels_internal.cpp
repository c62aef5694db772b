// Every row kernel of the image colour conversions that this CPU can run
// (the portable 16-bit lanes everywhere, AVX2 and AVX-512BW on x86-64 CPUs
// that have them) against the exported pixel functions: all 2^24 inputs of both directions,
// and rows of every length around the kernels' step sizes, at odd offsets,
// with the bytes beyond the row left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fenced_buffer.h"
#include "sy_color.h"
#include "sy_color_p.h"
#include "sy_cpu_p.h"

namespace {

using sy::color::RowConversion;
using sy::color::RowKernelList;
using sy::color::RowKernels;

using Pixel = void (*)(const uint8_t in[3], uint8_t out[3]);

void rgb2yc_pixel(const uint8_t in[3], uint8_t out[3]) {
    sy_color_pixel_rgb2yc(&out[0], &out[1], &out[2], in[0], in[1], in[2]);
}

void yc2rgb_pixel(const uint8_t in[3], uint8_t out[3]) {
    sy_color_pixel_yc2rgb(&out[0], &out[1], &out[2], in[0], in[1], in[2]);
}

struct Direction {
    const char *name;
    RowConversion RowKernels::*row;
    Pixel pixel;
};

constexpr Direction kDirections[] = {
    {"rgb2yc", &RowKernels::rgb2yc, rgb2yc_pixel},
    {"yc2rgb", &RowKernels::yc2rgb, yc2rgb_pixel},
};

std::vector<RowKernels> runnable() {
    const RowKernelList list = sy::color::runnable_row_kernels();
    return {list.kernels, list.kernels + list.count};
}

void run(const RowKernels &k, const Direction &d, std::array<std::vector<uint8_t>, 3> &out,
         const std::array<std::vector<uint8_t>, 3> &in, std::size_t offset, int32_t width) {
    (k.*d.row)(out[0].data() + offset, out[1].data() + offset, out[2].data() + offset, in[0].data() + offset,
               in[1].data() + offset, in[2].data() + offset, width);
}

// CTest runs this program once per path the machine has, with SY_CPU set;
// the conversions must then take exactly that path's kernels.
TEST(ColorKernels, TheChosenKernelsAreThoseOfThePathSyCpuNames) {
    const sy::cpu::Path machine = sy::cpu::machine_path();
    const sy::cpu::Path chosen = sy::cpu::chosen_path();
    const char *asked = std::getenv("SY_CPU");
    EXPECT_EQ(chosen, sy::cpu::path_from_name(asked, machine));
    if (asked != nullptr && sy::cpu::path_from_name(asked, sy::cpu::Path::avx512) <= machine) {
        EXPECT_EQ(std::string(sy::cpu::path_name(chosen)), asked);
    }
    const RowKernels &k = sy::color::chosen_row_kernels();
    EXPECT_EQ(k.path, chosen) << k.name;
    // The fastest runnable set of that path.
    std::string fastest;
    for (const RowKernels &r : runnable()) {
        if (r.path <= chosen) {
            fastest = r.name;
        }
    }
    EXPECT_EQ(k.name, fastest);
}

TEST(ColorKernels, SyCpuOnlyLowersThePath) {
    using sy::cpu::Path;
    struct Case {
        const char *name;
        Path machine, expected;
    };
    const Case cases[] = {
        {nullptr, Path::avx512, Path::avx512},      {"", Path::avx2, Path::avx2},
        {"fastest", Path::avx2, Path::avx2},        {"AVX2", Path::avx512, Path::avx512},
        {"portable", Path::avx512, Path::portable}, {"avx2", Path::avx512, Path::avx2},
        {"avx2", Path::portable, Path::portable},   {"avx512", Path::avx2, Path::avx2},
        {"avx512", Path::avx512, Path::avx512},     {"avx2 ", Path::avx512, Path::avx512},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sy::cpu::path_from_name(c.name, c.machine), c.expected)
            << (c.name ? c.name : "(unset)") << " on " << sy::cpu::path_name(c.machine);
    }
}

TEST(ColorKernels, EveryKernelGivesThePixelFunctionsBytesForAllInputs) {
    // Row k holds the 4096 triples (k >> 4, (k & 15) << 4 | x >> 8, x & 255)
    // for x in 0..4095, so the 4096 rows cover all 2^24 triples; each row is
    // converted whole, so every position within a step meets every value.
    constexpr int32_t kRow = 4096;
    const std::vector<RowKernels> kernels = runnable();
    for (const Direction &d : kDirections) {
        std::array<std::vector<uint8_t>, 3> in, expected, out;
        for (int32_t p = 0; p < 3; ++p) {
            in[p].resize(kRow);
            expected[p].resize(kRow);
            out[p].resize(kRow);
        }
        std::vector<int64_t> mismatches(kernels.size(), 0);
        for (uint32_t row = 0; row < kRow; ++row) {
            for (uint32_t x = 0; x < kRow; ++x) {
                const uint32_t triple = row * kRow + x;
                uint8_t source[3], result[3];
                for (int32_t p = 0; p < 3; ++p) {
                    source[p] = static_cast<uint8_t>(triple >> (16 - 8 * p));
                    in[p][x] = source[p];
                }
                d.pixel(source, result);
                for (int32_t p = 0; p < 3; ++p) {
                    expected[p][x] = result[p];
                }
            }
            for (std::size_t k = 0; k < kernels.size(); ++k) {
                run(kernels[k], d, out, in, 0, kRow);
                for (int32_t p = 0; p < 3; ++p) {
                    for (int32_t x = 0; x < kRow; ++x) {
                        mismatches[k] += out[p][x] != expected[p][x];
                    }
                }
            }
        }
        for (std::size_t k = 0; k < kernels.size(); ++k) {
            EXPECT_EQ(mismatches[k], 0) << d.name << " through " << kernels[k].name;
        }
    }
}

TEST(ColorKernels, RowsOfAnyLengthAndOffsetStopAtTheirEnd) {
    // Lengths past two AVX-512 steps, so every tail (masked steps, lanes and
    // single pixels) is met; offsets that leave the rows unaligned.
    constexpr int32_t kLongest = 140;
    constexpr uint8_t kGuard = 0xA5;
    const std::vector<RowKernels> kernels = runnable();
    for (const Direction &d : kDirections) {
        for (const RowKernels &k : kernels) {
            for (std::size_t offset : {0u, 1u, 7u}) {
                for (int32_t width = 0; width <= kLongest; ++width) {
                    const std::size_t size = offset + kLongest + 1;
                    std::array<std::vector<uint8_t>, 3> in, out;
                    for (int32_t p = 0; p < 3; ++p) {
                        in[p].resize(size);
                        out[p].assign(size, kGuard);
                        for (std::size_t i = 0; i < size; ++i) {
                            in[p][i] = static_cast<uint8_t>(i * (37 + 54 * static_cast<std::size_t>(p)) + 11 * width);
                        }
                    }
                    run(k, d, out, in, offset, width);
                    int32_t wrong = 0, touched = 0;
                    for (std::size_t i = 0; i < size; ++i) {
                        const bool inside = i >= offset && i < offset + static_cast<std::size_t>(width);
                        uint8_t source[3] = {in[0][i], in[1][i], in[2][i]}, expected[3];
                        d.pixel(source, expected);
                        for (int32_t p = 0; p < 3; ++p) {
                            if (inside) {
                                wrong += out[p][i] != expected[p];
                            } else {
                                touched += out[p][i] != kGuard;
                            }
                        }
                    }
                    EXPECT_EQ(wrong, 0) << d.name << " through " << k.name << ", width " << width << " at " << offset;
                    EXPECT_EQ(touched, 0) << d.name << " through " << k.name << ", width " << width << " at " << offset;
                }
            }
        }
    }
}

} // namespace

TEST(ColorKernels, RowsEndingAtAGuardPageAreNotReadOrWrittenPastTheirEnd) {
    // Each plane of the row ends right before an inaccessible page: a vector
    // step that loads or stores one byte too many faults here in every build,
    // where the test above could only see a write.
    constexpr int32_t kLongest = 140;
    for (const Direction &d : kDirections) {
        for (const RowKernels &k : runnable()) {
            for (int32_t width = 1; width <= kLongest; ++width) {
                std::array<sytest::FencedBuffer, 3> in = {sytest::FencedBuffer(width), sytest::FencedBuffer(width),
                                                          sytest::FencedBuffer(width)};
                std::array<sytest::FencedBuffer, 3> out = {sytest::FencedBuffer(width), sytest::FencedBuffer(width),
                                                           sytest::FencedBuffer(width)};
                for (int32_t p = 0; p < 3; ++p) {
                    for (int32_t i = 0; i < width; ++i) {
                        in[p].data()[i] = static_cast<uint8_t>(i * (29 + 40 * p) + width);
                    }
                }
                (k.*d.row)(out[0].data(), out[1].data(), out[2].data(), in[0].data(), in[1].data(), in[2].data(),
                           width);
                int32_t wrong = 0;
                for (int32_t i = 0; i < width; ++i) {
                    uint8_t source[3] = {in[0].data()[i], in[1].data()[i], in[2].data()[i]}, expected[3];
                    d.pixel(source, expected);
                    for (int32_t p = 0; p < 3; ++p) {
                        wrong += out[p].data()[i] != expected[p];
                    }
                }
                EXPECT_EQ(wrong, 0) << d.name << " through " << k.name << ", width " << width;
            }
        }
    }
}
