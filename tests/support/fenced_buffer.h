// Test buffers that end right before an inaccessible page, so that reading or
// writing one byte past the end faults at once, in every build (qemu-aarch64
// and plain release builds included), without a sanitizer to notice it.
//
//     // A 13 x 5 plane with a stride of 16: the last row's last sample is
//     // the byte right before the guard page.
//     sytest::FencedBuffer plane = sytest::FencedBuffer::for_plane(13, 5, 16);
//     std::memset(plane.data(), 0x80, plane.size());
//     kernel(plane.data(), 16, 13, 5); // one sample too many: SIGSEGV here
//
// A row is a plane of height 1. The bytes start out as zero; the front of the
// buffer is not guarded (it sits wherever the page layout puts it).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sytest {

class FencedBuffer {
public:
    // size bytes (0 is allowed: data() then points at the guard page itself).
    // Stops the test program with a message when the pages cannot be mapped.
    explicit FencedBuffer(std::size_t size);
    // The bytes a plane of height rows of stride bytes needs when its last row
    // holds only width samples: (height - 1) * stride + width; 0 for an empty
    // plane. stride must be at least width.
    static FencedBuffer for_plane(int32_t width, int32_t height, int32_t stride);
    ~FencedBuffer();
    FencedBuffer(FencedBuffer &&other) noexcept;
    FencedBuffer &operator=(FencedBuffer &&other) noexcept;
    FencedBuffer(const FencedBuffer &) = delete;
    FencedBuffer &operator=(const FencedBuffer &) = delete;

    uint8_t *data() const { return data_; }
    std::size_t size() const { return size_; }
    // One past the last byte: the first byte of the guard page.
    uint8_t *end() const { return data_ + size_; }

private:
    void release() noexcept;
    void *mapping_ = nullptr; // the readable pages and the guard page after them
    std::size_t mapping_size_ = 0;
    uint8_t *data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace sytest
