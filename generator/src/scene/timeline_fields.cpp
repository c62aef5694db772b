/*
 * Carries an object's lifetime and depth keyframes between JSON and a Timeline. read() shifts the
 * file's frames to the inner count and leaves absent fields as they were, check() then tests the
 * ranges, and the writers shift the frames back. INT32_MAX in disappear stands for an object that
 * stays to the end.
 */
#include "scene/timeline_fields.h"

#include "scene/fields.h"

namespace syr::timeline_fields {
namespace {

using fields::check_range;
using fields::fail;
using fields::frame_of;
using fields::to_int;
using nlohmann::json;
using nlohmann::ordered_json;

// Depths in a file; their order is all that counts.
constexpr int32_t max_depth = 1000000;

void read_depth(const json &node, const std::string &field, Timeline &t) {
    if (node.is_number()) {
        // A bare 5 becomes one key at frame 0 and is written back as [[1, 5]].
        t.depth.push_back({0, to_int(node, field)});
        return;
    }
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

} // namespace

void read(const json &node, const std::string &at, Timeline &t) {
    if (node.contains("appear")) {
        t.appear = frame_of(node["appear"], at + "appear");
    }
    if (node.contains("disappear")) {
        const int32_t d = to_int(node["disappear"], at + "disappear");
        // Checked before the subtraction, which would overflow on the smallest int.
        check_range(at + "disappear", d, 2, int64_t{max_frames} + 1);
        t.disappear = d - 1;
    }
    if (node.contains("depth")) {
        read_depth(node["depth"], at + "depth", t);
    }
}

void check(const Timeline &t, const std::string &at) {
    // One is added so that the check works in the file's numbers, in 64 bits so that the sum
    // cannot overflow.
    check_range(at + "appear", int64_t{t.appear} + 1, 1, max_frames);
    if (t.disappear != INT32_MAX) {
        // At least one frame of life: an inner appear of 4 is 5 in the file, so the lowest
        // disappear is 6.
        check_range(at + "disappear", int64_t{t.disappear} + 1, int64_t{t.appear} + 2, int64_t{max_frames} + 1);
    }
    fields::check_count(at + "depth", t.depth.size(), 0, fields::max_list_entries, "keyframes");
    for (const DepthKey &k : t.depth) {
        fields::check_entry(at + "depth", int64_t{k.frame} + 1, 1, max_frames, "a keyframe's frame");
        fields::check_entry(at + "depth", k.depth, -max_depth, max_depth, "a depth");
    }
    fields::check_increasing(t.depth, at + "depth");
}

void write_life(const Timeline &t, ordered_json &node) {
    if (t.appear != 0) {
        node["appear"] = t.appear + 1;
    }
    if (t.disappear != INT32_MAX) {
        node["disappear"] = t.disappear + 1;
    }
}

void write_depth(const Timeline &t, ordered_json &node) {
    if (!t.depth.empty()) {
        ordered_json keys = ordered_json::array();
        for (const DepthKey &k : t.depth) {
            keys.push_back({k.frame + 1, k.depth});
        }
        node["depth"] = keys;
    }
}

} // namespace syr::timeline_fields
