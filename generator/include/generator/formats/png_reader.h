// Reading a PNG back as 8-bit RGB, for the sheets that gather the
// thumbnails of pictures already written.
#pragma once

#include <string>

#include "generator/formats/contact_sheet.h"

namespace syr {

// Any PNG converted to interleaved 8-bit RGB (libpng's simplified reader).
// False when the file cannot be read or decoded.
bool read_png_rgb(const std::string &path, RgbPicture &out);

} // namespace syr
