/* Polygons: the record, its lifecycle and properties, geometry and motion,
 * filled and outline drawing, identity colours and scene outlines.
 *
 * Every function accepts a null polygon: getters give 0 / 0.0 / false / null
 * (or write 0 to their out-parameters), setters and in-place moves do
 * nothing, constructors give null. */
#ifndef SY_POLYGON_H
#define SY_POLYGON_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Lifecycle -------------------------------------------------------- */

/* A copy of the first count vertices; null when count <= 0. The caller keeps
 * its array. */
sy_polygon *sy_polygon_create(const sy_point *vertices, int32_t count) SY_NOEXCEPT;
/* Corners (x, y), (x+w, y), (x+w, y+h), (x, y+h); null when w or h <= 0. */
sy_polygon *sy_polygon_create_as_rect(int16_t x, int16_t y, int16_t width, int16_t height) SY_NOEXCEPT;
/* A ring of at most 36 vertices around the circle whose bounding square has
 * its top-left corner at (x, y); null when radius <= 0. */
sy_polygon *sy_polygon_create_as_circle(int16_t x, int16_t y, int16_t radius) SY_NOEXCEPT;
/* An independent copy of every field and of the vertices. */
sy_polygon *sy_polygon_copy(const sy_polygon *polygon) SY_NOEXCEPT;
void sy_polygon_delete(sy_polygon *polygon) SY_NOEXCEPT;

/* ---- Properties ------------------------------------------------------- */

int32_t sy_polygon_get_id(const sy_polygon *polygon) SY_NOEXCEPT;
void sy_polygon_set_id(sy_polygon *polygon, int32_t id) SY_NOEXCEPT;
void sy_polygon_get_speed(const sy_polygon *polygon, int16_t *dx, int16_t *dy) SY_NOEXCEPT;
void sy_polygon_set_speed(sy_polygon *polygon, int16_t dx, int16_t dy) SY_NOEXCEPT;
bool sy_polygon_get_visible(const sy_polygon *polygon) SY_NOEXCEPT;
void sy_polygon_set_visible(sy_polygon *polygon, bool visible) SY_NOEXCEPT;
/* The three colour floats Y, Cb, Cr inside the record: later changes show
 * through the pointer, which stays valid until the polygon is deleted. */
const float *sy_polygon_get_color(const sy_polygon *polygon) SY_NOEXCEPT;
/* Each component is clamped to [0, 1]; NaN and -0.0 become 0. */
void sy_polygon_set_color(sy_polygon *polygon, float y, float cb, float cr) SY_NOEXCEPT;
void sy_polygon_set_color_all(sy_polygon *polygon, float value) SY_NOEXCEPT;
/* Noise (a standard deviation on the colour's scale) and edge softness are
 * stored as given. */
float sy_polygon_get_noise(const sy_polygon *polygon) SY_NOEXCEPT;
void sy_polygon_set_noise(sy_polygon *polygon, float noise) SY_NOEXCEPT;
float sy_polygon_get_edge_smooth(const sy_polygon *polygon) SY_NOEXCEPT;
void sy_polygon_set_edge_smooth(sy_polygon *polygon, float edge_smooth) SY_NOEXCEPT;

/* ---- Geometry and motion ---------------------------------------------- */

/* Smallest x and smallest y over all vertices (not necessarily a vertex). */
void sy_polygon_get_topleft(const sy_polygon *polygon, int16_t *x, int16_t *y) SY_NOEXCEPT;
/* Moves the polygon rigidly so that its top-left corner becomes (x, y); a
 * distance of 65535 on either axis is refused. */
void sy_polygon_set_topleft(sy_polygon *polygon, int16_t x, int16_t y) SY_NOEXCEPT;
sy_box sy_polygon_get_box(const sy_polygon *polygon) SY_NOEXCEPT;
/* Area in square pixels, never negative. */
int32_t sy_polygon_get_area(const sy_polygon *polygon) SY_NOEXCEPT;
/* Area of the part of a inside b. */
int32_t sy_polygon_get_overlap_area(const sy_polygon *a, const sy_polygon *b) SY_NOEXCEPT;
/* That area divided by the area of a (not symmetric). */
float sy_polygon_get_overlap(const sy_polygon *a, const sy_polygon *b) SY_NOEXCEPT;
/* The part of a inside b as a new polygon when it is one piece of non-zero
 * area; otherwise null. */
sy_polygon *sy_polygon_clip(const sy_polygon *a, const sy_polygon *b) SY_NOEXCEPT;
/* Moves by speed x steps, all or nothing: refused for steps < 1, a distance
 * beyond 65534, or any vertex leaving the 16-bit range. */
void sy_polygon_move(sy_polygon *polygon, int32_t steps) SY_NOEXCEPT;
/* Scales by a factor in (0, 20]; false (and no change) otherwise. With
 * keep_topleft the top-left corner stays where it was. */
bool sy_polygon_scale(sy_polygon *polygon, bool keep_topleft, float factor) SY_NOEXCEPT;

/* ---- Drawing ---------------------------------------------------------- */

/* Paints the polygon filled, with noise and soft edges. 0 for a null
 * argument, an invisible polygon or an empty image; 1 otherwise. */
int sy_polygon_draw(const sy_polygon *polygon, ox_image *image) SY_NOEXCEPT;
/* Paints the 8-connected outline with noise; results as sy_polygon_draw. */
int sy_polygon_draw_contour(const sy_polygon *polygon, ox_image *image) SY_NOEXCEPT;

/* ---- Colour and scenes ------------------------------------------------ */

/* Gives the polygon the colour that its identity stands for. */
void sy_polygon_set_color_using_id(sy_polygon *polygon) SY_NOEXCEPT;
/* Turns points in scene coordinates (fraction_bits fraction bits, -1..+1
 * across the image, y up) into a polygon in the pixels of a width x height
 * image; null when count <= 0. */
sy_polygon *sy_polygon_from_scene_points(const sy_point *points, int32_t count, int32_t fraction_bits, int32_t width,
                                         int32_t height) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_POLYGON_H */
