// What the scenario's readers and checks share: the messages that name a
// field ("objects[2].radius: must lie in 1..16383") and the JSON readers
// that check a field's type before its value. Internal to the core.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "generator/scene/input_error.h"

namespace syr::fields {

using nlohmann::json;

// The most entries of one list of a scenario: a polygon's vertices, a
// path's waypoints, the keyframes of a depth, of a look and of the camera's
// pan and gain. A file may hold millions in its 64 MiB, and each one costs
// work in every frame that is drawn.
inline constexpr int64_t max_list_entries = 10000;

// Throws InputError "field: problem".
[[noreturn]] void fail(const std::string &field, const std::string &problem);
void check_unit(const std::string &field, float value);
void check_range(const std::string &field, int64_t value, int64_t lo, int64_t hi);
// Refuses a list of fewer than least or more than most entries, in words
// that count them ("at most 10000 keyframes are allowed, this one has
// 10001"), so that the limit is not read as one on the values; what names
// the entries in the plural.
void check_count(const std::string &field, size_t count, int64_t least, int64_t most, const char *what);
// Refuses one number of a list's entry outside lo..hi, naming it ("a
// waypoint's x must lie in ..."): the list's field names several numbers,
// and a count besides.
void check_entry(const std::string &field, int64_t value, int64_t lo, int64_t hi, const char *what);

// A key or text from the file as it may be shown: printable ASCII as it is,
// a backslash and a quote escaped, every other byte as \xNN.
std::string escaped(const std::string &text);
// Refuses every key of node that allowed does not name; at prefixes the
// field in the message.
void only_fields(const json &node, const std::string &at, std::span<const char *const> allowed);
void only_fields(const json &node, const std::string &at, std::initializer_list<const char *> allowed);
// Throws "at<name>: missing" for the first of names that node lacks.
void require(const json &node, const std::string &at, std::initializer_list<const char *> names);
int32_t to_int(const json &node, const std::string &field);
// Read as a double and rounded once to single precision: the same float on
// every machine.
float to_float(const json &node, const std::string &field);
double to_double(const json &node, const std::string &field);
void to_range(const json &node, const std::string &field, double &lo, double &hi);
void to_pair(const json &node, const std::string &field, int32_t &a, int32_t &b);
void to_color(const json &node, const std::string &field, float (&color)[3]);
// A frame as the file counts it (1..max_frames), kept 0-based.
int32_t frame_of(const json &node, const std::string &field);

// Frames that must increase strictly, as in a list of keyframes.
template <typename Key> void check_increasing(const std::vector<Key> &keys, const std::string &field) {
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].frame <= keys[i - 1].frame) {
            fail(field, "frames must increase from one entry to the next (a pause is two places at one spot)");
        }
    }
}

} // namespace syr::fields
