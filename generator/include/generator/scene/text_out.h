// Small pieces of text that every file of a run writes the same way.
#pragma once

#include <cstdint>
#include <string>

namespace syr {

// strerror(errno), or "unknown error" where errno says nothing.
std::string errno_reason();

// units / 10^decimals with exactly `decimals` decimals ("0.505051" for
// 505051 and 6), from integers alone: the same text on every machine, no
// printf rounding of a double to depend on. The row files' visibility (6),
// the detections' score (4) and label files' coordinates use it.
std::string fixed_point(int64_t units, int decimals);

// num / den rounded half up to six decimals, as fixed_point(..., 6) writes
// it; 0 for den <= 0.
std::string fixed6(int64_t num, int64_t den);

} // namespace syr
