// A frame's ground truth on its buffer, as region-of-interest metas.
#pragma once

#include <vector>

#include <gst/gst.h>

#include "generator/generator.h"

namespace sygst {

// The name of the structure that each meta carries as its parameter.
inline constexpr const char *truth_structure = "sypolygon-truth";

// One meta per object with pixels in the frame: its tight box (0-based) and
// id, of region type "object", with the visibility and its pixel counts as
// the meta's parameter. The buffer must be writable.
void attach_truth(GstBuffer *buffer, const std::vector<syr::Truth> &truth);

} // namespace sygst
