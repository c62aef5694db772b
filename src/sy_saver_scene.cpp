// Scene overlays: a copy of an image with every object's outline and motion
// line drawn over it in the object's identity colour, saved to a file.
#include <cstdint>

#include "platform/geometry.h"
#include "platform/scene.h"
#include "platform/vision.h"
#include "sy_export_p.h"
#include "sy_polygon.h"
#include "sy_saver.h"
#include "sy_saver_p.h"

namespace {

// One pass of the clip across axis a (the other axis b): when the end point
// lies beyond +-limit on a, it moves onto that border along the line from c,
// with the ratio m / d held with s fraction bits and rounded to nearest,
// halves away from zero, and the offset along b rounded to nearest, halves
// up. Every value is held in 64 bits: the end point may lie up to 2^31 + 2^15
// from c, and then the products stay below 2^62.
void clip_pass(int64_t &end_a, int64_t &end_b, int64_t c_a, int64_t c_b, int32_t s) noexcept {
    const int64_t limit = int64_t{1} << s;
    if (end_a <= limit && end_a >= -limit) {
        return;
    }
    const int64_t border = end_a < -limit ? -limit : limit;
    const int64_t d = end_a - c_a;
    const int64_t m = border - c_a;
    const int64_t half = (d < 0 ? -d : d) / 2;
    const int64_t h = m < 0 ? -half : half;
    // d is 0 only when c itself lies beyond the border: the end point then
    // goes to the border level with c.
    const int64_t r = d != 0 ? (m * limit + h) / d : 0;
    const int64_t q = end_b - c_b;
    const int64_t t = s == 0 ? q * r : (((q * r) >> (s - 1)) + 1) >> 1;
    end_a = border;
    end_b = c_b + t;
}

// The object's motion line, from the centroid of its outline along its
// motion vector, clipped to the borders, as a two-point outline.
void draw_motion_line(ox_image *copy, const scene_object *object, const sy_point *outline, int32_t count, int32_t id,
                      int32_t s, int32_t width, int32_t height) noexcept {
    sy_point centroid{0, 0};
    if (gm_centroid_p(&centroid, outline, count) < 0) {
        return;
    }
    const void *value = nullptr;
    scene_get_obj_prop(object, SCENE_OBJ_PROP_MOTION, &value);
    if (value == nullptr) {
        return; // no vector: no line
    }
    const int32_t *motion = static_cast<const int32_t *>(value);
    const sy_point line[2] = {centroid, sy::saver::clip_motion_end(centroid, int64_t{centroid.x} + motion[0],
                                                                   int64_t{centroid.y} + motion[1], s)};
    sy_polygon *polygon = sy_polygon_from_scene_points(line, 2, s, width, height);
    sy_polygon_set_id(polygon, id);
    sy_polygon_set_color_using_id(polygon);
    sy_polygon_draw_contour(polygon, copy);
    sy_polygon_delete(polygon);
}

void draw_scene(const scene *source_scene, ox_image *copy) noexcept {
    const int32_t width = ox_image_get_width(copy);
    const int32_t height = ox_image_get_height(copy);
    const void *value = nullptr;
    scene_get_prop(source_scene, SCENE_PROP_FRACTION_BITS, &value);
    if (value == nullptr) {
        return; // a scene without a coordinate scale has nothing that could be placed
    }
    const int32_t s = *static_cast<const int32_t *>(value);
    // Beyond 14 fraction bits (or below 0) +-1.0 is no 16-bit coordinate, so
    // there is no border to clip a motion line to: outlines only.
    const bool motion_lines = s >= 0 && s <= sy::saver::kMaxMotionFractionBits;

    for (const scene_object *object = scene_next_object(source_scene, nullptr); object != nullptr;
         object = scene_next_object(source_scene, object)) {
        const void *points = nullptr;
        const int32_t n = scene_get_obj_prop(object, SCENE_OBJ_PROP_OUTLINE, &points);
        // A missing run counts as an outline without points.
        const sy_point *outline = n > 0 ? static_cast<const sy_point *>(points) : nullptr;
        const int32_t count = outline != nullptr ? n : 0;

        sy_polygon *polygon = sy_polygon_from_scene_points(outline, count, s, width, height);
        const int32_t id = scene_get_object_id(object);
        sy_polygon_set_id(polygon, id);
        sy_polygon_set_color_using_id(polygon);
        sy_polygon_draw_contour(polygon, copy);
        sy_polygon_delete(polygon);

        if (motion_lines) {
            draw_motion_line(copy, object, outline, count, id, s, width, height);
        }
    }
}

} // namespace

sy_point sy::saver::clip_motion_end(sy_point c, int64_t end_x, int64_t end_y, int32_t fraction_bits) noexcept {
    if (fraction_bits < 0 || fraction_bits > kMaxMotionFractionBits) {
        return c; // no border to clip to; the overlay never asks
    }
    clip_pass(end_x, end_y, c.x, c.y, fraction_bits);
    clip_pass(end_y, end_x, c.y, c.x, fraction_bits);
    return sy_point{static_cast<int16_t>(end_x), static_cast<int16_t>(end_y)};
}

SY_EXPORT int32_t sy_saver_scene_to_disk(const scene *source_scene, const ox_image *image, const char *path) noexcept {
    ox_image *copy = image != nullptr ? ox_image_copy(image, IMAGE_COPY_FLAGS, nullptr) : nullptr;
    // Without a copy nothing is drawn, and the save reports the missing image.
    if (copy != nullptr) {
        draw_scene(source_scene, copy);
    }
    const int32_t saved = sy_saver_to_disk(copy, path);
    if (copy != nullptr) {
        ox_image_delete(copy);
    }
    return saved;
}
