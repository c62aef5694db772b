/* The fixed-point library (libfixmath). */
#ifndef SY_PLATFORM_FIXMATH_H
#define SY_PLATFORM_FIXMATH_H

#include "platform_api.h"

#pragma GCC visibility push(default)
PLATFORM_BEGIN_DECLS

/* Entry n is 2^-n, n = 0..31. */
extern const float fx_xtof_tab[32];

PLATFORM_END_DECLS
#pragma GCC visibility pop

#endif /* SY_PLATFORM_FIXMATH_H */
