/* Colour: pixel and image conversions between planar RGB and Y/Cb/Cr, and
 * the field palette that paints label images. */
#ifndef SY_COLOR_H
#define SY_COLOR_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The field palette: entry k of the three tables is the colour of label k.
 * 0 is black; labels 1..255 cycle through twelve colours. */
extern const uint8_t lut_flag_r[256];
extern const uint8_t lut_flag_g[256];
extern const uint8_t lut_flag_b[256];

/* Integer conversions of one pixel; outputs first, inputs last. */
void sy_color_pixel_rgb2yc(uint8_t *y, uint8_t *cb, uint8_t *cr, uint8_t r, uint8_t g, uint8_t b) SY_NOEXCEPT;
void sy_color_pixel_yc2rgb(uint8_t *r, uint8_t *g, uint8_t *b, int32_t y, int32_t cb, int32_t cr) SY_NOEXCEPT;
/* The label is reduced mod 255, so 255 is black here. */
void sy_color_pixel_field2rgb(uint8_t label, uint8_t *r, uint8_t *g, uint8_t *b) SY_NOEXCEPT;

/* Whole-image conversions: a new image of the same size and time stamp,
 * owned by the caller (ox_image_delete), or null. */
ox_image *sy_color_rgb2yc(const ox_image *image) SY_NOEXCEPT;
ox_image *sy_color_yc2rgb(const ox_image *image) SY_NOEXCEPT;
/* Labels in plane 1 looked up raw in the palette (255 is green here). */
ox_image *sy_color_field2rgb(const ox_image *image) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_COLOR_H */
