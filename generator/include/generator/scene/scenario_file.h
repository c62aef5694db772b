// Scenario files as every front end reads them (sy-render's --scenario,
// the Python package's render(), the GStreamer element's scenario): the
// same limits and the same messages everywhere.
#pragma once

#include <cstddef>
#include <string>

#include "generator/scene/input_error.h"

namespace syr {

// The largest scenario, in bytes, so that a device or an endless pipe given
// by mistake cannot take the memory; a thousand objects with polygons of a
// few hundred vertices each take a few megabytes.
inline constexpr size_t max_scenario_bytes = size_t{64} << 20;
// The deepest nesting of objects and arrays, the top-level object counting
// as one; a scenario needs five (a polygon's vertices).
inline constexpr int max_scenario_depth = 32;

// A scenario file that cannot be opened or read; error is the errno.
struct ScenarioFileError : InputError {
    ScenarioFileError(const std::string &what, int error_number) : InputError(what), error(error_number) {}
    int error;
};

// The bytes of a scenario file: a regular file or a pipe (a FIFO, or a
// shell's <(...)), at most max_scenario_bytes of it. Anything else (a
// directory, a device such as /dev/zero) is refused before it is opened,
// and a larger file before it is read (a pipe once it has given more).
// Throws InputError "scenario 'PATH': reason", ScenarioFileError when the
// system refused.
std::string read_scenario_file(const std::string &path);

} // namespace syr
