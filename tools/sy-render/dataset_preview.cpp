/*
 * Builds a dataset's sheet from pictures already on disk, rendering nothing. The first planned
 * scenario gives two layouts, one to cut the sequences' own sheets and one for the sheet made
 * here. Sequences that fail a check are skipped, and the result is written beside its target, then
 * renamed over it.
 */
#include "dataset_preview.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "generator/formats/contact_sheet.h"
#include "generator/formats/png_reader.h"
#include "generator/formats/png_writer.h"
#include "generator/formats/preview_output.h"
#include "generator/scene/text_out.h"
#include "program_io.h"

namespace syr {

int write_dataset_preview(const std::string &dir, const std::string &train, const std::vector<PlannedSequence> &plan,
                          const std::function<bool(const std::string &, const PlannedSequence &)> &whole) {
    if (plan.empty()) {
        return 0;
    }
    // Every sequence of a dataset has the same size and length, so their
    // sheets share a layout, and this sheet's thumbnails are theirs.
    const Scenario &s = plan.front().scenario;
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(plan.size()), sheet_cells);
    const SheetLayout theirs = sheet_layout(s.width, s.height, static_cast<int32_t>(sheet_frames(s.frames).size()));
    const SheetLayout layout = sheet_layout(s.width, s.height, count);
    RgbPicture sheet = empty_sheet(layout);
    for (int32_t k = 0; k < count; ++k) {
        const std::string seq = train + "/" + plan[static_cast<size_t>(k)].name;
        RgbPicture picture;
        // The size check comes before the cut, because cut_cell works by the layout computed
        // above, not the picture's own. A skipped sequence keeps cell k blank, so later ones do
        // not move up.
        if (!whole(seq, plan[static_cast<size_t>(k)]) || !read_png_rgb(seq + "/" + preview_name, picture) ||
            picture.width != theirs.width || picture.height != theirs.height) {
            continue;
        }
        // With 12 cells this cuts cell 12 / 2 = 6.
        place_cell(sheet, layout, k, cut_cell(picture, theirs, theirs.cells / 2),
                   plan[static_cast<size_t>(k)].index + 1);
    }
    const std::string path = dir + "/" + preview_name;
    // The process id keeps shards on one machine from writing the same temporary file.
    const std::string temporary = dir + "/.preview." + std::to_string(getpid()) + ".png";
    // Keeps an errno left by the reads above out of the message.
    errno = 0;
    if (!write_png(temporary, sheet.pixels.data(), static_cast<size_t>(sheet.width) * 3, sheet.width, sheet.height,
                   3) ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Taken before unlink, which may change errno.
        const std::string reason = errno_reason();
        unlink(temporary.c_str());
        std::fprintf(stderr, "sy-render: cannot write '%s': %s\n", path.c_str(), reason.c_str());
        return exit_output;
    }
    return 0;
}

} // namespace syr
