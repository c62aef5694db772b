/*
 * Wraps glibc's random number calls in two ways and builds Gaussian noise on top of them. The free
 * functions work on the process-wide srandom() stream, while position_of and NoiseReplay draw from
 * a PrivateStream that gives the same numbers without moving the shared one. NoiseReplay takes two
 * raw numbers per sample and passes them to randn or rand_clamped, counting them in used_.
 */
#include "reference_noise.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sytest {

namespace {
// glibc's srandom() state: the 128-byte additive generator that
// initstate_r() with the same size reproduces number for number.
constexpr std::size_t kStateBytes = 128;

struct PrivateStream {
    char buffer[kStateBytes];
    random_data data;
    explicit PrivateStream(unsigned seed) {
        // initstate_r needs a zeroed random_data, because it looks at the state pointer already in
        // there. Afterwards data points into buffer, so the object must stay where it was built.
        std::memset(&data, 0, sizeof data);
        initstate_r(seed, buffer, sizeof buffer, &data);
    }
    long next() {
        int32_t r = 0;
        random_r(&data, &r);
        return r;
    }
};
} // namespace

void seed_stream(unsigned seed) {
    srandom(seed);
}
long next_number() {
    return random();
}

std::vector<long> draws(unsigned seed, std::size_t n) {
    srandom(seed);
    std::vector<long> out(n);
    for (auto &r : out) {
        r = random();
    }
    return out;
}

long position_of(unsigned seed, long next_number_after, std::size_t limit) {
    PrivateStream stream(seed);
    for (std::size_t i = 0; i < limit; ++i) {
        if (stream.next() == next_number_after) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

float randn(long r1, long r2, float stddev) {
    const float u1 = static_cast<float>(r1) * 0x1p-31f;
    const float u2 = static_cast<float>(r2) * 0x1p-31f;
    const double m = std::sqrt(-2.0 * std::log(static_cast<double>(u1)));
    const double c = std::cos(static_cast<double>(u2) * 6.283185307179586);
    return static_cast<float>((static_cast<double>(stddev) * m) * c);
}

float rand_clamped(float value, float lo, float hi, float stddev, long r1, long r2) {
    if (stddev == 0.0f) {
        return value;
    }
    float t = value + randn(r1, r2, stddev);
    // The negated tests also catch NaN: it fails t < hi and becomes hi instead of passing through.
    if (!(t < hi)) {
        t = hi;
    }
    if (!(t > lo)) {
        t = lo;
    }
    return t;
}

struct NoiseReplay::State : PrivateStream {
    using PrivateStream::PrivateStream;
};

NoiseReplay::NoiseReplay(unsigned seed) : state_(std::make_unique<State>(seed)) {}
NoiseReplay::~NoiseReplay() = default;

long NoiseReplay::next() {
    ++used_;
    return state_->next();
}

float NoiseReplay::next_randn(float stddev) {
    const long r1 = next();
    const long r2 = next();
    return randn(r1, r2, stddev);
}

float NoiseReplay::next_rand(float value, float lo, float hi, float stddev) {
    // Returns before drawing, so a zero deviation leaves used_ and the stream position unchanged.
    if (stddev == 0.0f) {
        return value;
    }
    const long r1 = next();
    const long r2 = next();
    return rand_clamped(value, lo, hi, stddev, r1, r2);
}

// For example, 1.5 gives 98304.5 and then 98304, and 0 gives -0.5 and then 0.
int32_t q16(float v) {
    const float scaled = v * 65536.0f;
    return static_cast<int32_t>(v > 0.0f ? scaled + 0.5f : scaled - 0.5f);
}

} // namespace sytest
