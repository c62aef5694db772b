/**
 * @file sy_noise.h
 * @brief Gaussian noise drawn from the C library's random() stream.
 *
 * The library never seeds that stream; seed it with srandom() for
 * reproducible pictures. Every sample takes exactly two numbers of it. The
 * functions keep no state of their own: concurrent callers share and
 * interleave on the one process-wide stream.
 */
#ifndef SY_NOISE_H
#define SY_NOISE_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * One Box-Muller sample with mean 0 and standard deviation |@p stddev|.
 *
 * random(): r1 then r2. u1 = (float)r1 * 2^-31 and u2 = (float)r2 * 2^-31 in
 * single precision; then in double precision m = sqrt(-2 log u1),
 * c = cos(u2 * 2 pi), and the result ((stddev * m) * c) rounded once to
 * float. r1 = 0 gives an infinite sample (NaN when @p stddev is 0); r1 of
 * 2^31 - 64 or more gives u1 = 1 and a sample of 0. A negative @p stddev
 * gives the negated sample of the same draws.
 */
float sy_noise_get_randn(float stddev) SY_NOEXCEPT;
/**
 * @p value plus one sy_noise_get_randn(@p stddev) sample, added in single
 * precision, then clamped: a sum that is not below @p hi becomes hi (a NaN
 * included), then one that is not above @p lo becomes lo, so with lo > hi the
 * result is always lo. A @p stddev equal to 0 (or -0.0) returns @p value
 * unchanged, unclamped, and draws nothing; otherwise two numbers of random()
 * are drawn.
 */
float sy_noise_get_rand(float value, float lo, float hi, float stddev) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_NOISE_H */
