// The seeded cases of the checksum tests: a generator of their own, so that
// the cases are the same on every machine and never touch random(), and the
// checksum that folds their results. Both give the same values everywhere;
// the recorded checksums depend on them, so change neither.
#pragma once

#include <bit>
#include <cstdint>

namespace sytest {

// splitmix64: small, and the same sequence everywhere. The order in which a
// call's arguments are evaluated is unspecified (and differs between
// compilers and targets), so no call may take more than one draw among them.
class SplitMix64 {
public:
    explicit SplitMix64(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    // In [lo, hi]; the modulo's bias does not matter here.
    int32_t in(int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(next() % static_cast<uint64_t>(int64_t{hi} - lo + 1));
    }

private:
    uint64_t state_;
};

// FNV-1a, byte by byte; wider values in little-endian order.
class Fnv1a {
public:
    void add_byte(uint8_t b) { hash_ = (hash_ ^ b) * 0x100000001b3; }
    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            add_byte(static_cast<uint8_t>(v >> (8 * i)));
        }
    }
    void add(int32_t v) { add(static_cast<uint32_t>(v)); }
    void add(int64_t v) {
        add(static_cast<uint32_t>(v));
        add(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
    }
    void add(uint64_t v) { add(static_cast<int64_t>(v)); }
    void add(float v) { add(std::bit_cast<uint32_t>(v)); }
    uint64_t value() const { return hash_; }

private:
    uint64_t hash_ = 0xcbf29ce484222325;
};

} // namespace sytest
