// The overlay's pixels as the library draws them, for the outputs that
// write or shrink them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene/scene_build.hpp"
#include "sypolygon.hpp"

namespace syr {

// A Y/Cb/Cr image with the luma frame's samples and neutral chroma; empty
// when out of memory.
sy::image colour_copy(const sy::image &luma);

// The samples of a binary PPM as the image library writes it (P6, maxval
// 255) of the given size; false (errno set) when it is not that.
bool read_ppm(const std::string &path, int32_t width, int32_t height, std::vector<uint8_t> &pixels);

// Draws the scene over the frame (a luma one on its colour copy) into the
// RGB PPM at path. False (errno set where the system said why) when it
// cannot be drawn.
bool draw_overlay(const sy::image &frame, const sy::scene &scene, const std::string &path);

// The frame (a luma one on its colour copy) with the scene drawn over it,
// as interleaved RGB. The library draws only into a file: the overlay
// passes through an anonymous file in memory, or where the system has
// none through the PPM at scratch, which goes once read. False (errno set
// where the system said why) when it cannot be drawn.
bool overlay_rgb(const sy::image &frame, const sy::scene &scene, const std::string &scratch,
                 std::vector<uint8_t> &pixels);

} // namespace syr
