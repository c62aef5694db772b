/*
 * Reads, checks and writes the part of a scenario object that says how it moves. Each kind of
 * motion has one record in a table, with its key, its fields and its three functions; read picks
 * the record by the key found in the node, and motion_record picks it by the variant's index.
 * Readers fill both o.motion and the starting place o.x, o.y, and refuse wrong shapes and types;
 * most limits on values wait for the check functions. The writers undo the readers, so a field
 * added to one must be added to the other and to the record's field list.
 */
#include "scene/motion_fields.h"

#include <limits>
#include <variant>

#include "generator/scene/motion.h"
#include "scene/fields.h"

namespace syr {
namespace {

using fields::check_range;
using fields::fail;
using fields::frame_of;
using fields::to_int;
using nlohmann::json;
using nlohmann::ordered_json;
using Need = std::function<const json &(const char *)>;

uint32_t to_seed(const json &node, const std::string &field) {
    if (!node.is_number_unsigned() || node.get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
        fail(field, "must be a whole number in 0..4294967295");
    }
    return static_cast<uint32_t>(node.get<uint64_t>());
}

Border read_border(const json &node, const std::string &field) {
    const auto &names = motion_fields::border_names;
    const auto *named = std::find_if(std::begin(names), std::end(names),
                                     [&](const char *name) { return node.is_string() && node == name; });
    if (named == std::end(names)) {
        fail(field, "must be \"bounce\", \"exit\" or \"wrap\"");
    }
    // The position in border_names is the enum's value, and write_speed uses it the other way
    // round, so the names must stay in the order of Border.
    return static_cast<Border>(named - std::begin(names));
}

Acceleration read_accel(const json &node, const std::string &field) {
    if (!node.is_object()) {
        fail(field, "must be an object {\"by\": [x, y], \"every\": N}");
    }
    fields::only_fields(node, field + ".", motion_fields::accel_names);
    // Both keys must be known to exist before they are read below: operator[] on a const json with
    // an absent key is undefined.
    if (!node.contains("by") || !node.contains("every")) {
        fail(field, "needs both \"by\" and \"every\"");
    }
    Acceleration a;
    fields::to_pair(node["by"], field + ".by", a.x, a.y);
    a.every = to_int(node["every"], field + ".every");
    // 0 would mean no acceleration at all: a typo more likely than a wish.
    check_range(field + ".every", a.every, 1, max_frames);
    return a;
}

// Only every is checked for range here; jitter and max_speed wait for check_speed. Without a seed
// the default of RandomWalk stays. Objects may share a seed and still walk differently, because
// motion::start mixes in the object's index.
RandomWalk read_walk(const json &node, const std::string &field) {
    if (!node.is_object()) {
        fail(field, "must be an object {\"every\": N, \"jitter\": J, \"max_speed\": M, \"seed\": S}");
    }
    fields::only_fields(node, field + ".", motion_fields::walk_names);
    fields::require(node, field + ".", {"every", "jitter", "max_speed"});
    RandomWalk w;
    w.every = to_int(node["every"], field + ".every");
    check_range(field + ".every", w.every, 1, max_frames);
    w.jitter = to_int(node["jitter"], field + ".jitter");
    w.max_speed = to_int(node["max_speed"], field + ".max_speed");
    if (node.contains("seed")) {
        w.seed = to_seed(node["seed"], field + ".seed");
    }
    return w;
}

// --- at a speed ------------------------------------------------------------

void read_speed(const Need &need, const json &node, const std::string &at, Object &o) {
    // The position is asked for through need, while the other fields are optional and leave the
    // defaults of SpeedMotion in place when absent.
    SpeedMotion m;
    fields::to_pair(need("position"), at + "position", o.x, o.y);
    if (node.contains("speed")) {
        fields::to_pair(node["speed"], at + "speed", m.speed_x, m.speed_y);
    }
    if (node.contains("border")) {
        m.border = read_border(node["border"], at + "border");
    }
    if (node.contains("accel")) {
        m.accel = read_accel(node["accel"], at + "accel");
    }
    if (node.contains("random_walk")) {
        m.walk = read_walk(node["random_walk"], at + "random_walk");
    }
    o.motion = m;
}

// The object must hold a SpeedMotion, or std::get throws. The same holds for the other check and
// write functions with their own kinds.
void check_speed(const Object &o, const std::string &at) {
    const auto &m = std::get<SpeedMotion>(o.motion);
    check_range(at + "speed", m.speed_x, -max_speed, max_speed);
    check_range(at + "speed", m.speed_y, -max_speed, max_speed);
    if (m.accel) {
        check_range(at + "accel.every", m.accel->every, 1, max_frames);
        check_range(at + "accel.by", m.accel->x, -max_speed, max_speed);
        check_range(at + "accel.by", m.accel->y, -max_speed, max_speed);
    }
    if (m.walk) {
        check_range(at + "random_walk.every", m.walk->every, 1, max_frames);
        // Neither may be negative: motion draws each change from -jitter..jitter and clamps the
        // speed to -max_speed..max_speed, and std::clamp needs its low end not to exceed its high
        // end.
        check_range(at + "random_walk.jitter", m.walk->jitter, 0, max_speed);
        check_range(at + "random_walk.max_speed", m.walk->max_speed, 0, max_speed);
    }
}

// The border only where it is not the default, and the speed's changes
// only where there are any.
void write_speed(const Object &o, ordered_json &node) {
    const auto &m = std::get<SpeedMotion>(o.motion);
    node["position"] = {o.x, o.y};
    node["speed"] = {m.speed_x, m.speed_y};
    if (m.border != Border::bounce) {
        node["border"] = motion_fields::border_names[static_cast<size_t>(m.border)];
    }
    if (m.accel) {
        // The nested braces make an object here because each inner list is a pair that starts with
        // a string; {x, y} holds numbers only and becomes a list.
        node["accel"] = {{"by", {m.accel->x, m.accel->y}}, {"every", m.accel->every}};
    }
    if (m.walk) {
        const RandomWalk &w = *m.walk;
        node["random_walk"] = {{"every", w.every}, {"jitter", w.jitter}, {"max_speed", w.max_speed}, {"seed", w.seed}};
    }
}

// --- along a path ----------------------------------------------------------

void read_path(const Need & /*need*/, const json &node, const std::string &at, Object &o) {
    const json &list = node["path"];
    const std::string field = at + "path";
    // An empty list is refused here and not left to check_path, because front() below needs a
    // waypoint.
    if (!list.is_array() || list.empty()) {
        fail(field, "must be a list of [x, y, frame] waypoints");
    }
    PathMotion m;
    for (const json &w : list) {
        if (!w.is_array() || w.size() != 3) {
            fail(field, "must be a list of [x, y, frame] waypoints");
        }
        m.waypoints.push_back({to_int(w[0], field), to_int(w[1], field), frame_of(w[2], field)});
    }
    // The starting place must be taken before the waypoints are moved into o.motion.
    o.x = m.waypoints.front().x;
    o.y = m.waypoints.front().y;
    o.motion = std::move(m);
}

void check_path(const Object &o, const std::string &at) {
    const std::vector<Waypoint> &path = std::get<PathMotion>(o.motion).waypoints;
    fields::check_count(at + "path", path.size(), 1, fields::max_list_entries, "waypoints");
    constexpr int32_t reach = 16383;
    for (const Waypoint &w : path) {
        fields::check_entry(at + "path", w.x, -reach, reach, "a waypoint's x");
        fields::check_entry(at + "path", w.y, -reach, reach, "a waypoint's y");
        // The frame is kept 0-based, so 1 is added back to match the file's count in the message;
        // widening first keeps the sum from overflowing.
        fields::check_entry(at + "path", int64_t{w.frame} + 1, 1, max_frames, "a waypoint's frame");
    }
    // Equal frames are refused as well: waypoints at frames 1, 10 and 10 fail at the third. A
    // single waypoint passes.
    fields::check_increasing(path, at + "path");
}

void write_path(const Object &o, ordered_json &node) {
    ordered_json path = ordered_json::array();
    for (const Waypoint &w : std::get<PathMotion>(o.motion).waypoints) {
        // Undoes frame_of: frame 0 is written as 1.
        path.push_back({w.x, w.y, w.frame + 1});
    }
    node["path"] = path;
}

// --- on an orbit ----------------------------------------------------------

void read_orbit(const Need & /*need*/, const json &node, const std::string &at, Object &o) {
    const json &orbit = node["orbit"];
    const std::string field = at + "orbit";
    if (!orbit.is_object()) {
        fail(field, "must be an object {\"center\": [x, y], \"radius\": R, \"period\": N, \"phase\": P}");
    }
    fields::only_fields(orbit, field + ".", {"center", "radius", "period", "phase"});
    fields::require(orbit, field + ".", {"center", "radius", "period"});
    OrbitMotion m;
    fields::to_pair(orbit["center"], field + ".center", m.center_x, m.center_y);
    m.radius = to_int(orbit["radius"], field + ".radius");
    m.period = to_int(orbit["period"], field + ".period");
    // This cannot wait for check_orbit, since motion::start below takes a remainder by the period
    // and 0 would divide by zero.
    check_range(field + ".period", m.period, 2, max_frames);
    if (orbit.contains("phase")) {
        m.phase = to_int(orbit["phase"], field + ".phase");
    }
    o.motion = m;
    // The motion, phase included, must be stored in o first, because start reads it from there.
    // The index 0 only seeds the random stream, which has no part in an orbit's place. With centre
    // (100, 50), radius 10, period 4 and phase 0 the object starts at (110, 50).
    const motion::Track first = motion::start(o, 0);
    o.x = first.x;
    o.y = first.y;
}

void check_orbit(const Object &o, const std::string &at) {
    const auto &m = std::get<OrbitMotion>(o.motion);
    constexpr int32_t reach = 16383;
    check_range(at + "orbit.center", m.center_x, -reach, reach);
    check_range(at + "orbit.center", m.center_y, -reach, reach);
    check_range(at + "orbit.radius", m.radius, 0, reach);
    check_range(at + "orbit.period", m.period, 2, max_frames);
    // A phase counts frames into the turn, so a period of 4 allows 0..3; 4 would be the same place
    // as 0.
    check_range(at + "orbit.phase", m.phase, 0, int64_t{m.period} - 1);
}

void write_orbit(const Object &o, ordered_json &node) {
    const auto &m = std::get<OrbitMotion>(o.motion);
    node["orbit"] = {
        {"center", {m.center_x, m.center_y}}, {"radius", m.radius}, {"period", m.period}, {"phase", m.phase}};
}

// The rows must stand in the order of Motion's alternatives, because motion_record indexes the
// table with motion.index(). The assertion below compares only the counts, so swapped rows would
// still compile. The empty key marks the kind used when no other key is present, and exactly one
// row must have it; the text after the fields ends the message "does not apply to ...".
constexpr std::array<MotionRecord, 3> table = {{
    {"",
     {"position", "speed", "border", "accel", "random_walk"},
     "an object that moves at its speed",
     read_speed,
     check_speed,
     write_speed},
    {"path", {"path"}, "an object with a path (its waypoints place it)", read_path, check_path, write_path},
    {"orbit", {"orbit"}, "an object on an orbit (its centre places it)", read_orbit, check_orbit, write_orbit},
}};
static_assert(table.size() == std::variant_size_v<Motion>, "one record for each kind of motion");

} // namespace

std::span<const MotionRecord> motion_table() {
    return table;
}

const MotionRecord &motion_record(const Motion &motion) {
    return table[motion.index()];
}

namespace motion_fields {

bool known(std::string_view field) {
    return std::any_of(table.begin(), table.end(), [&](const MotionRecord &r) { return r.has_field(field); });
}

// The first record whose key the node contains wins, otherwise the one with the empty key, which
// the second search is sure to find.
void read(const Need &need, const json &node, const std::string &at, Object &o) {
    const auto keyed = [&](const MotionRecord &r) { return !r.key.empty() && node.contains(r.key); };
    const auto *chosen = std::find_if(table.begin(), table.end(), keyed);
    if (chosen == table.end()) {
        chosen = std::find_if(table.begin(), table.end(), [](const MotionRecord &r) { return r.key.empty(); });
    }
    // Runs before the reader, so a misplaced field is reported ahead of a missing one. A node with
    // "path" and "speed" is read as a path, and "speed" is refused; with both "path" and "orbit",
    // the path is chosen and "orbit" is refused.
    for (const MotionRecord &other : table) {
        for (const std::string_view field : other.fields) {
            if (!chosen->has_field(field) && node.contains(field)) {
                fail(at + std::string(field), "does not apply to " + std::string(chosen->what));
            }
        }
    }
    chosen->read(need, node, at, o);
}

} // namespace motion_fields
} // namespace syr
