// The generator of everything sy-render draws besides the frames: detections
// and the dataset's scenes. Never random(), which paints the frames, so these
// draws change no frame. splitmix64 is small, fast and the same sequence on
// every machine; the documented rules of detections.h and dataset_plan.h are
// written in its terms, so its arithmetic must not change.
#pragma once

#include <cstdint>

namespace syr {

// Vigna's splitmix64 finaliser of x + 0x9e3779b97f4a7c15: the first output
// of a generator started from the state x.
inline uint64_t splitmix64(uint64_t x) {
    uint64_t z = x + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class SplitMix64 {
public:
    explicit SplitMix64(uint64_t state) : state_(state) {}

    uint64_t next() {
        const uint64_t out = splitmix64(state_);
        state_ += 0x9e3779b97f4a7c15ULL;
        return out;
    }
    // Uniform in [0, 1): the top 53 bits of the next output times 2^-53.
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
    // A whole number in lo..hi (lo <= hi, hi - lo < 2^32):
    // lo + ((next >> 32) * (hi - lo + 1) >> 32).
    int32_t whole(int32_t lo, int32_t hi) {
        const auto span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
        return static_cast<int32_t>(lo + static_cast<int64_t>(((next() >> 32) * span) >> 32));
    }

private:
    uint64_t state_;
};

} // namespace syr
