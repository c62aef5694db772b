/*
 * Shapes uniform numbers into counts and scores. How many uniforms a function takes matters as
 * much as its result, since later draws continue the same stream.
 */
#include "truth/detector_draws.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace syr::detector_draws {

double exp_neg(double x) {
    int32_t halvings = 0;
    while (x > 0.5) {
        // 3 is halved three times to 0.375, and the result is then squared three times.
        x /= 2.0;
        ++halvings;
    }
    // (-x)^n / n! falls below 2^-60 of the sum by n = 16.
    double term = 1.0;
    double sum = 1.0;
    for (int32_t n = 1; n <= 16; ++n) {
        term = term * -x / n;
        sum += term;
    }
    for (int32_t k = 0; k < halvings; ++k) {
        sum *= sum;
    }
    return sum;
}

int32_t poisson(SplitMix64 &rng, double mean) {
    const double floor = exp_neg(mean);
    int32_t count = 0;
    double product = rng.unit();
    while (product >= floor) {
        ++count;
        product *= rng.unit();
    }
    return count;
}

double standard(SplitMix64 &rng) {
    static const double root3 = std::sqrt(3.0);
    // Four uniforms sum to mean 2 and variance 4/12 = 1/3, hence the factor sqrt(3).
    double sum = rng.unit();
    sum += rng.unit();
    sum += rng.unit();
    sum += rng.unit();
    return (sum - 2.0) * root3;
}

double beta_order(SplitMix64 &rng, int32_t n, int32_t k) {
    std::array<double, 200> u{};
    for (int32_t i = 0; i < n; ++i) {
        u[static_cast<size_t>(i)] = rng.unit();
    }
    // Stops at n: the unused zeros behind it would otherwise count as the smallest.
    std::nth_element(u.begin(), u.begin() + (k - 1), u.begin() + n);
    return u[static_cast<size_t>(k - 1)];
}

} // namespace syr::detector_draws
