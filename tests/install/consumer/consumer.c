/* A tiny user of an installed libsypolygon: a circle, painted and counted. */
#include <sypolygon/platform/vision.h>
#include <sypolygon/sy_polygon.h>

#include <stdio.h>

int main(void) {
    /* Radius 10 around (2, 2) reaches column and row -8, so part of the circle lies outside the
       image. */
    sy_polygon *circle = sy_polygon_create_as_circle(2, 2, 10);
    ox_image *image = ox_image_create(0, IMAGE_FORMAT_LUMA, 5, 32, 32, NULL);
    int painted = 0;
    sy_polygon_set_color_all(circle, 1.0f);
    sy_polygon_draw(circle, image);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            /* Samples read back in Q16, where 65536 is 1.0; the comparison adds 1 for each fully
               painted pixel. */
            painted += ox_image_get_pixel_c(image, 0, x, y) == 65536;
        }
    }
    ox_image_delete(image);
    sy_polygon_delete(circle);
    printf("%d pixels painted\n", painted);
    return painted > 0 ? 0 : 1;
}
