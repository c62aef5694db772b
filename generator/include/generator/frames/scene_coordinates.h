// Pixels and scene coordinates, each conversion beside its inverse. The
// overlay hands the ground truth to the scene library in scene coordinates
// (-1..+1 across the image on both axes, y up), and the library's saver
// turns them back into pixels; these are the two directions of that trip.
#pragma once

#include <cstdint>

#include "sypolygon.hpp"

namespace syr {

// Fraction bits of the overlay's scene coordinates. 12 leaves at least one
// scene unit per pixel up to 8192 pixels, and room for objects well beyond
// the image (±8 image sizes) in 16 bits.
inline constexpr int32_t scene_fraction_bits = 12;

// Pixel to scene coordinates (scene_fraction_bits, -1..+1 across the image,
// y up), chosen so that the library's conversion back lands on the same
// pixel inside the image; clamped to 16 bits outside it.
sy_point to_scene(int32_t x, int32_t y, int32_t width, int32_t height);
// The inverse: the pixel that the library's own conversion
// (sy_polygon_from_scene_points(), as the overlay's outlines take it) makes of
// a scene point, clamped onto the image. Throws std::runtime_error when
// memory runs out.
sy_point from_scene(sy_point scene, int32_t width, int32_t height);

// A pixel displacement as a scene motion vector (rounded, y up).
void motion_to_scene(int32_t dx, int32_t dy, int32_t width, int32_t height, int32_t &mx, int32_t &my);
// The inverse: the pixel displacement a scene motion vector stands for
// (rounded, y down). Gives back the displacement motion_to_scene() started
// from for every width and height up to 8192, where a scene unit is at most
// one pixel.
void motion_from_scene(int32_t mx, int32_t my, int32_t width, int32_t height, int32_t &dx, int32_t &dy);

} // namespace syr
