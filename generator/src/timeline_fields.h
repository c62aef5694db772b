// An object's timeline in the scenario file: "appear", "disappear",
// "border", "path", "accel", "random_walk" and "depth", read, checked and
// written back in one place. Frames count from 1 in the file, as in
// gt.txt, and from 0 inside. Internal to the core.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "generator/scenario.h"

namespace syr::timeline_fields {

// The fields' names, for the reader's list of known fields; those of the
// objects of "accel" and "random_walk"; the names of the borders, in the
// order of the Border enumerators.
inline constexpr const char *names[] = {"appear", "disappear", "border", "path", "accel", "random_walk", "depth"};
inline constexpr const char *accel_names[] = {"by", "every"};
inline constexpr const char *walk_names[] = {"every", "jitter", "max_speed", "seed"};
inline constexpr const char *border_names[] = {"bounce", "exit", "wrap"};

// Reads the fields that node has into o.timeline; with a "path", also the
// object's position (its first waypoint). at prefixes the field names.
void read(const nlohmann::json &node, const std::string &at, Object &o);
// Checks the timeline's ranges (frames up to max_frames, whatever the
// scenario's length, so that --frames may shorten it).
void check(const Object &o, const std::string &at);
// Writes the fields that differ from their defaults, as read() reads them.
void write(const Object &o, nlohmann::ordered_json &node);

} // namespace syr::timeline_fields
