// Gaussian noise by the Box-Muller transform on the C library's random().
#include "sy_noise.h"

#include <cmath>
#include <cstdlib>

#include "sy_export_p.h"

namespace {

// random() yields 0 .. 2^31-1; the float conversion keeps 24 bits, so the
// top 64 values all become exactly 1.0.
float unit_from(long r) noexcept {
    return static_cast<float>(r) * 0x1p-31f;
}

} // namespace

SY_EXPORT float sy_noise_get_randn(float stddev) noexcept {
    // Two statements, so the first number always feeds the logarithm and the
    // second the cosine: seeded sequences depend on this order.
    const long r1 = random();
    const long r2 = random();
    const float u1 = unit_from(r1);
    const float u2 = unit_from(r2);
    const double m = std::sqrt(-2.0 * std::log(static_cast<double>(u1)));
    const double c = std::cos(static_cast<double>(u2) * 6.283185307179586);
    return static_cast<float>((static_cast<double>(stddev) * m) * c);
}

SY_EXPORT float sy_noise_get_rand(float value, float lo, float hi, float stddev) noexcept {
    if (stddev == 0.0f) {
        return value;
    }
    float t = value + sy_noise_get_randn(stddev);
    // Written as failing comparisons, so NaN ends at hi and crossed bounds
    // always give lo.
    if (!(t < hi)) {
        t = hi;
    }
    if (!(t > lo)) {
        t = lo;
    }
    return t;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_noise_get_rand);
