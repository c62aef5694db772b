/*
 * Reads a PNG file into packed 8-bit RGB through libpng's simplified API, which converts other PNG
 * layouts.
 */
#include "generator/formats/png_reader.h"

#include <cstring>
#include <png.h>

namespace syr {

bool read_png_rgb(const std::string &path, RgbPicture &out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int32_t>(image.width);
    out.height = static_cast<int32_t>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        // A failed decode empties the picture, whereas a failure to open the file leaves it
        // untouched.
        out = RgbPicture();
        return false;
    }
    return true;
}

} // namespace syr
