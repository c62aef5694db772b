/*
 * Moves an object's timeline between JSON and the Timeline struct. read() fills in only the fields
 * the node holds, testing shape and frame numbers as it goes; check() tests ranges and order on
 * the finished struct; write() puts out what differs from the defaults. Frames lose 1 on the way
 * in and gain 1 on the way out, and check() adds the 1 back so that its bounds are the file's own.
 * Code after a fail() counts on it not returning.
 */
#include "timeline_fields.h"

#include <algorithm>
#include <array>
#include <limits>

#include "fields.h"

namespace syr::timeline_fields {
namespace {

using fields::check_range;
using fields::fail;
using fields::to_int;
using nlohmann::json;
using nlohmann::ordered_json;

// Depths in a file; their order is all that counts.
constexpr int32_t max_depth = 1000000;

// A frame as the file counts it (1-based), kept 0-based.
int32_t frame_of(const json &node, const std::string &field) {
    const int32_t f = to_int(node, field);
    // Tested before the subtraction, so the result lies in 0..max_frames - 1 and the bounds are
    // those of the file.
    check_range(field, f, 1, max_frames);
    return f - 1;
}

// Seeds use all 32 unsigned bits, more than an int32_t holds, so to_int() is not used here.
// 4294967295 passes; 4294967296, -1 and 1.0 are refused.
uint32_t to_seed(const json &node, const std::string &field) {
    // The type test comes first, so get() only sees a number stored as unsigned, as the parser
    // stores whole numbers from 0 up.
    if (!node.is_number_unsigned() || node.get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
        fail(field, "must be a whole number in 0..4294967295");
    }
    return static_cast<uint32_t>(node.get<uint64_t>());
}

// Appends to t.path and leaves at least one waypoint there, which read() needs for the object's
// position. The range of x and y and the order of the frames are left to check().
void read_path(const json &node, const std::string &field, Timeline &t) {
    if (!node.is_array() || node.empty()) {
        fail(field, "must be a list of [x, y, frame] waypoints");
    }
    for (const json &w : node) {
        if (!w.is_array() || w.size() != 3) {
            fail(field, "must be a list of [x, y, frame] waypoints");
        }
        t.path.push_back({to_int(w[0], field), to_int(w[1], field), frame_of(w[2], field)});
    }
}

void read_accel(const json &node, const std::string &field, Timeline &t) {
    if (!node.is_object()) {
        fail(field, "must be an object {\"by\": [x, y], \"every\": N}");
    }
    fields::only_fields(node, field + ".", accel_names);
    if (!node.contains("by") || !node.contains("every")) {
        fail(field, "needs both \"by\" and \"every\"");
    }
    fields::to_pair(node["by"], field + ".by", t.accel_x, t.accel_y);
    // In the struct accel_every == 0 stands for no acceleration, and check() and write() skip the
    // pair then. A 0 from the file would drop "by" without a word.
    t.accel_every = to_int(node["every"], field + ".every");
    // 0 would mean no acceleration at all: a typo more likely than a wish.
    check_range(field + ".every", t.accel_every, 1, max_frames);
}

// Only the seed may be left out, and walk_seed then keeps the value the struct came with. The
// bounds of jitter and max_speed are left to check().
void read_walk(const json &node, const std::string &field, Timeline &t) {
    if (!node.is_object()) {
        fail(field, "must be an object {\"every\": N, \"jitter\": J, \"max_speed\": M, \"seed\": S}");
    }
    fields::only_fields(node, field + ".", walk_names);
    for (const char *need : {"every", "jitter", "max_speed"}) {
        if (!node.contains(need)) {
            // Names the absent field itself, as in "random_walk.jitter", rather than the whole
            // object.
            fail(field + "." + need, "missing");
        }
    }
    t.walk_every = to_int(node["every"], field + ".every");
    check_range(field + ".every", t.walk_every, 1, max_frames);
    t.walk_jitter = to_int(node["jitter"], field + ".jitter");
    t.walk_max = to_int(node["max_speed"], field + ".max_speed");
    if (node.contains("seed")) {
        t.walk_seed = to_seed(node["seed"], field + ".seed");
    }
}

void read_depth(const json &node, const std::string &field, Timeline &t) {
    if (node.is_number()) {
        // A single depth is stored as one keyframe at the first frame: 5 becomes {0, 5}, which
        // write() gives back as [[1, 5]].
        t.depth.push_back({0, to_int(node, field)});
        return;
    }
    // An empty list is refused because an empty t.depth already means that no depth was given, and
    // write() would leave the field out.
    if (!node.is_array() || node.empty()) {
        fail(field, "must be a whole number or a list of [frame, depth] keyframes");
    }
    for (const json &k : node) {
        if (!k.is_array() || k.size() != 2) {
            fail(field, "must be a whole number or a list of [frame, depth] keyframes");
        }
        t.depth.push_back({frame_of(k[0], field), to_int(k[1], field)});
    }
}

// One number of a list's entry, named as such: a list's field names
// several numbers, and a count besides.
void check_entry(const std::string &field, int64_t value, int64_t lo, int64_t hi, const char *what) {
    // The value is 64 bits wide so that a caller can pass frame + 1 even for the largest int32_t.
    if (value < lo || value > hi) {
        fail(field, std::string(what) + " must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
    }
}

// Frames that must increase strictly, as in a list of keyframes.
template <typename Key> void check_increasing(const std::vector<Key> &keys, const std::string &field) {
    // Starts at the second entry, so lists of none or one pass. Equal frames fail too: 0, 5, 5
    // stops at the last.
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].frame <= keys[i - 1].frame) {
            fail(field, "frames must increase from one entry to the next (a pause is two places at one spot)");
        }
    }
}

} // namespace

