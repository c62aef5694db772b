/* The geometry library (libgeometry): rings of sy_point with 64-bit counts. */
#ifndef SY_PLATFORM_GEOMETRY_H
#define SY_PLATFORM_GEOMETRY_H

#include <stdint.h>

#include "platform_api.h"
#include "platform_types.h"

#pragma GCC visibility push(default)
PLATFORM_BEGIN_DECLS

/* Signed area of the ring in square pixels. */
int gm_area_p(int64_t *area, const sy_point *points, int64_t count) PLATFORM_NOEXCEPT;
/* corners[0] = (min x, min y), corners[1] = (max x, max y). */
int gm_box(sy_point corners[2], const sy_point *points, int64_t count) PLATFORM_NOEXCEPT;
/* Mode 0: the pieces of a inside b. The caller frees every piece, then both
 * arrays, with free(), also when there is no piece. */
int gm_clip_pp(sy_point ***pieces, int64_t **counts, int64_t *piece_count, const sy_point *a, int64_t a_count,
               const sy_point *b, int64_t b_count, int mode) PLATFORM_NOEXCEPT;
/* 1 when the point lies strictly inside the ring (even-odd); a point on an
 * edge or a vertex is outside. */
int gm_inside_p(const sy_point *point, const sy_point *points, int64_t count) PLATFORM_NOEXCEPT;
/* Non-zero when the two rings share any area. */
int gm_intersect_pp(const sy_point *a, int64_t a_count, const sy_point *b, int64_t b_count) PLATFORM_NOEXCEPT;
/* Negative when the ring has no centroid. */
int gm_centroid_p(sy_point *centroid, const sy_point *points, int64_t count) PLATFORM_NOEXCEPT;
int gm_transform_offset(sy_point *points, int64_t count, const sy_point *offset) PLATFORM_NOEXCEPT;
/* factors: sx, sy with 16 fraction bits; scales about the origin. */
int gm_transform_scale(sy_point *points, int64_t count, const int64_t factors[2]) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS
#pragma GCC visibility pop

#endif /* SY_PLATFORM_GEOMETRY_H */
