/**
 * @file sy_polygon.h
 * @brief Polygons: the record, its lifecycle and properties, geometry and
 * motion, filled and outline drawing, identity colours and scene outlines.
 *
 * Every function accepts a null polygon: getters give 0 / 0.0 / false / null
 * (or write 0 to their out-parameters), setters and in-place moves do
 * nothing, constructors give null. Nothing here reports in words and nothing
 * keeps an error code: the result, or the absence of any change, is the whole
 * report.
 *
 * Ownership: a polygon belongs to the caller from its constructor (or
 * sy_polygon_copy(), sy_polygon_clip(), sy_polygon_from_scene_points()) until
 * sy_polygon_delete(). The library keeps no reference to a polygon, an image
 * or a vertex array between calls.
 *
 * Concurrency: the library takes no locks and keeps no state. Calls on
 * different polygons may run at the same time; a polygon that one call
 * changes (a setter, a move, a placement, a scaling) must not be used by
 * another call meanwhile. Queries of one polygon may run together. The
 * drawing calls draw from the process-wide random() stream, which concurrent
 * callers share and interleave on.
 *
 * Coordinates are signed 16-bit pixel columns and rows, row 0 at the top.
 */
#ifndef SY_POLYGON_H
#define SY_POLYGON_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Lifecycle -------------------------------------------------------- */

/**
 * A polygon holding a copy of the first @p count vertices of @p vertices,
 * with id 0, speed (0, 0), visible, colour (0, 0, 0), no noise and hard edges.
 * The caller keeps its array and may change or free it at once.
 * @return the new polygon, or null when @p count <= 0, @p vertices is null,
 * or memory runs out. Draws nothing from random().
 */
sy_polygon *sy_polygon_create(const sy_point *vertices, int32_t count) SY_NOEXCEPT;
/**
 * A rectangle of four vertices (x, y), (x+w, y), (x+w, y+h), (x, y+h), in that
 * order; coordinates are computed in 32 bits and wrap to 16. Its box has the
 * width w and the height h; the pixels strictly inside it are columns x+1 to
 * x+w-1 and rows y+1 to y+h-1.
 * @return the new polygon (defaults as sy_polygon_create()), or null when
 * @p width or @p height <= 0 or memory runs out.
 */
sy_polygon *sy_polygon_create_as_rect(int16_t x, int16_t y, int16_t width, int16_t height) SY_NOEXCEPT;
/**
 * A ring approximating the circle whose bounding square has its top-left
 * corner at (x, y): centre (x + r, y + r), starting at (cx + r, cy) and turning
 * towards larger y. Radii of 6 or more give exactly 36 vertices; smaller radii
 * fewer (radius 1 gives 8), with no two consecutive vertices equal.
 * @return the new polygon (defaults as sy_polygon_create()), or null when
 * @p radius <= 0 or memory runs out.
 */
sy_polygon *sy_polygon_create_as_circle(int16_t x, int16_t y, int16_t radius) SY_NOEXCEPT;
/**
 * An independent copy of every field (id, speed, visibility, colour, noise,
 * edge softness) and its own copy of the vertices.
 * @return the copy, owned by the caller, or null for a null polygon or when
 * memory runs out.
 */
sy_polygon *sy_polygon_copy(const sy_polygon *polygon) SY_NOEXCEPT;
/** Releases the polygon and its vertices; a null polygon is ignored. */
void sy_polygon_delete(sy_polygon *polygon) SY_NOEXCEPT;

/* ---- Properties ------------------------------------------------------- */

/** The identity (0 for a null polygon). */
int32_t sy_polygon_get_id(const sy_polygon *polygon) SY_NOEXCEPT;
/** Sets the identity, from which sy_polygon_set_color_using_id() derives a colour. */
void sy_polygon_set_id(sy_polygon *polygon, int32_t id) SY_NOEXCEPT;
/**
 * Writes the speed, pixels per step, to @p dx and @p dy (0 and 0 for a null
 * polygon). A null out-parameter is skipped.
 */
