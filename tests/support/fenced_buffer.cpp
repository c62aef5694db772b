/*
 * Maps whole pages with one extra page behind them, takes all access from that last page and
 * places the buffer so that its end touches it. The object owns the mapping: a move hands it over
 * and leaves the source empty, and the destructor or a move assignment unmaps it. A size or
 * mapping that cannot be had ends the program through one message-and-abort helper.
 */
#include "fenced_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace sytest {

namespace {

std::size_t page_size() {
    static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

[[noreturn]] void fail(const char *what, std::size_t size) {
    std::fprintf(stderr, "FencedBuffer(%zu): %s failed\n", size, what);
    std::abort();
}

} // namespace

FencedBuffer::FencedBuffer(std::size_t size) : size_(size) {
    const std::size_t page = page_size();
    // Rounded up to whole pages: with 4096-byte pages, 13 gives 4096, 4096 stays 4096 and 0 stays
    // 0.
    const std::size_t readable = (size + page - 1) / page * page;
    // The first test catches a round-up that wrapped past SIZE_MAX, the second a sum with the
    // guard page that would.
    if (readable < size || readable > SIZE_MAX - page) {
        fail("size", size);
    }
    mapping_size_ = readable + page;
    void *mapping = mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        fail("mmap", size);
    }
    mapping_ = mapping;
    uint8_t *guard = static_cast<uint8_t *>(mapping) + readable;
    if (mprotect(guard, page, PROT_NONE) != 0) {
        release();
        fail("mprotect", size);
    }
    // Counting back from the guard leaves the start unaligned for most sizes: 13 bytes begin at
    // offset 4083 of a 4096-byte page.
    data_ = guard - size;
}

FencedBuffer FencedBuffer::for_plane(int32_t width, int32_t height, int32_t stride) {
    if (width <= 0 || height <= 0) {
        return FencedBuffer(0);
    }
    if (stride < width) {
        fail("a stride below the width", static_cast<std::size_t>(width));
    }
    // For 13 x 5 with stride 16 this is 4 * 16 + 13 = 77 bytes.
    return FencedBuffer(static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(stride) +
                        static_cast<std::size_t>(width));
}

FencedBuffer::~FencedBuffer() {
    release();
}

FencedBuffer::FencedBuffer(FencedBuffer &&other) noexcept
    : mapping_(std::exchange(other.mapping_, nullptr)), mapping_size_(std::exchange(other.mapping_size_, 0)),
      data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

FencedBuffer &FencedBuffer::operator=(FencedBuffer &&other) noexcept {
    // Without this test a self-move would unmap the buffer before taking it over.
    if (this != &other) {
        release();
        mapping_ = std::exchange(other.mapping_, nullptr);
        mapping_size_ = std::exchange(other.mapping_size_, 0);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

void FencedBuffer::release() noexcept {
    if (mapping_ != nullptr) {
        munmap(mapping_, mapping_size_);
        mapping_ = nullptr;
    }
}

} // namespace sytest