void read(const json &node, const std::string &at, Object &o) {
    // Fields absent from the node keep whatever o.timeline holds, so the caller's defaults stand.
    Timeline &t = o.timeline;
    if (node.contains("appear")) {
        t.appear = frame_of(node["appear"], at + "appear");
    }
    if (node.contains("disappear")) {
        // Not read with frame_of(), because this number may be one past the last frame. The least
        // is 2, since it must come after "appear", which is at least 1.
        const int32_t d = to_int(node["disappear"], at + "disappear");
        check_range(at + "disappear", d, 2, int64_t{max_frames} + 1);
        t.disappear = d - 1;
    }
    if (node.contains("border")) {
        const json &b = node["border"];
        // A border that is not a string matches no name and ends in the same message as an unknown
        // one.
        const auto *named = std::find_if(std::begin(border_names), std::end(border_names),
                                         [&](const char *name) { return b.is_string() && b == name; });
        if (named == std::end(border_names)) {
            fail(at + "border", "must be \"bounce\", \"exit\" or \"wrap\"");
        }
        // The position in border_names is the enumerator's value: "exit" is at 1, so it becomes
        // Border 1. write() goes the other way with the same table, so a new border needs the same
        // place in both.
        t.border = static_cast<Border>(named - std::begin(border_names));
    }
    if (node.contains("path")) {
        // The path is the whole motion: nothing else may move the object.
        for (const char *other : {"position", "speed", "border", "accel", "random_walk"}) {
            // Presence alone is refused, even of a default such as "bounce". check() cannot tell
            // that case, as it sees only the stored value.
            if (node.contains(other)) {
                fail(at + other, "does not apply to an object with a path (its waypoints place it)");
            }
        }
        read_path(node["path"], at + "path", t);
        // front() exists because read_path() refuses an empty list.
        o.x = t.path.front().x;
        o.y = t.path.front().y;
    }
    if (node.contains("accel")) {
        read_accel(node["accel"], at + "accel", t);
    }
    if (node.contains("random_walk")) {
        read_walk(node["random_walk"], at + "random_walk", t);
    }
    if (node.contains("depth")) {
        read_depth(node["depth"], at + "depth", t);
    }
}

