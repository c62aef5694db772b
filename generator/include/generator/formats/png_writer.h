// 8-bit PNG files through libpng, tuned for writing speed over size: the
// frames are noisy, so stronger compression buys little and costs much.
#pragma once

#include <cstdint>
#include <string>

#include "sypolygon.hpp"

namespace syr {

// zlib level, strategy and row filter of every PNG written; the benchmark
// measures them beside the library's PPM save. On the noisy frames, string
// matching finds next to nothing: Huffman coding alone after the SUB filter
// gives the smallest files of the cheap settings at 1.7x the speed of level
// 1 with its default strategy.
inline constexpr int png_zlib_level = 1;
inline constexpr int png_zlib_strategy = 2; // Z_HUFFMAN_ONLY
inline constexpr int png_row_filter = 0x10; // PNG_FILTER_SUB
// Label planes (id maps) are wide flat areas: after the SUB filter they are
// runs of zeros, which zlib's run-length strategy packs to a few KB at the
// same level (Huffman coding alone would spend a bit or more on each byte).
inline constexpr int png_label_filter = 0x10; // PNG_FILTER_SUB
inline constexpr int png_label_strategy = 3;  // Z_RLE

// Writes height rows of width pixels of `channels` interleaved samples (1:
// grey, 3: RGB), row r at pixels + r * stride. False (errno set where the
// system said why) when the file cannot be written; a failed file is removed.
bool write_png(const std::string &path, const uint8_t *pixels, size_t stride, int32_t width, int32_t height,
               int32_t channels);

// A 16-bit grey PNG of height rows of width samples, row by row; false as
// write_png().
bool write_png16(const std::string &path, const uint16_t *samples, int32_t width, int32_t height);

// A luma image as grey, an RGB image as it is, a Y/Cb/Cr image converted
// by the library (sy_color_yc2rgb) and interleaved.
bool save_png(const sy::image &image, const std::string &path);

} // namespace syr
