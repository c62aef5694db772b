/* The raster library (liblumo): line chains and whole-plane operations. */
#ifndef SY_PLATFORM_LUMO_H
#define SY_PLATFORM_LUMO_H

#include <stdint.h>

#include "platform_api.h"

#pragma GCC visibility push(default)
PLATFORM_BEGIN_DECLS

/* Writes max(|dx|, |dy|) ASCII codes '0'..'7', one per step of an
 * 8-connected line from (x0, y0) ending on (x1, y1); returns their number.
 * Code k steps: 0 (+1,0) 1 (+1,-1) 2 (0,-1) 3 (-1,-1) 4 (-1,0) 5 (-1,+1)
 * 6 (0,+1) 7 (+1,+1). */
int32_t lumo_rasterize_8conn(char *chain, int32_t x0, int32_t y0, int32_t x1, int32_t y1) PLATFORM_NOEXCEPT;
int32_t lumo_pixop_copy_u8(uint8_t *dst, int32_t dst_stride, const uint8_t *src, int32_t src_stride, int32_t width,
                           int32_t height) PLATFORM_NOEXCEPT;
int32_t lumo_pixop_lut_u8(uint8_t *plane, int32_t stride, int32_t width, int32_t height,
                          const uint8_t table[256]) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS
#pragma GCC visibility pop

#endif /* SY_PLATFORM_LUMO_H */
