// Internal: the saver family's routines that the internal test build reaches
// through the static archive. Hidden from the shared object (SY_HIDDEN).
#pragma once

#include <cstdint>

#include "sy_export_p.h"
#include "sy_types.h"

namespace sy::saver {

// The largest fraction-bit count whose +-1.0 (1 << s) still fits a 16-bit
// scene coordinate. Scenes beyond it (or with a negative count) get their
// outlines drawn but no motion lines: the border of the clip would not be a
// coordinate.
constexpr int32_t kMaxMotionFractionBits = 14;

// The end point (end_x, end_y) of the motion line from c, formed in 64 bits
// so that no motion vector wraps, moved along the line onto the borders
// +-(1 << fraction_bits): first across x, then across y, with the ratio
// rounded to fraction_bits fraction bits. The result is stored in 16 bits,
// which it fits whenever c lies within the borders. fraction_bits must be in
// 0..kMaxMotionFractionBits.
SY_HIDDEN sy_point clip_motion_end(sy_point c, int64_t end_x, int64_t end_y, int32_t fraction_bits) noexcept;

} // namespace sy::saver
