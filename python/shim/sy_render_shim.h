/* libsypolygon_render.so: sy-render's sequences, frame by frame, for the
 * Python package's render(). Private to the package: not part of the
 * library's API, and its calls may change with it.
 *
 * A run draws from a random() state of its own (initstate/setstate): the
 * frames are those of sy-render with the same scenario and --seed, whatever
 * else the process draws from random() in between, and the caller's stream
 * is left where it was. Runs switch their states in under one lock of the
 * process, so runs on different threads (and the GStreamer element's
 * sources) each give their own frames; one run must not be used from two
 * threads at once. */
#ifndef SY_RENDER_SHIM_H
#define SY_RENDER_SHIM_H

#include <stddef.h>
#include <stdint.h>

#include "sy_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SYR_API __attribute__((visibility("default")))

typedef struct syr_run syr_run;

/* One object's ground truth in the current frame, as gt.txt gives it but
 * 0-based: columns left .. left + width - 1, rows top .. top + height - 1.
 * Visibility is visible_pixels / pixels. */
typedef struct syr_truth {
    int32_t id;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int64_t pixels;
    int64_t visible_pixels;
    /* The object's shape class, as COCO's category_id gives it. */
    int32_t label;
} syr_truth;

/* What a run renders, as sy-render's options say it. scenario_json is a
 * scenario file's text (name names it in messages), or scenario_file a
 * scenario file's path, read as sy-render reads --scenario; both null for
 * sy-render's own scenes: objects > 0 gives --objects, otherwise the
 * built-in one. width (with height), frames, format (0 yc, 1 luma) and fps
 * override the scenario where they are not negative. seed is --seed.
 * outputs names, comma-separated, the outputs that each frame gives beyond
 * its picture, its ground truth and its gt.txt lines (and, for a scenario
 * with a camera, its camera.txt line), by their kinds in sy-render's
 * summary: "detections", "masks", "coco", "id_maps", "flow",
 * "camera_motion", "kitti", ...; null or "" for none. frame_step above 1
 * is --frame-step: frames counts the world's frames, of which every
 * frame_step-th is given.
 *
 * difficulty (a level's name, as --difficulty takes it) or sequence (not
 * negative) draw the scene from a dataset's ranges: those of the level (or
 * the defaults) and of the scenario's "dataset" section, over the
 * scenario's size, frames, format and fps (or sy-render's defaults, with
 * no scenario). sequence i is sequence i (0-based) of `sy-render --dataset
 * N --seed SEED`, for any N above i: its scene, its seed (that of
 * syr_sequence_seed) and so its frames; with a negative sequence, the
 * scene is the one that `sy-render --difficulty LEVEL --seed SEED` draws. */
typedef struct syr_options {
    const char *scenario_json;
    const char *scenario_file;
    const char *name;
    int32_t width;
    int32_t height;
    int32_t frames;
    int32_t objects;
    int32_t format;
    int32_t fps;
    uint32_t seed;
    const char *outputs;
    int32_t frame_step;
    const char *difficulty;
    int32_t sequence;
} syr_options;

/* Opens a run. Null on failure, with a one-line message in error;
 * *bad_input tells bad input (-1), a scenario file that the system would
 * not open or read (its errno, above 0) and a failure of the library or the
 * memory (0). */
SYR_API syr_run *syr_open(const syr_options *options, char *error, size_t error_size, int32_t *bad_input) SY_NOEXCEPT;
/* width, height, frames, fps, luma (1 or 0). */
SYR_API void syr_describe(const syr_run *run, int32_t out[5]) SY_NOEXCEPT;
/* Renders the next frame: 1 done, 0 when every frame is, -1 on failure
 * (message in error). */
SYR_API int32_t syr_next(syr_run *run, char *error, size_t error_size) SY_NOEXCEPT;
/* The frame just rendered, handed over (ox_image_delete frees it); null
 * when taken already. */
SYR_API ox_image *syr_take_frame(syr_run *run) SY_NOEXCEPT;
/* The frame's ground truth: count entries, in drawing order. */
SYR_API const syr_truth *syr_truth_rows(const syr_run *run, int64_t *count) SY_NOEXCEPT;
/* The frame's text of the output of a kind, as its file holds it: "gt"
 * (its gt.txt lines), "detections" (det.txt's), "masks" (gt_mots.txt's),
 * "camera" (camera.txt's), "coco" (its COCO annotations, comma-separated
 * JSON objects), ...; "" for an output whose product is not text (id_maps,
 * flow); null where the run makes no such output. */
SYR_API const char *syr_text(const syr_run *run, const char *kind) SY_NOEXCEPT;
/* The frame's id map, width x height ids row by row (0 for background);
 * null unless id_maps were asked for. */
SYR_API const uint16_t *syr_id_map(const syr_run *run) SY_NOEXCEPT;
/* The flow of the frame to the next one, u and v for each pixel, row by
 * row; null unless flow was asked for, and for the last frame. */
SYR_API const float *syr_flow(const syr_run *run) SY_NOEXCEPT;
SYR_API void syr_close(syr_run *run) SY_NOEXCEPT;
/* The PNG file of an image as sy-render writes a frame (a luma image grey,
 * a Y/Cb/Cr one converted to RGB by the library, at the default
 * --png-level): *size bytes, freed with syr_free; null when it cannot be
 * made (an image of another format, out of memory). */
SYR_API uint8_t *syr_png(const ox_image *image, size_t *size) SY_NOEXCEPT;
SYR_API void syr_free(void *memory) SY_NOEXCEPT;
/* The seed with which sequence (0-based, not negative) of a dataset of
 * seed seed is rendered, as sy-render --list prints it. */
SYR_API uint32_t syr_sequence_seed(uint32_t seed, int32_t sequence) SY_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif
