// Sums in the order numpy adds, so that totals agree to the last bit: a
// reduction over contiguous values is pairwise (blocks of 128 with eight
// running sums), taken in chunks of numpy's 8192-element buffer.
#pragma once

#include <cstddef>

namespace sye {

inline double pairwise_sum(const double *a, size_t n, size_t stride = 1) {
    if (n < 8) {
        double sum = 0.;
        for (size_t i = 0; i < n; ++i) {
            sum += a[i * stride];
        }
        return sum;
    }
    if (n <= 128) {
        double r[8];
        for (size_t j = 0; j < 8; ++j) {
            r[j] = a[j * stride];
        }
        size_t i = 8;
        for (; i < n - n % 8; i += 8) {
            for (size_t j = 0; j < 8; ++j) {
                r[j] += a[(i + j) * stride];
            }
        }
        double sum = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i) {
            sum += a[i * stride];
        }
        return sum;
    }
    size_t half = n / 2;
    half -= half % 8;
    return pairwise_sum(a, half, stride) + pairwise_sum(a + half * stride, n - half, stride);
}

// np.sum of a whole contiguous array.
inline double numpy_total(const double *a, size_t n) {
    constexpr size_t buffer = 8192;
    double sum = 0.;
    for (size_t start = 0; start < n; start += buffer) {
        sum += pairwise_sum(a + start, n - start < buffer ? n - start : buffer);
    }
    return sum;
}

} // namespace sye
