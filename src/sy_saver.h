/* Saving images, scene overlays, output directories and file names.
 * Failures are reported through the logger library. */
#ifndef SY_SAVER_H
#define SY_SAVER_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the image to path: luma as luma, Y/Cb/Cr, field and RGB images as
 * RGB. 1 when the whole file was written, 0 on failure. */
int32_t sy_saver_to_disk(const ox_image *image, const char *path) SY_NOEXCEPT;
/* Makes the directory <prefix><local time> (mode 0755) and returns its name
 * in a 100-byte block the caller frees; null on failure. The prefix may have
 * at most 50 characters. */
char *sy_saver_create_temp_dir(const char *prefix) SY_NOEXCEPT;
/* A copy of name cut at its first '.', which the caller frees; null for a
 * null name. */
char *sy_saver_strip_extension(const char *name) SY_NOEXCEPT;
/* Saves a copy of image with every object's outline and motion line drawn
 * over it in its identity colour; the result of sy_saver_to_disk. */
int32_t sy_saver_scene_to_disk(const scene *scene, const ox_image *image, const char *path) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_SAVER_H */
