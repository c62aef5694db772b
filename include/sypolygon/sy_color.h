/**
 * @file sy_color.h
 * @brief Colour: pixel and image conversions between planar RGB and
 * Y/Cb/Cr, and the field palette that paints label images.
 *
 * The conversions are integer arithmetic on 8-bit samples (Cb and Cr carry
 * an offset of 128), draw nothing from random(), keep no state and may run
 * concurrently, as long as no other call changes the images they read.
 * T(n) below is n / 256 with the quotient truncated toward zero.
 */
#ifndef SY_COLOR_H
#define SY_COLOR_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * The field palette, red: entry k of the three tables is the colour of label
 * k. 0 is black; label k from 1 to 255 takes colour (k - 1) mod 12 of a
 * twelve-colour cycle (red, blue, green, yellow, magenta, cyan, orange, ...),
 * so 255 is green.
 */
extern const uint8_t lut_flag_r[256];
/** The field palette, green (see lut_flag_r). */
extern const uint8_t lut_flag_g[256];
/** The field palette, blue (see lut_flag_r). */
extern const uint8_t lut_flag_b[256];

/**
 * One pixel from R, G, B to Y, Cb, Cr; outputs first, inputs last.
 * Y = (77 R + 150 G + 29 B + 128) >> 8, Cb = 128 + T(128 B - 85 G - 43 R + 128),
 * Cr = 128 + T(128 R - 107 G - 21 B + 128), a Cb or Cr of 256 stored as 255.
 * The three output pointers must be valid (null is not allowed).
 */
void sy_color_pixel_rgb2yc(uint8_t *y, uint8_t *cb, uint8_t *cr, uint8_t r, uint8_t g, uint8_t b) SY_NOEXCEPT;
/**
 * One pixel from Y, Cb, Cr to R, G, B; outputs first, inputs last. With
 * db = Cb - 128 and dr = Cr - 128: R = T(256 Y + db + 358 dr + 128),
 * G = T(256 Y - 88 db - 184 dr + 128), B = T(256 Y + 454 db - 2 dr + 128), each
 * limited to 0..255. Inputs outside 0..255 enter the sums unreduced. The
 * three output pointers must be valid (null is not allowed).
 */
void sy_color_pixel_yc2rgb(uint8_t *r, uint8_t *g, uint8_t *b, int32_t y, int32_t cb, int32_t cr) SY_NOEXCEPT;
/**
 * The palette colour of a label reduced mod 255, so 255 is black here
 * (the image conversion paints it green). The three output pointers must be
 * valid (null is not allowed).
 */
void sy_color_pixel_field2rgb(uint8_t label, uint8_t *r, uint8_t *g, uint8_t *b) SY_NOEXCEPT;

/**
 * A new Y/Cb/Cr image made from an RGB image pixel by pixel as
 * sy_color_pixel_rgb2yc() does, with the source's size, time stamp and level
 * of detail; the source is unchanged.
 * @return the new image, owned by the caller (ox_image_delete()), or null for
 * a null source, a source whose format is not IMAGE_FORMAT_RGB, a source
 * without its planes, or when the image library cannot make the result.
 */
ox_image *sy_color_rgb2yc(const ox_image *image) SY_NOEXCEPT;
/**
 * A new RGB image made from a Y/Cb/Cr image as sy_color_pixel_yc2rgb() does;
 * otherwise as sy_color_rgb2yc(), the source's format having to be
 * IMAGE_FORMAT_YC.
 */
ox_image *sy_color_yc2rgb(const ox_image *image) SY_NOEXCEPT;
/**
 * A new RGB image painting the labels of plane 1 (whatever the source's
 * format says) with the palette, the raw label indexing the tables (255 is
 * green here). Same size and time stamp; the image library's own level of
 * detail.
 * @return the new image, owned by the caller, or null for a null source, a
 * source without plane 1 (a luma image), or when the result cannot be made.
 */
ox_image *sy_color_field2rgb(const ox_image *image) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_COLOR_H */
