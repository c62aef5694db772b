// An object's timeline in the scenario file: "appear", "disappear" and
// "depth", read, checked and written back in one place. Frames count from 1
// in the file, as in gt.txt, and from 0 inside. Internal to the core.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "generator/scene/scenario.h"

namespace syr::timeline_fields {

// The fields' names, for the reader's list of known fields.
inline constexpr const char *names[] = {"appear", "disappear", "depth"};

// Reads the fields that node has into t. at prefixes the field names.
void read(const nlohmann::json &node, const std::string &at, Timeline &t);
// Checks the timeline's ranges (frames up to max_frames, whatever the
// scenario's length, so that --frames may shorten it).
void check(const Timeline &t, const std::string &at);
// Write the fields that differ from their defaults, as read() reads them:
// the life goes before the motion's fields in the file, the depth after.
void write_life(const Timeline &t, nlohmann::ordered_json &node);
void write_depth(const Timeline &t, nlohmann::ordered_json &node);

} // namespace syr::timeline_fields
