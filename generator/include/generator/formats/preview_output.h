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

#include "generator/formats/outputs.h"

namespace syr {

inline constexpr const char *preview_name = "preview.png";

std::unique_ptr<FrameOutput> make_preview(const Scenario &scenario, const OutputSettings &settings,
                                          const std::string &work);

} // namespace syr
