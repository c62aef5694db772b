// DIR/preview.png of a dataset made with --preview: the middle thumbnail
// of the sheet of each of its first sequences (up to twelve), labelled with
// the sequence's number, four to a row.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "generator/datasets/dataset_plan.h"

namespace syr {

// Gathers the thumbnails from the sequences' own preview.png under train/
// (a sequence that `whole` does not find complete there leaves its cell
// empty), so that every
// shard, at its end, writes the sheet of what the tree holds then. The file
// is replaced whole. Gives 0, or exit_output with a message when it cannot
// be written.
int write_dataset_preview(const std::string &dir, const std::string &train, const std::vector<PlannedSequence> &plan,
                          const std::function<bool(const std::string &, const PlannedSequence &)> &whole);

} // namespace syr
