// The image conversions on images of any size and format code, with
// arbitrary samples, and the pixel conversions on arbitrary values (the
// Y/Cb/Cr to RGB one takes full 32-bit integers). A conversion gives null or
// an image of its source's size and time stamp.
#include "fuzz_common.h"
#include "sy_color.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void check_result(const ox_image *source, ox_image *result) {
    if (result != nullptr) {
        check(source != nullptr);
        check(ox_image_get_width(result) == ox_image_get_width(source));
        check(ox_image_get_height(result) == ox_image_get_height(source));
        check(ox_image_get_time(result) == ox_image_get_time(source));
        ox_image_delete(result);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    syfuzz::start_input();
    FuzzedDataProvider in(data, size);
    ox_image *image = syfuzz::any_image(in, 300);
    const int32_t format = ox_image_get_format(image);

    ox_image *yc = sy_color_rgb2yc(image);
    check(yc == nullptr || format == IMAGE_FORMAT_RGB);
    check_result(image, yc);
    ox_image *rgb = sy_color_yc2rgb(image);
    check(rgb == nullptr || format == IMAGE_FORMAT_YC);
    check_result(image, rgb);
    check_result(image, sy_color_field2rgb(image));
    ox_image_delete(image);

    for (int k = 0; k < 16 && in.remaining_bytes() > 0; ++k) {
        uint8_t y = 0, cb = 0, cr = 0, r = 0, g = 0, b = 0;
        sy_color_pixel_rgb2yc(&y, &cb, &cr, in.ConsumeIntegral<uint8_t>(), in.ConsumeIntegral<uint8_t>(),
                              in.ConsumeIntegral<uint8_t>());
        const int32_t iy = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : y;
        const int32_t icb = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : cb;
        const int32_t icr = in.ConsumeBool() ? in.ConsumeIntegral<int32_t>() : cr;
        sy_color_pixel_yc2rgb(&r, &g, &b, iy, icb, icr);
        sy_color_pixel_field2rgb(in.ConsumeIntegral<uint8_t>(), &r, &g, &b);
    }
    return 0;
}
