/* The reference frames for the Python tests, made through the C API alone.
 * test_frames.py makes the same frames through the package and compares the
 * files byte for byte, so every step here has its twin there. */
#define _DEFAULT_SOURCE /* srandom() */
#include <stdio.h>
#include <stdlib.h>

#include "platform/vision.h"
#include "scene/scene_build.h"
#include "sy_polygon.h"
#include "sy_saver.h"

/* A Y/Cb/Cr frame: a noisy soft disc that moves, a scaled rectangle with
 * equal components, a concave outline in its identity colour. */
static int yc_frame(const char *path) {
    srandom(20261224u);
    ox_image *frame = ox_image_create(0, IMAGE_FORMAT_YC, IMAGE_CREATE_FLAGS, 96, 64, NULL);
    sy_polygon *disc = sy_polygon_create_as_circle(10, 8, 14);
    sy_polygon_set_color(disc, 0.8f, 0.3f, 0.6f);
    sy_polygon_set_noise(disc, 0.05f);
    sy_polygon_set_edge_smooth(disc, 0.7f);
    sy_polygon_set_speed(disc, 4, 2);
    for (int i = 0; i < 5; ++i) {
        sy_polygon_move(disc, 1);
        sy_polygon_draw(disc, frame);
    }
    sy_polygon *rect = sy_polygon_create_as_rect(50, 30, 20, 12);
    sy_polygon_set_color_all(rect, 0.45f);
    sy_polygon_set_noise(rect, 0.1f);
    sy_polygon_scale(rect, true, 1.5f);
    sy_polygon_draw(rect, frame);
    const sy_point star[] = {{70, 5}, {90, 10}, {80, 14}, {88, 28}, {72, 20}};
    sy_polygon *outline = sy_polygon_create(star, 5);
    sy_polygon_set_id(outline, 7);
    sy_polygon_set_color_using_id(outline);
    sy_polygon_set_noise(outline, 0.02f);
    sy_polygon_draw_contour(outline, frame);
    const int32_t saved = sy_saver_to_disk(frame, path);
    sy_polygon_delete(outline);
    sy_polygon_delete(rect);
    sy_polygon_delete(disc);
    ox_image_delete(frame);
    return saved == 1 ? 0 : 1;
}

/* A luma frame with a clipped polygon, and the same frame overlaid with a
 * scene of two objects. */
static int luma_frames(const char *path, const char *overlay_path) {
    srandom(7u);
    ox_image *frame = ox_image_create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, 80, 60, NULL);
    sy_polygon *a = sy_polygon_create_as_rect(5, 5, 40, 30);
    sy_polygon *b = sy_polygon_create_as_circle(20, 10, 20);
    sy_polygon *piece = sy_polygon_clip(a, b);
    sy_polygon_set_color(piece, 0.9f, 0.5f, 0.5f);
    sy_polygon_set_noise(piece, 0.08f);
    sy_polygon_set_edge_smooth(piece, 1.0f);
    sy_polygon_draw(piece, frame);
    int failed = sy_saver_to_disk(frame, path) != 1;

    scene *objects = scene_create(8);
    const sy_point first[] = {{-200, 200}, {-50, 200}, {-50, 50}, {-200, 50}};
    const sy_point second[] = {{0, 0}, {120, -30}, {60, -150}};
    scene_add_object(objects, 3, first, 4, 300, -40);
    scene_add_object(objects, 14, second, 3, -20, 90);
    failed |= sy_saver_scene_to_disk(objects, frame, overlay_path) != 1;
    scene_delete(objects);
    sy_polygon_delete(piece);
    sy_polygon_delete(b);
    sy_polygon_delete(a);
    ox_image_delete(frame);
    return failed;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s YC_FRAME LUMA_FRAME LUMA_OVERLAY\n", argv[0]);
        return 2;
    }
    return yc_frame(argv[1]) | luma_frames(argv[2], argv[3]);
}
