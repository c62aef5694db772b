// Contact sheets: thumbnails by box filter, a grid and digit labels.
#include "generator/formats/contact_sheet.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace syr {
namespace {

// Pixels around and between the cells, and the height of a label strip.
constexpr int32_t sheet_gap = 4;
// The strip leaves label_offset free above and below a digit; place_cell draws its label that far
// under the thumbnail.
constexpr int32_t label_strip = digit_height + 2 * label_offset;

// 3 x 5 dot glyphs of 0..9, a row of three bits each from the top, the
// left dot in the high bit: plain enough to read at a glance at any size.
constexpr uint8_t glyphs[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Dots that fall outside the picture are dropped, so draw_digit needs no clipping of its own.
void put(RgbPicture &p, int32_t x, int32_t y, uint8_t value) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) {
        uint8_t *px = &p.pixels[((static_cast<size_t>(y) * static_cast<size_t>(p.width)) + static_cast<size_t>(x)) * 3];
        px[0] = px[1] = px[2] = value;
    }
}

// Each lit glyph bit becomes a square with sides of a third of digit_width. The digit indexes the
// table unchecked, so it must be 0 to 9.
void draw_digit(RgbPicture &p, int32_t x, int32_t y, int digit) {
    const int32_t dot = digit_width / 3;
    for (int32_t row = 0; row < 5; ++row) {
        for (int32_t col = 0; col < 3; ++col) {
            // Column 0 tests the high bit: a row of 5 (binary 101) lights columns 0 and 2 and
            // leaves the middle open.
            if (((glyphs[digit][row] >> (2 - col)) & 1) == 0) {
                continue;
            }
            for (int32_t dy = 0; dy < dot; ++dy) {
                for (int32_t dx = 0; dx < dot; ++dx) {
                    put(p, x + (col * dot) + dx, y + (row * dot) + dy, sheet_ink);
                }
            }
        }
    }
}

} // namespace

// Cells run left to right, then down: with 4 columns, cell 5 is in column 1 of row 1. With cells
// 100 wide its x is 4 + 104 = 108.
int32_t SheetLayout::cell_x(int32_t i) const {
    return sheet_gap + ((i % columns) * (cell_width + sheet_gap));
}

int32_t SheetLayout::cell_y(int32_t i) const {
    return sheet_gap + ((i / columns) * (cell_height + sheet_gap));
}

SheetLayout sheet_layout(int32_t width, int32_t height, int32_t cells) {
    SheetLayout l;
    const int32_t longer = std::max(width, height);
    // Rounded up, so that the longer side divided by the factor never exceeds thumbnail_size: one
    // pixel over twice that size gives 3. A smaller picture keeps factor 1 and is not enlarged.
    l.factor = std::max<int32_t>(1, (longer + thumbnail_size - 1) / thumbnail_size);
    // The same arithmetic as in box_filter, so a picture reduced by this factor has exactly the
    // size that cut_cell later reads back.
    l.thumb_width = std::max<int32_t>(1, width / l.factor);
    l.thumb_height = std::max<int32_t>(1, height / l.factor);
    // Room for the longest label beside a narrow thumbnail.
    l.cell_width = std::max(l.thumb_width, (2 * label_offset) + (label_digits * digit_advance));
    l.cell_height = l.thumb_height + label_strip;
    l.cells = cells;
    // At least one column, even for no cells, since the row count below and cell_x divide by it.
    l.columns = std::max(1, std::min(cells, sheet_columns));
    // A partly filled last row counts as a whole one: 7 cells in 3 columns need 3 rows.
    const int32_t rows = (cells + l.columns - 1) / l.columns;
    l.width = sheet_gap + (l.columns * (l.cell_width + sheet_gap));
    l.height = sheet_gap + (rows * (l.cell_height + sheet_gap));
    return l;
}

