// A rendered picture into a mapped GStreamer video frame, in each of the
// element's formats.
#pragma once

#include <cstdint>

#include <gst/video/video.h>

#include "sypolygon.hpp"

namespace sygst {

enum class Layout {
    // Y444 with the library's samples as they are: BT.601 at full range, as
    // in JFIF (and sy-render's y4m at --y4m-range full).
    yuv_full,
    // Y444 at studio range: Y' = 16 + (219 Y + 127) / 255 and
    // C' = 128 + (224 (C - 128) + (C >= 128 ? 127 : -127)) / 255, with
    // integer division that truncates toward zero (both round to the
    // nearest, symmetrically about 128), as sy-render's limited-range y4m.
    yuv_limited,
    // Packed RGB, converted by the library as sy-render's PPM frames are.
    rgb,
    // The luma plane of a luma-only picture, as sy-render's PGM frames.
    gray,
};

// Writes the picture into the frame, which has its size and the layout's
// format. False when the picture lacks a plane that the layout needs or the
// library cannot convert it.
bool write_frame(const sy::image &picture, Layout layout, GstVideoFrame &frame);

} // namespace sygst
