// The detector's draws beyond plain uniform numbers, from +, -, * and / of
// doubles alone (and the correctly rounded square root), so that every
// machine draws the same: no exp, log or pow of a maths library, whose last
// bit may differ between machines. Internal to the core.
#pragma once

#include <cstdint>

#include "generator/scene/splitmix64.h"

namespace syr::detector_draws {

// e^-x for 0 <= x <= 1000: a Taylor series of x / 2^k (at most 1/2), then
// squared k times.
double exp_neg(double x);

// A Poisson count of the given mean (0..100), Knuth's way: the number of
// uniforms whose running product stays at least e^-mean, less one.
int32_t poisson(SplitMix64 &rng, double mean);

// A standard score of mean 0 and variance 1: (u1 + u2 + u3 + u4 - 2) x sqrt(3),
// four uniforms drawn in that order (close to normal, within +-3.47).
double standard(SplitMix64 &rng);

// Beta(k, n + 1 - k) for whole k in 1..n: the k-th smallest of n uniforms
// (n <= 200).
double beta_order(SplitMix64 &rng, int32_t n, int32_t k);

} // namespace syr::detector_draws