void sy_polygon_get_speed(const sy_polygon *polygon, int16_t *dx, int16_t *dy) SY_NOEXCEPT;
/** Sets the speed that sy_polygon_move() applies per step. */
void sy_polygon_set_speed(sy_polygon *polygon, int16_t dx, int16_t dy) SY_NOEXCEPT;
/** Whether drawing paints the polygon (false for a null polygon). */
bool sy_polygon_get_visible(const sy_polygon *polygon) SY_NOEXCEPT;
/** An invisible polygon is not drawn: both drawing calls return 0 for it. */
void sy_polygon_set_visible(sy_polygon *polygon, bool visible) SY_NOEXCEPT;
/**
 * The three colour floats Y, Cb, Cr (0..1) inside the record: later changes
 * show through the pointer, which stays valid until the polygon is deleted
 * and must not be freed. Null for a null polygon.
 */
const float *sy_polygon_get_color(const sy_polygon *polygon) SY_NOEXCEPT;
/**
 * Sets the colour; each component is clamped to [0, 1] on its own: a value
 * that is not above 0 (negative, -0.0, NaN) becomes 0, one of 1 or more
 * (+infinity included) becomes 1. Drawing paints Y into plane 0 and, on
 * three-plane images, Cb into plane 1 and Cr into plane 2.
 */
void sy_polygon_set_color(sy_polygon *polygon, float y, float cb, float cr) SY_NOEXCEPT;
/** sy_polygon_set_color() with @p value for all three components. */
void sy_polygon_set_color_all(sy_polygon *polygon, float value) SY_NOEXCEPT;
/** The noise level (0.0 for a null polygon). */
float sy_polygon_get_noise(const sy_polygon *polygon) SY_NOEXCEPT;
/**
 * Sets the noise level: the standard deviation, on the colour's 0..1 scale,
 * of the Gaussian noise that drawing adds to every painted value. Stored as
 * given, without a range check; 0 draws no noise (and nothing from random()).
 */
void sy_polygon_set_noise(sy_polygon *polygon, float noise) SY_NOEXCEPT;
/** The edge softness (0.0 for a null polygon). */
float sy_polygon_get_edge_smooth(const sy_polygon *polygon) SY_NOEXCEPT;
/**
 * Sets the edge softness of filled drawing, stored as given: 0 gives hard
 * edges, 1 fades to the background at the edges of the box, values above 1
 * reach it sooner, negative values act as 0.
 */
void sy_polygon_set_edge_smooth(sy_polygon *polygon, float edge_smooth) SY_NOEXCEPT;

/* ---- Geometry and motion ---------------------------------------------- */

/**
 * Writes the smallest x and, separately, the smallest y over all vertices
 * (in general not a vertex itself); 0 and 0 for a null polygon. A null
 * out-parameter is skipped.
 */
void sy_polygon_get_topleft(const sy_polygon *polygon, int16_t *x, int16_t *y) SY_NOEXCEPT;
/**
 * Moves the polygon rigidly so that its top-left corner becomes (x, y). A
 * distance of 65535 on either axis is refused (nothing changes); other
 * vertices are not checked, and one carried past the 16-bit range wraps.
 */
void sy_polygon_set_topleft(sy_polygon *polygon, int16_t x, int16_t y) SY_NOEXCEPT;
/**
 * The bounding box: the smallest x and y, and the largest minus the smallest
 * (both end columns and rows are covered; a single vertex has width and
 * height 0). Four zeros for a null polygon.
 */
sy_box sy_polygon_get_box(const sy_polygon *polygon) SY_NOEXCEPT;
/**
 * The area of the ring in square pixels, never negative; a self-crossing ring
 * gives the geometry library's (even-odd) area. 0 for a null polygon; an area
 * beyond INT32_MAX saturates there.
 */
int32_t sy_polygon_get_area(const sy_polygon *polygon) SY_NOEXCEPT;
/**
 * The area of the part of @p a that lies inside @p b, summed over the clipped
 * pieces. 0 when either is null or the area of @p a is 0.
 */
int32_t sy_polygon_get_overlap_area(const sy_polygon *a, const sy_polygon *b) SY_NOEXCEPT;
/**
 * sy_polygon_get_overlap_area() divided by the area of @p a, in single
 * precision: relative to @p a, so not symmetric. 0.0 when either is null or
 * the area of @p a is 0.
 */
float sy_polygon_get_overlap(const sy_polygon *a, const sy_polygon *b) SY_NOEXCEPT;
/**
 * The part of @p a inside @p b as a new polygon (owned by the caller, with the
 * defaults of sy_polygon_create(); it takes no property of a or b) when that
 * part is one piece of non-zero area. Null when either is null, or the part
 * is empty, falls into several pieces or has zero area. a and b are unchanged.
 */
