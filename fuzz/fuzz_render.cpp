// Arbitrary polygons with any colour, noise level, edge softness and
// visibility, drawn filled and as outlines into images of any size up to a
// few hundred pixels and any format code. The sanitizers watch every pixel
// access; the checks hold the documented results: 0 for a null or invisible
// polygon or an image without pixels, 1 otherwise. The pixel calls are
// watched too: the image library would quietly ignore a pixel outside the
// image, so a renderer that strays must be caught here, as must one that
// touches planes 1 or 2 of a luma image.
#include <dlfcn.h>

#include "fuzz_common.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <typename Fn> Fn next_function(const char *name) {
    void *found = dlsym(RTLD_NEXT, name);
    if (found == nullptr) {
        std::abort();
    }
    return reinterpret_cast<Fn>(found);
}

void check_pixel(const ox_image *image, int32_t plane, int32_t x, int32_t y) {
    check(x >= 0 && x < ox_image_get_width(image) && y >= 0 && y < ox_image_get_height(image));
    check(plane >= 0 && plane < 3);
    check(plane == 0 || ox_image_get_format(image) != IMAGE_FORMAT_LUMA);
}

} // namespace

// The library's objects are linked into this program, so their pixel calls
// come here first and go on to the image library.
extern "C" int32_t ox_image_get_pixel_c(const ox_image *image, int32_t plane, int32_t x, int32_t y) noexcept {
    using Fn = int32_t (*)(const ox_image *, int32_t, int32_t, int32_t);
    static const Fn next = next_function<Fn>("ox_image_get_pixel_c");
    check_pixel(image, plane, x, y);
    return next(image, plane, x, y);
}

extern "C" int32_t ox_image_set_pixel_c(ox_image *image, int32_t plane, int32_t x, int32_t y, int32_t value) noexcept {
    using Fn = int32_t (*)(ox_image *, int32_t, int32_t, int32_t, int32_t);
    static const Fn next = next_function<Fn>("ox_image_set_pixel_c");
    check_pixel(image, plane, x, y);
    return next(image, plane, x, y, value);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    syfuzz::start_input();
    FuzzedDataProvider in(data, size);
    ox_image *image = syfuzz::any_image(in, 300);
    const bool empty = image == nullptr || ox_image_get_width(image) == 0 || ox_image_get_height(image) == 0;

    for (int round = 0; round < 4 && in.remaining_bytes() > 0; ++round) {
        // Outlines rasterise every edge whole, however far outside the image
        // it runs, so they get fewer vertices to keep each input quick.
        const bool outline = in.ConsumeBool();
        sy_polygon *polygon = syfuzz::any_polygon(in, outline ? 12 : 60);
        sy_polygon_set_color(polygon, syfuzz::any_float(in), syfuzz::any_float(in), syfuzz::any_float(in));
        if (in.ConsumeBool()) {
            sy_polygon_set_color_all(polygon, syfuzz::any_float(in));
        }
        sy_polygon_set_noise(polygon, in.ConsumeBool() ? 0.0f : syfuzz::any_float(in));
        sy_polygon_set_edge_smooth(polygon, syfuzz::any_float(in));
        const bool visible = in.ConsumeIntegralInRange<int>(0, 7) != 0;
        sy_polygon_set_visible(polygon, visible);
        const int drawn = outline ? sy_polygon_draw_contour(polygon, image) : sy_polygon_draw(polygon, image);
        check(drawn == ((polygon == nullptr || !visible || empty) ? 0 : 1));
        sy_polygon_delete(polygon);
    }
    ox_image_delete(image);
    return 0;
}
