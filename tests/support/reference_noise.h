// An independent model of the library's noise, for tests that compare what
// was painted, sample by sample, with what a seeded random() stream gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sytest {

// The first n numbers of random() after srandom(seed). Leaves the stream
// seeded and advanced by n.
std::vector<long> draws(unsigned seed, std::size_t n);

void seed_stream(unsigned seed);
long next_number();
// Where next_number_after lies in the stream of srandom(seed), counted from
// 0; -1 when it is not within limit numbers. Uses a private copy of the
// stream, so the process-wide one is not disturbed.
long position_of(unsigned seed, long next_number_after, std::size_t limit);

// How many numbers of random() the call consumed, starting from srandom(seed).
template <class F> long draws_consumed(unsigned seed, F &&call, std::size_t limit = 1u << 24) {
    seed_stream(seed);
    call();
    return position_of(seed, next_number(), limit);
}

// Box-Muller as the library documents it, from the two raw numbers.
float randn(long r1, long r2, float stddev);
// value + randn, clamped to hi first and then to lo; value unchanged for a
// zero standard deviation (no numbers used).
float rand_clamped(float value, float lo, float hi, float stddev, long r1, long r2);

// Replays the stream of srandom(seed) from a private copy (the process-wide
// stream is left alone): each sample takes two numbers, as in the library.
class NoiseReplay {
public:
    explicit NoiseReplay(unsigned seed);
    ~NoiseReplay();
    float next_randn(float stddev);
    float next_rand(float value, float lo, float hi, float stddev);
    std::size_t used() const { return used_; }

private:
    long next();
    struct State;
    std::unique_ptr<State> state_; // a private random_r stream
    std::size_t used_ = 0;
};

// Q16 of a float as the renderers write it: v * 65536 in single precision,
// +0.5 for v > 0, -0.5 otherwise, truncated toward zero.
int32_t q16(float v);

} // namespace sytest
