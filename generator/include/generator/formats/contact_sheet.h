// A contact sheet: a grid of small copies of RGB images, each labelled with
// a number in a built-in digit font, so that a run can be seen at a glance.
// Everything here is integer arithmetic on 8-bit samples.
#pragma once

#include <cstdint>
#include <vector>

namespace syr {

// An interleaved 8-bit RGB picture, rows without padding.
struct RgbPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels; // width * height * 3
};

// A thumbnail is at most this many pixels wide and high.
inline constexpr int32_t thumbnail_size = 320;
// A sheet has at most this many cells, this many to a row.
inline constexpr int32_t sheet_cells = 12;
inline constexpr int32_t sheet_columns = 4;
// Samples of the background and of the labels' digits.
inline constexpr uint8_t sheet_background = 32;
inline constexpr uint8_t sheet_ink = 255;

// Where each cell of a sheet goes. Every thumbnail of a sheet has the same
// size, made by one integer box factor from pictures of one size.
struct SheetLayout {
    int32_t factor = 1; // each thumbnail pixel is a factor x factor box
    int32_t thumb_width = 0;
    int32_t thumb_height = 0;
    int32_t cell_width = 0;
    int32_t cell_height = 0; // the thumbnail and its label strip below
    int32_t cells = 0;
    int32_t columns = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The top-left corner of cell i's thumbnail; its label starts
    // label_offset pixels right of it and below the thumbnail.
    int32_t cell_x(int32_t i) const;
    int32_t cell_y(int32_t i) const;
};

// Digits are glyphs of 3 x 5 dots, each dot 2 x 2 pixels, a digit advancing
// 8 pixels; labels have up to label_digits digits.
inline constexpr int32_t label_digits = 6;
inline constexpr int32_t label_offset = 2;
inline constexpr int32_t digit_width = 6;
inline constexpr int32_t digit_height = 10;
inline constexpr int32_t digit_advance = 8;

// The layout of `cells` thumbnails (1..sheet_cells) of width x height
// pictures: the smallest integer factor that brings the larger side to at
// most thumbnail_size.
SheetLayout sheet_layout(int32_t width, int32_t height, int32_t cells);

// The picture shrunk by the factor: each pixel the rounded mean of its box
// (columns and rows beyond the last whole box are dropped; a side shorter
// than the factor gives one pixel, the mean of what there is).
RgbPicture box_filter(const uint8_t *rgb, int32_t width, int32_t height, int32_t factor);

// The indices (0-based) of the frames of a sequence of `frames` that a sheet
// shows: sheet_cells of them, or all when fewer, evenly spread with the
// first and the last among them.
std::vector<int32_t> sheet_frames(int32_t frames);

// A sheet of the layout's size on the background; cells stay empty until
// placed.
RgbPicture empty_sheet(const SheetLayout &layout);
// Copies the thumbnail (of the layout's thumbnail size) into cell i and
// writes the number (0..999999) under it.
void place_cell(RgbPicture &sheet, const SheetLayout &layout, int32_t i, const RgbPicture &thumb, int32_t number);
// The thumbnail of cell i, cut from a sheet of this layout.
RgbPicture cut_cell(const RgbPicture &sheet, const SheetLayout &layout, int32_t i);

} // namespace syr
