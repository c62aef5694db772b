// preview.png: a contact sheet of the run. Thumbnails of the overlays of
// up to twelve frames spread over the sequence (the first and the last
// among them), each shrunk by one integer box factor and labelled with its
// frame number, four to a row. The overlays are drawn from the ground
// truth as overlay/ draws them, with or without --no-overlay, and only read
// what the frame already holds: nothing is drawn from random(), and no
// other file changes. Thumbnails are taken as frames are committed, in
// order; the sheet is written when the run finishes, also after a stop or
// a failure, then with the cells of the frames not done left empty.
#pragma once

#include <memory>
#include <string>

#include <vector>

#include "generator/formats/output_files.h"
#include "generator/formats/outputs.h"

namespace syr {

inline constexpr const char *preview_name = "preview.png";

std::unique_ptr<FrameOutput> make_preview(const Scenario &scenario, const OutputSettings &settings,
                                          const std::string &work);

// A dataset's DIR/preview.png: the middle thumbnail of the sheet of each of
// its first sequences (up to twelve), labelled with the sequence's number,
// four to a row, taken from the sequences' own preview.png; a sequence
// that is not whole leaves its cell empty. Every sequence of a dataset has
// the same size and length, so their sheets share a layout, and this
// sheet's thumbnails are theirs. Replaced whole; throws std::runtime_error
// naming path.
void write_dataset_sheet(const std::string &path, const std::vector<GatheredSequence> &sequences);

} // namespace syr
