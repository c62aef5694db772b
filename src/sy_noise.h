/* Gaussian noise drawn from the C library's random() stream.
 *
 * The library never seeds that stream; seed it with srandom() for
 * reproducible pictures. Every sample takes exactly two numbers of it. */
#ifndef SY_NOISE_H
#define SY_NOISE_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One Box-Muller sample with mean 0 and the given standard deviation. */
float sy_noise_get_randn(float stddev) SY_NOEXCEPT;
/* value plus one sample, clamped to hi first, then to lo. A standard
 * deviation of zero returns value unchanged and draws nothing. */
float sy_noise_get_rand(float value, float lo, float hi, float stddev) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_NOISE_H */