sy_polygon *sy_polygon_clip(const sy_polygon *a, const sy_polygon *b) SY_NOEXCEPT;
/**
 * Moves the polygon by its speed times @p steps, all or nothing: refused
 * (nothing changes) for steps < 1, a distance beyond 65534 on either axis, or
 * any vertex that would leave the 16-bit range. Never moves backwards.
 */
void sy_polygon_move(sy_polygon *polygon, int32_t steps) SY_NOEXCEPT;
/**
 * Scales every vertex by @p factor about the origin (the factor taken with 16
 * fraction bits, rounding half away from zero; coordinates leaving 16 bits
 * wrap). With @p keep_topleft the polygon is then placed back at its old
 * top-left corner, as sy_polygon_set_topleft() does.
 * @return true when scaled; false, with nothing changed, for a null polygon
 * or a factor outside (0, 20] or NaN.
 */
bool sy_polygon_scale(sy_polygon *polygon, bool keep_topleft, float factor) SY_NOEXCEPT;

/* ---- Drawing ---------------------------------------------------------- */

/**
 * Paints the polygon filled into @p image (the caller's). Every pixel of the
 * polygon's box that lies in the image and that the geometry library reports
 * strictly inside the polygon (a pixel on an edge or vertex is outside) gets,
 * per plane, the colour component plus Gaussian noise, blended toward the
 * pixel's previous value near the edges of the box by the edge softness, and
 * written as Q16. A luma image gets plane 0 only; any other format planes 0,
 * 1 and 2. Pixels outside the image are never read, written or given noise.
 *
 * random(): pixels in scan order (rows ascending, columns ascending within a
 * row); per painted pixel one sample (two numbers) for a luma image or for a
 * colour whose three components are equal (the same value goes to all three
 * planes), else three samples, plane 0, 1, then 2. A noise level of 0 draws
 * nothing, and so does a polygon that misses the image.
 *
 * @return 0 for a null polygon or image, an invisible polygon, or an image
 * of width or height <= 0; 1 otherwise, whether or not a pixel was painted.
 */
int sy_polygon_draw(const sy_polygon *polygon, ox_image *image) SY_NOEXCEPT;
/**
 * Paints the 8-connected outline into @p image: each edge, vertex k to k+1
 * and the last back to the first, rasterised by the raster library and
 * painted from its start pixel along the chain, per plane (plane 0 with Y
 * and, unless the image is luma, plane 1 with Cb and plane 2 with Cr). Only
 * pixels inside the image are given noise and written; each vertex inside the
 * image is painted twice per plane, the later write staying. Each plane of
 * each edge is rasterised by itself, into a chain buffer allocated for it
 * alone: when that buffer cannot be had, that edge is missing on that plane
 * and the rest is drawn as usual.
 *
 * random(): edge by edge in vertex order; within an edge plane 0, then 1,
 * then 2; within a plane one sample per painted pixel along the chain. Every
 * plane has noise of its own, also for equal components. A noise level of 0
 * draws nothing.
 *
 * @return as sy_polygon_draw(): 0 for a null polygon or image, an invisible
 * polygon or an empty image; 1 otherwise.
 */
int sy_polygon_draw_contour(const sy_polygon *polygon, ox_image *image) SY_NOEXCEPT;

/* ---- Colour and scenes ------------------------------------------------ */

/**
 * Gives the polygon the colour that its identity stands for: the field
 * palette's colour of label (id % 255, low 8 bits) in Y/Cb/Cr, with label 0
 * as (0, 0.78, 0.55) and label 2 as (Y, 1, 0). Nothing for a null polygon.
 */
void sy_polygon_set_color_using_id(sy_polygon *polygon) SY_NOEXCEPT;
/**
 * Turns @p count points in scene coordinates (@p fraction_bits fraction bits,
 * 0..14; -1..+1 across the image on both axes, y up) into a polygon in the
 * pixels of a @p width x @p height image, each coordinate clamped onto the
 * image (columns 0..width-1, rows 0..height-1).
 * @return a new polygon owned by the caller (defaults of sy_polygon_create()),
 * or null when @p count <= 0, @p points is null or memory runs out.
 */
sy_polygon *sy_polygon_from_scene_points(const sy_point *points, int32_t count, int32_t fraction_bits, int32_t width,
                                         int32_t height) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_POLYGON_H */
