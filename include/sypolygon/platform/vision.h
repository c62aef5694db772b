/* The image library (libvision): images made of 8-bit planes, pixel access
 * in Q16 (65536 is full scale), and image files. */
#ifndef SY_PLATFORM_VISION_H
#define SY_PLATFORM_VISION_H

#include <stdint.h>
#include <stdio.h>

#include "platform_api.h"
#include "platform_types.h"

#pragma GCC visibility push(default)
PLATFORM_BEGIN_DECLS

enum {
    IMAGE_FORMAT_LUMA = 7,  /* luma in plane 0 */
    IMAGE_FORMAT_FIELD = 8, /* 8-bit labels in plane 1 */
    IMAGE_FORMAT_YC = 9,    /* Y, Cb, Cr in planes 0, 1, 2 */
    IMAGE_FORMAT_RGB = 10   /* R, G, B in planes 0, 1, 2 */
};

/* Number of words of the creation block handed to ox_image_create. */
enum { OX_CREATE_BLOCK_WORDS = 30 };

/* The flags the library passes: IMAGE_CREATE_FLAGS to ox_image_create for
 * every image it makes, IMAGE_COPY_FLAGS to ox_image_copy for a copy of every
 * plane; OX_LOGIC_CLEAR is the operation of ox_logic_single that clears a
 * plane. */
enum { IMAGE_CREATE_FLAGS = 5, IMAGE_COPY_FLAGS = 256, OX_LOGIC_CLEAR = 16 };

/* block may be null; word 0 of a block is the level of detail. */
ox_image *ox_image_create(int64_t time, int32_t format, int32_t flags, int32_t width, int32_t height,
                          const int32_t *block) PLATFORM_NOEXCEPT;
ox_image *ox_image_copy(const ox_image *image, int32_t flags, void *reserved) PLATFORM_NOEXCEPT;
void ox_image_delete(ox_image *image) PLATFORM_NOEXCEPT;

int32_t ox_image_get_width(const ox_image *image) PLATFORM_NOEXCEPT;
int32_t ox_image_get_height(const ox_image *image) PLATFORM_NOEXCEPT;
int32_t ox_image_get_format(const ox_image *image) PLATFORM_NOEXCEPT;
int64_t ox_image_get_time(const ox_image *image) PLATFORM_NOEXCEPT;
int32_t ox_image_get_lod(const ox_image *image) PLATFORM_NOEXCEPT;

/* The plane's first sample; sample (x, y) lies at y * stride + x. A plane
 * the format lacks gives null and a stride of 0. */
const uint8_t *ox_image_read_pixels_c(const ox_image *image, int32_t plane, int32_t *stride) PLATFORM_NOEXCEPT;
uint8_t *ox_image_write_pixels_c(ox_image *image, int32_t plane, int32_t *stride) PLATFORM_NOEXCEPT;

/* One sample as Q16; 0 for a missing plane or a pixel outside the image. */
int32_t ox_image_get_pixel_c(const ox_image *image, int32_t plane, int32_t x, int32_t y) PLATFORM_NOEXCEPT;
int32_t ox_image_set_pixel_c(ox_image *image, int32_t plane, int32_t x, int32_t y, int32_t value) PLATFORM_NOEXCEPT;

/* Operation OX_LOGIC_CLEAR clears the plane. */
int32_t ox_logic_single(ox_image *image, int32_t plane, int32_t operation) PLATFORM_NOEXCEPT;

/* Writes the image to an open stream as a netpbm file. */
int32_t ox_file_write(FILE *stream, const ox_image *image) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS
#pragma GCC visibility pop

#endif /* SY_PLATFORM_VISION_H */
