/* Saving images, scene overlays, output directories and file names.
 * Failures are reported through the logger library. */
#ifndef SY_SAVER_H
#define SY_SAVER_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the image to path: luma as luma, Y/Cb/Cr, field and RGB images as
 * RGB. 1 when the whole file was written, 0 on failure.
 *
 * A failed save never destroys a file. Where path names a regular file, or
 * nothing yet, the image is written into a new hidden file in the same
 * directory (".<name>.<12 random characters>") that replaces path only once
 * it has been written and closed without error; on failure it is removed and
 * an existing file keeps its exact contents. The file at path then has the
 * mode that writing with fopen would have left: an existing file keeps its
 * permission bits, owner and group; a new one gets 0666 less the umask. A
 * symbolic link to a regular file keeps the link and replaces the file it
 * names. Other paths are written directly, as fopen opens them: a FIFO, a
 * device, a link to one of those, a dangling link (the file it names is
 * made), and a link to an open descriptor (/dev/stdout, /dev/fd/N,
 * /proc/self/fd/N) whatever it refers to, so that standard output sent to a
 * file is written into that file, not replaced. So is an existing file in a directory this process
 * may not write, and one that it cannot hand to another owner: there a
 * failed save can leave a partial file. Other hard links of a replaced file
 * keep the old contents. The file is not synced to the device. */
int32_t sy_saver_to_disk(const ox_image *image, const char *path) SY_NOEXCEPT;
/* The most characters the prefix of sy_saver_create_temp_dir may have. */
enum { SY_SAVER_MAX_PREFIX = 50 };
/* Makes the directory <prefix><local time> (mode 0755) and returns its name
 * in a 100-byte block the caller frees; null on failure. The prefix may have
 * at most SY_SAVER_MAX_PREFIX (50) characters. */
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
