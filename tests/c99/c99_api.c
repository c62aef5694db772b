/* Built as strict C99: every installed header must compile as C, together
 * (no type declared twice), and the API must be callable from C. */
#include "platform/logger.h"
#include "platform/platform_api.h"
#include "platform/platform_types.h"
#include "platform/scene.h"
#include "platform/vision.h"
#include "sy_color.h"
#include "sy_noise.h"
#include "sy_polygon.h"
#include "sy_saver.h"
#include "sy_types.h"

#include <stdio.h>
#include <stdlib.h>

/* A failed check adds to the count and the run goes on, so the number printed at the end covers
   all the checks. */
int main(void) {
    int failures = 0;
    sy_polygon *circle = sy_polygon_create_as_circle(10, 10, 8);
    ox_image *image = ox_image_create(0, IMAGE_FORMAT_YC, IMAGE_CREATE_FLAGS, 40, 30, NULL);
    sy_box box;
    uint8_t y, cb, cr;
    char *stem;

    sy_polygon_set_color(circle, 0.5f, 0.25f, 0.75f);
    box = sy_polygon_get_box(circle);
    /* A box holds maximum minus minimum: radius 8 around 10 runs from 2 to 18, which gives 16,
       although 17 columns are covered. */
    if (box.width != 16 || box.height != 16) {
        ++failures;
    }
    if (sy_polygon_draw(circle, image) != 1 || sy_polygon_draw_contour(circle, image) != 1) {
        ++failures;
    }
    /* The exact comparison is sound because a float holds 0.25 without rounding. */
    if (sy_noise_get_rand(0.25f, 0.0f, 1.0f, 0.0f) != 0.25f) {
        ++failures;
    }
    sy_color_pixel_rgb2yc(&y, &cb, &cr, 255, 255, 255);
    if (y != 255 || cb != 128 || cr != 128 || lut_flag_r[1] != 255) {
        ++failures;
    }
    /* The cut is at the first dot, leaving the five characters of "frame", so the terminator is at
       index 5; a cut at the last dot would leave a '.' there. */
    stem = sy_saver_strip_extension("frame.0001.ppm");
    if (stem == NULL || stem[5] != '\0') {
        ++failures;
    }
    free(stem);
    ox_image_delete(image);
    sy_polygon_delete(circle);
    if (failures != 0) {
        fprintf(stderr, "%d C API checks failed\n", failures);
    }
    return failures == 0 ? 0 : 1;
}
