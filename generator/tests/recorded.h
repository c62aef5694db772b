// Checksums recorded in the tests' sources: the figure that a seeded run
// gives on x86-64 and under qemu-aarch64 alike.
//
// EXPECT_RECORDED(hash, 0x1234ull) compares as EXPECT_EQ does. With
// SY_RECORD=1 in the environment it fails nothing and prints instead the
// line that the source should hold, with its place and its test:
//
//   SY_RECORD generator/tests/test_ground_truth.cpp:388 GroundTruth.Seeded...: EXPECT_RECORDED(hash, 0x...ull);
//
// so that `SY_RECORD=1 ctest --preset aarch64 -V | grep SY_RECORD` gives
// every recorded figure at once when recorded bytes change on purpose.
#pragma once

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace syr_test {

inline bool recording() {
    const char *v = std::getenv("SY_RECORD");
    return v != nullptr && *v != '\0' && std::string(v) != "0";
}

inline void print_recorded(uint64_t actual, const char *actual_text, const char *file, int line) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::printf("SY_RECORD %s:%d %s.%s: EXPECT_RECORDED(%s, 0x%016" PRIx64 "ull);\n", file, line,
                info->test_suite_name(), info->name(), actual_text, actual);
    std::fflush(stdout);
}

} // namespace syr_test

#define EXPECT_RECORDED(actual, recorded)                                                                              \
    do {                                                                                                               \
        const uint64_t sy_actual_ = (actual);                                                                          \
        if (syr_test::recording()) {                                                                                   \
            syr_test::print_recorded(sy_actual_, #actual, __FILE__, __LINE__);                                         \
        } else {                                                                                                       \
            EXPECT_EQ(sy_actual_, uint64_t{recorded})                                                                  \
                << std::hex << "0x" << sy_actual_ << " (SY_RECORD=1 prints the line to record)";                       \
        }                                                                                                              \
    } while (0)
