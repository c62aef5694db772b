// The fenced test buffers: every byte of the block is usable, and the first
// byte past it faults at once, also without a sanitizer and under qemu.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "fenced_buffer.h"

namespace {

bool page_aligned(const void *p) {
    return reinterpret_cast<std::uintptr_t>(p) % static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)) == 0;
}

// Volatile, so that the compiler keeps the access the test is about.
uint8_t read_byte(const uint8_t *p) {
    return *static_cast<const volatile uint8_t *>(p);
}
void write_byte(uint8_t *p, uint8_t value) {
    *static_cast<volatile uint8_t *>(p) = value;
}

TEST(FencedBuffer, EveryByteIsUsableAndTheEndMeetsAPage) {
    struct Case {
        const char *what;
        sytest::FencedBuffer buffer;
        std::size_t size;
    };
    Case cases[] = {
        {"one byte", sytest::FencedBuffer(1), 1},
        {"a page and one", sytest::FencedBuffer(4097), 4097},
        {"an odd plane", sytest::FencedBuffer::for_plane(13, 5, 16), 4 * 16 + 13},
        {"a row", sytest::FencedBuffer::for_plane(7, 1, 64), 7},
        {"an empty plane", sytest::FencedBuffer::for_plane(0, 5, 16), 0},
    };
    for (Case &c : cases) {
        ASSERT_EQ(c.buffer.size(), c.size) << c.what;
        EXPECT_TRUE(page_aligned(c.buffer.end())) << c.what;
        for (std::size_t i = 0; i < c.size; ++i) {
            ASSERT_EQ(c.buffer.data()[i], 0) << c.what << " byte " << i;
        }
        std::memset(c.buffer.data(), 0xa5, c.size);
        if (c.size > 0) {
            EXPECT_EQ(read_byte(c.buffer.end() - 1), 0xa5) << c.what;
        }
    }
}

TEST(FencedBuffer, MovingKeepsTheBlock) {
    sytest::FencedBuffer a(10);
    a.data()[9] = 7;
    sytest::FencedBuffer b(std::move(a));
    EXPECT_EQ(b.size(), 10u);
    EXPECT_EQ(b.data()[9], 7);
    sytest::FencedBuffer c(3);
    c = std::move(b);
    EXPECT_EQ(c.size(), 10u);
    EXPECT_EQ(c.data()[9], 7);
}

TEST(FencedBufferDeathTest, OneBytePastTheEndFaults) {
    sytest::FencedBuffer row(100);
    EXPECT_DEATH(read_byte(row.end()), "");
    EXPECT_DEATH(write_byte(row.end(), 1), "");
    // The sample just right of a plane's last one, as a kernel that rounds
    // its width up would read it.
    const sytest::FencedBuffer plane = sytest::FencedBuffer::for_plane(13, 5, 16);
    EXPECT_DEATH(read_byte(plane.data() + 4 * 16 + 13), "");
    const sytest::FencedBuffer empty(0);
    EXPECT_DEATH(read_byte(empty.data()), "");
}

} // namespace
