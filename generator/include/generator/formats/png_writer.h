// 8-bit PNG files of the frames, overlays and sheets, framed and compressed
// by the core (formats/huffman_deflate.h), and 16-bit label PNGs through
// libpng.
#pragma once

#include <cstdint>
#include <string>

#include "sypolygon.hpp"

namespace syr {

// How hard an 8-bit PNG is compressed. On the noisy frames string matching
// finds next to nothing (zlib's levels above 1 give larger files than
// Huffman coding alone), so every level codes the filtered rows with one
// Huffman code, and the levels differ in the row filter:
//   stored  no compression: the fastest to write, raw size;
//   fast    every row SUB-filtered (the default): a quarter of the stored
//           size off at a fraction of zlib's time;
//   small   each row's filter chosen as libpng's adaptive filter chooses it,
//           some 4 % smaller again at several times the time.
enum class PngLevel { stored, fast, small };
inline constexpr PngLevel png_level_default = PngLevel::fast;

// The level's name ("stored", "fast", "small"), and the level of a name
// (false when it names none).
const char *png_level_name(PngLevel level);
bool png_level_from_name(const std::string &name, PngLevel &level);

// Label planes (id maps) are wide flat areas: after the SUB filter they are
// runs of zeros, which zlib's run-length strategy at level 1 packs to a few
// KB (Huffman coding alone would spend a bit or more on each byte).
inline constexpr int png_label_zlib_level = 1;
inline constexpr int png_label_filter = 0x10; // PNG_FILTER_SUB
inline constexpr int png_label_strategy = 3;  // Z_RLE

// Writes height rows of width pixels of `channels` interleaved samples (1:
// grey, 3: RGB), row r at pixels + r * stride, at the given level. False
// (errno set where the system said why; EINVAL for a size out of range) when the file cannot be written; a failed file
// is removed.
bool write_png(const std::string &path, const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
               int32_t channels, PngLevel level = png_level_default);

// A 16-bit grey PNG of height rows of width samples, row by row; false as
// write_png().
bool write_png16(const std::string &path, const uint16_t *samples, int32_t width, int32_t height);

// A luma image as grey, an RGB image as it is, a Y/Cb/Cr image converted
// by the library (sy_color_yc2rgb) and interleaved.
bool save_png(const sy::image &image, const std::string &path, PngLevel level = png_level_default);
// The bytes of the file that save_png() writes; false (errno set) as it.
bool image_png(const sy::image &image, std::string &out, PngLevel level = png_level_default);

} // namespace syr
