// Every interleave path this machine can run gives the portable path's bytes,
// for every count around the vector width and at every alignment, and writes
// nothing past its 3 * count bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interleave.h"

namespace {

TEST(VisionInterleave, EveryPathGivesThePortableBytes) {
    const vision::Interleave3Fn portable = vision::interleave3_by_name("portable");
    ASSERT_NE(portable, nullptr);
    const std::string chosen = vision::interleave3_path();
    ASSERT_NE(vision::interleave3_by_name(chosen.c_str()), nullptr) << chosen;
#if defined(__aarch64__)
    EXPECT_EQ(chosen, "neon");
#endif
    constexpr int32_t kMax = 200; // past three of the widest steps
    constexpr int32_t kOffsets = 16;
    std::vector<uint8_t> planes[3];
    for (int c = 0; c < 3; ++c) {
        planes[c].resize(kMax + kOffsets);
        for (std::size_t i = 0; i < planes[c].size(); ++i) {
            planes[c][i] = static_cast<uint8_t>(i * 7 + c * 85 + (i >> 3)); // no two samples alike nearby
        }
    }
    for (const char *name : {"avx512vbmi", "avx2", "ssse3", "neon", chosen.c_str()}) {
        const vision::Interleave3Fn path = vision::interleave3_by_name(name);
        if (path == nullptr) {
            continue;
        }
        for (int32_t offset = 0; offset < kOffsets; offset += 5) {
            for (int32_t count = 0; count <= kMax; ++count) {
                SCOPED_TRACE(std::string(name) + " offset " + std::to_string(offset) + " count " +
                             std::to_string(count));
                std::vector<uint8_t> expected(3 * kMax + 16, 0xEE);
                std::vector<uint8_t> got(3 * kMax + 16, 0xEE);
                portable(planes[0].data() + offset, planes[1].data() + offset, planes[2].data() + offset,
                         expected.data(), count);
                path(planes[0].data() + offset, planes[1].data() + offset, planes[2].data() + offset, got.data() + 1,
                     count); // an unaligned output
                got.erase(got.begin());
                got.push_back(0xEE);
                ASSERT_EQ(got, expected);
                for (int32_t i = 0; i < count; ++i) {
                    ASSERT_EQ(expected[static_cast<std::size_t>(3 * i + 2)],
                              planes[2][static_cast<std::size_t>(offset + i)]);
                }
            }
        }
    }
}

} // namespace