// Each output pixel is the mean of a factor by factor block, per channel. Leftover pixels at the
// right and bottom are ignored: width 10 with factor 4 gives 2 columns from pixels 0 to 7. Both
// sides and the factor must be at least 1, or a block would be empty and n zero.
RgbPicture box_filter(const uint8_t *rgb, int32_t width, int32_t height, int32_t factor) {
    RgbPicture t;
    t.width = std::max<int32_t>(1, width / factor);
    t.height = std::max<int32_t>(1, height / factor);
    t.pixels.resize(static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 3);
    for (int32_t ty = 0; ty < t.height; ++ty) {
        // The limit matters only when the side is shorter than the factor: height 3 with factor 4
        // gives one row averaged over 3 lines.
        const int32_t y1 = std::min(height, (ty + 1) * factor);
        for (int32_t tx = 0; tx < t.width; ++tx) {
            const int32_t x1 = std::min(width, (tx + 1) * factor);
            uint32_t sum[3] = {0, 0, 0};
            for (int32_t y = ty * factor; y < y1; ++y) {
                const uint8_t *row = rgb + (static_cast<size_t>(y) * static_cast<size_t>(width) * 3);
                for (int32_t x = tx * factor; x < x1; ++x) {
                    for (int32_t c = 0; c < 3; ++c) {
                        sum[c] += row[(static_cast<size_t>(x) * 3) + static_cast<size_t>(c)];
                    }
                }
            }
            const auto n = static_cast<uint32_t>((y1 - (ty * factor)) * (x1 - (tx * factor)));
            uint8_t *out =
                &t.pixels[((static_cast<size_t>(ty) * static_cast<size_t>(t.width)) + static_cast<size_t>(tx)) * 3];
            for (int32_t c = 0; c < 3; ++c) {
                // Adding half of n rounds to nearest: a sum of 7 over 4 pixels gives 2, not 1.
                out[c] = static_cast<uint8_t>((sum[c] + (n / 2)) / n);
            }
        }
    }
    return t;
}

// Picks up to sheet_cells frame indices, spread evenly with the first and last included; no frames
// give an empty list.
std::vector<int32_t> sheet_frames(int32_t frames) {
    const int32_t n = std::min(frames, sheet_cells);
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = 0; i < n; ++i) {
        // A single frame is handled apart because n - 1 would be zero. For 4 cells, 11 frames give
        // 0, 3, 6 and 10. The product is taken in 64 bits so that long sequences don't overflow.
        out.push_back(n == 1 ? 0 : static_cast<int32_t>((int64_t{i} * (frames - 1)) / (n - 1)));
    }
    return out;
}

RgbPicture empty_sheet(const SheetLayout &layout) {
    RgbPicture s;
    s.width = layout.width;
    s.height = layout.height;
    // Gaps, label strips and cells that are never placed keep this background.
    s.pixels.assign(static_cast<size_t>(s.width) * static_cast<size_t>(s.height) * 3, sheet_background);
    return s;
}

// The row copies are not clipped as the digits are: the sheet must have this layout's size, i must
// be one of its cells, and the thumbnail must fit the cell.
void place_cell(RgbPicture &sheet, const SheetLayout &layout, int32_t i, const RgbPicture &thumb, int32_t number) {
    const int32_t x0 = layout.cell_x(i);
    const int32_t y0 = layout.cell_y(i);
    const size_t row_bytes = static_cast<size_t>(thumb.width) * 3;
    for (int32_t y = 0; y < thumb.height; ++y) {
        std::memcpy(
            &sheet.pixels[((static_cast<size_t>(y0 + y) * static_cast<size_t>(sheet.width)) + static_cast<size_t>(x0)) *
                          3],
            &thumb.pixels[static_cast<size_t>(y) * row_bytes], row_bytes);
    }
    // A number with more than label_digits digits keeps only its leading ones. It must not be
    // negative, as a minus sign has no glyph.
    const std::string digits = std::to_string(number).substr(0, label_digits);
    for (size_t d = 0; d < digits.size(); ++d) {
        draw_digit(sheet, x0 + label_offset + (static_cast<int32_t>(d) * digit_advance),
                   y0 + thumb.height + label_offset, digits[d] - '0');
    }
}

// The reverse of place_cell for the thumbnail alone, without its label. The size comes from the
// layout, so it returns the placed pixels exactly only if the thumbnail had that size.
RgbPicture cut_cell(const RgbPicture &sheet, const SheetLayout &layout, int32_t i) {
    RgbPicture t;
    t.width = layout.thumb_width;
    t.height = layout.thumb_height;
    const size_t row_bytes = static_cast<size_t>(t.width) * 3;
    t.pixels.resize(row_bytes * static_cast<size_t>(t.height));
    const int32_t x0 = layout.cell_x(i);
    const int32_t y0 = layout.cell_y(i);
    for (int32_t y = 0; y < t.height; ++y) {
        std::memcpy(
            &t.pixels[static_cast<size_t>(y) * row_bytes],
            &sheet.pixels[((static_cast<size_t>(y0 + y) * static_cast<size_t>(sheet.width)) + static_cast<size_t>(x0)) *
                          3],
            row_bytes);
    }
    return t;
}

} // namespace syr
