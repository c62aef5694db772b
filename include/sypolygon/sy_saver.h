/**
 * @file sy_saver.h
 * @brief Saving images, scene overlays, output directories and file names.
 *
 * This is the only family that reports in words: each failure below is one
 * report through the logger library (level -2, made only when
 * `logger_level` is -2 or more, followed by a backtrace when
 * `logger_backtrace` is above 0). A report never changes a result.
 *
 * Nothing here draws from random(). The functions keep no state and take no
 * locks: they may run concurrently on different paths; the caller's image,
 * scene, path, prefix and name are only read.
 */
#ifndef SY_SAVER_H
#define SY_SAVER_H

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * Writes @p image to @p path in the image library's file format (netpbm): a
 * luma image as luma, Y/Cb/Cr, field and RGB images as RGB (converted as
 * sy_color_yc2rgb() and sy_color_field2rgb() do). The caller's image is not
 * changed.
 *
 * A failed save never destroys a file. Where @p path names a regular file, or
 * nothing yet, the image is written into a new hidden file in the same
 * directory that replaces the path only once it has been written and closed
 * without error; on failure it is removed and an existing file keeps its exact
 * contents. That file is named ".\<name\>.XXXXXXXXXXXX": a dot, the file's name
 * (its first 200 bytes, for a longer one), a dot and 12 random characters from
 * [0-9A-Za-z], e.g. ".frame.ppm.a8Xk2QeZ0bLm" beside "frame.ppm". Only a save
 * cut short before the rename (a crash, a kill, a power loss) leaves one
 * behind; it is never a finished save and may be removed.
 *
 * A new file gets the mode fopen would give it: 0666 less the umask (or the
 * directory's default ACL). An existing file keeps its owner and group and all
 * of its mode bits (mode & 07777), setuid, setgid and sticky included, where
 * this process may set them: a process without the privilege to set the setgid
 * bit for the file's group (not a member of it, no CAP_FSETID) has it cleared
 * by the kernel, and that is not a failed save. Its extended attributes
 * (`user.*`, POSIX ACLs, which are stored as attributes, and `security.*` and
 * `trusted.*` ones) are copied onto the new file before it takes the file's
 * place, where the file system keeps them. One that this process may not read
 * or set is lost without failing the save: `security.*` and `trusted.*`
 * attributes without the privilege for them (file capabilities, an SELinux
 * label), `user.*` attributes of a file this process may write but not read,
 * and all of them when the directory's file system holds none. A symbolic link
 * to a regular file keeps the link and replaces the file it names. Other paths
 * are written directly, as fopen opens them: a FIFO, a device, a link to one of
 * those, a dangling link (the file it names is made), and a link to an open
 * descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) whatever it refers to,
 * so that standard output sent to a file is written into that file, not
 * replaced. So is an existing file in a directory this process may not write,
 * and one that it cannot hand to another owner: there a failed save can leave a
 * partial file, and the kernel clears setuid and setgid as for any write by a
 * process without CAP_FSETID. Other hard links of a replaced file keep the old
 * contents. The file is not synced to the device.
 *
 * Reports: "Can't save file '%s'. Image is %p." for a null image (the path is
 * not touched); "Image format (%d) not supported." for a format other than
 * IMAGE_FORMAT_LUMA, _FIELD, _YC or _RGB (nothing is touched); "Can't open
 * file \"%s\" for writing." when the file cannot be made or opened;
 * "Can't write file \"%s\"." when the write, the close or the replacing
 * fails.
 *
 * @return 1 when the whole file was written, 0 on any failure.
 */
int32_t sy_saver_to_disk(const ox_image *image, const char *path) SY_NOEXCEPT;
/** The most characters that the prefix of sy_saver_create_temp_dir() may have. */
enum { SY_SAVER_MAX_PREFIX = 50 };
/**
 * Makes the directory \<prefix\>\<local time\> with mode 0755 (less the umask),
 * where the local time is ctime_r's text with every ':' and white-space
 * character turned into '_' and the newline dropped, 24 characters
 * (e.g. "Thu_Jan__1_00_00_00_1970"). No separator is added after the prefix
 * and no parent directory is made.
 *
 * Reports: "Prefix (%s) is too long. Max allowed length is %d." for a prefix
 * of more than SY_SAVER_MAX_PREFIX (50) characters; "mkdir failed for '%s'"
 * (the whole name) when the directory cannot be made, for instance by a
 * second call with the same prefix in the same second.
 *
 * @return the name in a 100-byte block that the caller frees with free(), or
 * null for a null prefix (no report), a prefix of more than
 * SY_SAVER_MAX_PREFIX characters, or a failed mkdir.
 */
char *sy_saver_create_temp_dir(const char *prefix) SY_NOEXCEPT;
/**
 * A copy of @p name cut at its first '.' (so "frame.0001.png" gives "frame"
 * and "./out/a.png" the empty string), in a block of strlen(name) + 1 bytes
 * that the caller frees with free().
 * @return the copy, or null for a null name or when memory runs out.
 */
char *sy_saver_strip_extension(const char *name) SY_NOEXCEPT;
/**
 * Saves a copy of @p image with every object of @p scene drawn over it in its
 * identity colour (sy_polygon_set_color_using_id()): its outline, converted
 * from scene coordinates with sy_polygon_from_scene_points(), and a line from
 * the outline's centroid along its motion vector, clipped to the scene's
 * borders; both as sy_polygon_draw_contour() draws them. The caller's image
 * is not changed; the scene is only read and must not change during the call.
 *
 * random(): the outline draws, object by object in the scene library's
 * order, the outline then the motion line; with the identity colours' zero
 * noise level they draw nothing.
 *
 * @return the result of sy_saver_to_disk() for the copy (1 saved, 0 failed,
 * with its reports); 0 with the no-image report when the image is null or
 * cannot be copied.
 */
int32_t sy_saver_scene_to_disk(const scene *scene, const ox_image *image, const char *path) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* SY_SAVER_H */