// Works on the struct alone, so it holds for values set without read() as well. Frames are widened
// to 64 bits before 1 is added, so that a huge value fails the test instead of overflowing.
void check(const Object &o, const std::string &at) {
    const Timeline &t = o.timeline;
    check_range(at + "appear", int64_t{t.appear} + 1, 1, max_frames);
    // INT32_MAX means that no "disappear" is set. Otherwise it must exceed appear: with appear 4
    // inside (5 in the file), the least the file may say is 4 + 2 = 6.
    if (t.disappear != INT32_MAX) {
        check_range(at + "disappear", int64_t{t.disappear} + 1, int64_t{t.appear} + 2, int64_t{max_frames} + 1);
    }
    if (!t.path.empty()) {
        if (t.border != Border::bounce || t.accel_every != 0 || t.walk_every != 0) {
            fail(at + "path", "an object with a path has no border, accel or random_walk");
        }
        fields::check_count(at + "path", t.path.size(), 1, fields::max_list_entries, "waypoints");
        constexpr int32_t reach = 16383;
        for (const Waypoint &w : t.path) {
            check_entry(at + "path", w.x, -reach, reach, "a waypoint's x");
            check_entry(at + "path", w.y, -reach, reach, "a waypoint's y");
            check_entry(at + "path", int64_t{w.frame} + 1, 1, max_frames, "a waypoint's frame");
        }
        check_increasing(t.path, at + "path");
    }
    // Zero switches the whole group off, and the values of "by" are then not looked at. A negative
    // interval is not zero, so it gets in here and fails the range.
    if (t.accel_every != 0) {
        check_range(at + "accel.every", t.accel_every, 1, max_frames);
        check_range(at + "accel.by", t.accel_x, -max_speed, max_speed);
        check_range(at + "accel.by", t.accel_y, -max_speed, max_speed);
    }
    if (t.walk_every != 0) {
        check_range(at + "random_walk.every", t.walk_every, 1, max_frames);
        check_range(at + "random_walk.jitter", t.walk_jitter, 0, max_speed);
        check_range(at + "random_walk.max_speed", t.walk_max, 0, max_speed);
    }
    // The least count is 0, unlike that of the path, since an object need not have depth
    // keyframes.
    fields::check_count(at + "depth", t.depth.size(), 0, fields::max_list_entries, "keyframes");
    for (const DepthKey &k : t.depth) {
        check_entry(at + "depth", int64_t{k.frame} + 1, 1, max_frames, "a keyframe's frame");
        check_entry(at + "depth", k.depth, -max_depth, max_depth, "a depth");
    }
    check_increasing(t.depth, at + "depth");
}

// Adds to a node the caller may have filled already, and takes out what a path rules out.
void write(const Object &o, ordered_json &node) {
    const Timeline &t = o.timeline;
    if (t.appear != 0) {
        node["appear"] = t.appear + 1;
    }
    if (t.disappear != INT32_MAX) {
        node["disappear"] = t.disappear + 1;
    }
    if (t.border != Border::bounce) {
        node["border"] = border_names[static_cast<size_t>(t.border)];
    }
    if (!t.path.empty()) {
        // read() refuses "position" and "speed" beside a path, so leaving them would make a file
        // that cannot be read back.
        node.erase("position");
        node.erase("speed");
        ordered_json path = ordered_json::array();
        for (const Waypoint &w : t.path) {
            path.push_back({w.x, w.y, w.frame + 1});
        }
        node["path"] = path;
    }
    if (t.accel_every != 0) {
        // The outer list turns into an object because each inner pair starts with a string;
        // {accel_x, accel_y} starts with a number and so becomes an array.
        node["accel"] = {{"by", {t.accel_x, t.accel_y}}, {"every", t.accel_every}};
    }
    if (t.walk_every != 0) {
        // The seed is written even when the file had none, so the walk's seed is on record.
        node["random_walk"] = {
            {"every", t.walk_every}, {"jitter", t.walk_jitter}, {"max_speed", t.walk_max}, {"seed", t.walk_seed}};
    }
    if (!t.depth.empty()) {
        ordered_json keys = ordered_json::array();
        for (const DepthKey &k : t.depth) {
            keys.push_back({k.frame + 1, k.depth});
        }
        node["depth"] = keys;
    }
}

} // namespace syr::timeline_fields
