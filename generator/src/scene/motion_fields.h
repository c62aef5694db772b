// The motion field table: for each kind of motion (motion_kinds.h) the
// scenario file's fields that it takes, read, checked and written back in
// one record. The kind is chosen by its key field ("path", "orbit"), or is
// the one without a key when the object names none; the fields of every
// other kind are refused. Internal to the core: the scenario reader, the
// checks and the dataset writer walk it.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "generator/scene/scenario.h"

namespace syr {

struct MotionRecord {
    // The field that chooses this kind; "" for the kind of an object that
    // names no other kind's key (one record only).
    std::string_view key;
    // Its fields, in the order they are refused in; empty entries end the list.
    std::array<std::string_view, 5> fields;
    // In "<field>: does not apply to <what>".
    std::string_view what;
    // Reads the kind's fields into o.motion and places the object at o.x,
    // o.y; need(name) gives a field or throws "missing for a <shape>".
    void (*read)(const std::function<const nlohmann::json &(const char *)> &need, const nlohmann::json &node,
                 const std::string &at, Object &o);
    // Checks the ranges of the object's motion, which is of this kind.
    void (*check)(const Object &o, const std::string &at);
    // Writes the kind's fields, in their file order, as read() reads them.
    void (*write)(const Object &o, nlohmann::ordered_json &node);

    bool has_field(std::string_view field) const {
        return !field.empty() && std::find(fields.begin(), fields.end(), field) != fields.end();
    }
};

// Every record, in the order of Motion's alternatives.
std::span<const MotionRecord> motion_table();
// The record of a motion's kind.
const MotionRecord &motion_record(const Motion &motion);

namespace motion_fields {

// The fields of "accel" and "random_walk", and the names of the borders in
// the order of the Border enumerators.
inline constexpr const char *accel_names[] = {"by", "every"};
inline constexpr const char *walk_names[] = {"every", "jitter", "max_speed", "seed"};
inline constexpr const char *border_names[] = {"bounce", "exit", "wrap"};

// Whether any kind takes the field.
bool known(std::string_view field);
// Chooses the object's kind from node, refuses the fields of the others,
// and reads it. at prefixes the field names.
void read(const std::function<const nlohmann::json &(const char *)> &need, const nlohmann::json &node,
          const std::string &at, Object &o);

} // namespace motion_fields
} // namespace syr
