// Reading a scenario from a JSON file. Every field is checked for its type
// and name; an unknown field is an error (it is most likely a typo).
//
// {
//   "size": [640, 480], "frames": 100, "fps": 25, "format": "yc",
//   "background": {"color": [0.35, 0.5, 0.5], "noise": 0.03, "tile": 40, "contrast": 0.12},
//   "objects": [
//     {"shape": "rect", "position": [60, 300], "size": [120, 70], "color": [0.8, 0.3, 0.6],
//      "noise": 0.04, "edge_smooth": 0.3, "speed": [3, -1], "scale_rate": 0.0, "scale_period": 0,
//      "appear": 1, "disappear": 80, "border": "bounce", "accel": {"by": [1, 0], "every": 10},
//      "random_walk": {"every": 5, "jitter": 1, "max_speed": 6, "seed": 0}, "depth": [[1, 0], [40, 2]],
//      "keyframes": [{"frame": 50, "color": [0.3, 0.5, 0.5]}, {"frame": 80, "noise": 0.1, "edge_smooth": 1}]},
//     {"shape": "rect", "path": [[0, 0, 1], [90, 40, 30], [90, 40, 45]], "size": [20, 20]},
//     {"shape": "circle", "position": [420, 50], "radius": 40},
//     {"shape": "polygon", "position": [200, 330], "vertices": [[0, 0], [40, 10], [10, 40]]}
//   ],
//   "detections": {"miss_rate": 0.05, "occluded_miss": 0.95, "jitter": 2, "false_positives": 0.5,
//                  "score": [0.5, 0.95], "score_noise": 0.05, "false_score": [0.1, 0.6],
//                  "burst_start": 0.02, "burst_length": 8, "duplicates": 0.05, "jitter_scale": 0.03,
//                  "jitter_correlation": 0.8, "score_model": "calibrated"},
//   "camera": {"path": [[0, 0, 1], [80, 20, 60], [80, 20, 70]], "shake": [2, 1], "shake_seed": 7,
//              "gain": [[1, 1.0], [100, 0.6]]}
// }
//
// Messages name the file and the field, never the parser's own words; keys
// and texts from the file are shown escaped, so a message stays one line.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <set>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

#include "generator/scene/scenario_json.h"

#include "generator/scene/scenario_file.h"
#include "generator/scene/shapes.h"
#include "scene/fields.h"
#include "scene/motion_fields.h"
#include "scene/parse_checked.h"
#include "scene/shape_table.h"
#include "scene/timeline_fields.h"

namespace syr {
namespace {

using namespace fields;

// The fields of each level of a scenario file; a shape's own, the motion's
// and the timeline's are in their tables.
constexpr const char *top_fields[] = {"size",       "frames",  "fps",        "format",
                                      "background", "objects", "detections", "camera"};
// A dataset's scenario: its scenes' objects are drawn, not listed.
constexpr const char *dataset_top_fields[] = {"size", "frames", "fps", "format", "detections", "dataset"};
constexpr const char *background_fields[] = {"color", "noise", "tile", "contrast"};
// read_object() matches these together with the names from the timeline, motion and shape tables,
// so this list alone does not say what an object may hold. A field common to all objects belongs
// here and also needs its own read in read_object(), or it would be accepted and have no effect.
constexpr const char *object_fields[] = {"shape",      "color",        "noise",    "edge_smooth",
                                         "scale_rate", "scale_period", "keyframes"};
constexpr const char *keyframe_fields[] = {"frame", "color", "noise", "edge_smooth"};
// Each name here is read by name again in read_detections(). A new option has to be added in both
// places: missing here it is refused as unknown, missing there it is accepted and the default
// silently stays.
constexpr const char *detection_fields[] = {"miss_rate",
                                            "occluded_miss",
                                            "jitter",
                                            "false_positives",
                                            "score",
                                            "score_noise",
                                            "false_score",
                                            "burst_start",
                                            "burst_length",
                                            "burst_miss",
                                            "false_positive_count",
                                            "fp_near",
                                            "fp_lookalike",
                                            "fp_edge",
                                            "duplicates",
                                            "duplicate_iou",
                                            "jitter_scale",
                                            "jitter_correlation",
                                            "score_model",
                                            "calibration"};
constexpr const char *camera_fields[] = {"path", "shake", "shake_seed", "gain"};
// The names of "format", in the order of the Format enumerators.
constexpr const char *format_names[] = {"yc", "luma"};

// [{"frame": 50, "color": [y, cb, cr], "noise": n, "edge_smooth": e}, ...],
// each keyframe naming its frame and at least one of the three.
std::vector<AppearanceKey> read_keyframes(const json &node, const std::string &field) {
    // Anything but a list is refused first, because the loop indexes the node by position. An
    // empty list passes and gives no keyframes.
    if (!node.is_array()) {
        fail(field, "must be a list of keyframes {\"frame\": N, \"color\"/\"noise\"/\"edge_smooth\": ...}");
    }
    std::vector<AppearanceKey> keys;
    for (size_t k = 0; k < node.size(); ++k) {
        const json &item = node[k];
        const std::string at = field + "[" + std::to_string(k) + "].";
        if (!item.is_object()) {
            // at ends in a dot, ready for a field name. The dot is cut off when the message is
            // about the entry itself, so "objects[0].keyframes[1]." is shown as
            // "objects[0].keyframes[1]".
            fail(at.substr(0, at.size() - 1), "must be an object");
        }
        only_fields(item, at, keyframe_fields);
        fields::require(item, at, {"frame"});
        // The value and its has_ flag are set together, so a property left out can be told from
        // one set to its default. {"frame": 80, "noise": 0.1} leaves has_color and has_edge_smooth
        // false, and those two values in the key then mean nothing.
        AppearanceKey key;
        key.frame = frame_of(item["frame"], at + "frame");
        if (item.contains("color")) {
            to_color(item["color"], at + "color", key.color);
            key.has_color = true;
        }
        if (item.contains("noise")) {
            key.noise = to_float(item["noise"], at + "noise");
            key.has_noise = true;
        }
        if (item.contains("edge_smooth")) {
            key.edge_smooth = to_float(item["edge_smooth"], at + "edge_smooth");
            key.has_edge_smooth = true;
        }
        // A keyframe with nothing but its frame would change nothing, so it is taken for a mistake
        // in the file.
        if (!key.has_color && !key.has_noise && !key.has_edge_smooth) {
            fail(at.substr(0, at.size() - 1), "names none of color, noise, edge_smooth");
        }
        // Keyframes are kept in file order. Their frames are neither sorted nor compared with one
        // another here.
        keys.push_back(key);
    }
    return keys;
}

// A list of fixed-length lists of numbers: [[a, b, frame], ...].
const json &rows_of(const json &node, const std::string &field, size_t width, const char *form) {
    if (!node.is_array()) {
        fail(field, std::string("must be a list of ") + form);
    }
    // Every row is checked before the first is handed out, so callers may index a row up to width
    // - 1 without looking again. That matters because operator[] on a const JSON array does no
    // bounds check. An empty list passes.
    for (const json &row : node) {
        if (!row.is_array() || row.size() != width) {
            fail(field, std::string("must be a list of ") + form);
        }
    }
    return node;
}

// Starts from a default Camera and overwrites just what the file names, so an empty object gives
// the defaults. Unknown names are looked for before any value is read, so a typo is reported ahead
// of a badly typed value.
Camera read_camera(const json &node) {
    if (!node.is_object()) {
        fail("camera", "must be an object");
    }
    only_fields(node, "camera.", camera_fields);
    Camera c;
    if (node.contains("path")) {
        for (const json &w : rows_of(node["path"], "camera.path", 3, "[dx, dy, frame] waypoints")) {
            c.path.push_back({to_int(w[0], "camera.path"), to_int(w[1], "camera.path"), frame_of(w[2], "camera.path")});
        }
    }
    if (node.contains("shake")) {
        to_pair(node["shake"], "camera.shake", c.shake_x, c.shake_y);
    }
    if (node.contains("shake_seed")) {
        const json &seed = node["shake_seed"];
        // The parser stores whole numbers without a minus sign as unsigned and negative ones as
        // signed, and is_number_integer() holds for both. Each kind is therefore compared in its
        // own type: -1 fails the signed test and 4294967296 the unsigned one, while 7 passes both.
        // 7.0 is a floating-point number and is refused at once.
        if (!seed.is_number_integer() || (!seed.is_number_unsigned() && seed.get<int64_t>() < 0) ||
            (seed.is_number_unsigned() && seed.get<uint64_t>() > UINT32_MAX)) {
            fail("camera.shake_seed", "must be a whole number in 0..4294967295");
        }
        // The checks above leave a value in 0..UINT32_MAX, so neither the read as uint64_t nor the
        // narrowing can change it.
        c.shake_seed = static_cast<uint32_t>(seed.get<uint64_t>());
    }
    if (node.contains("gain")) {
        for (const json &k : rows_of(node["gain"], "camera.gain", 2, "[frame, gain] keyframes")) {
            c.gain.push_back({frame_of(k[0], "camera.gain"), to_float(k[1], "camera.gain")});
        }
    }
    return c;
}

// Refuses unknown names first, then picks the shape, lets the shape's record read its fields,
// refuses those of other shapes, and goes on to the timeline, the motion and the common fields.
// The order decides which message a file with several mistakes gets. Optional fields that are
// absent keep the defaults of Object.
Object read_object(const json &node, const std::string &at) {
    if (!node.is_object()) {
        fail(at.substr(0, at.size() - 1), "must be an object");
    }
    // The fields of every object, and of every shape (each shape refuses
    // the others' below).
    for (const auto &item : node.items()) {
        bool known = false;
        for (const char *common : object_fields) {
            known = known || item.key() == common;
        }
        for (const char *field : timeline_fields::names) {
            known = known || item.key() == field;
        }
        // This accepts a field of any kind of motion, as the loop below does for any shape.
        // Whether it fits this object is decided later, when the shape and the motion are known,
        // so that "radius" on a rect is said not to apply instead of being called unknown.
        known = known || motion_fields::known(item.key());
        for (const ShapeRecord &r : shape_table()) {
            known = known || r.has_field(item.key());
        }
        if (!known) {
            fail(at + escaped(item.key()), "unknown field");
        }
    }
    Object o;
    // A shape that is not a string gets the same message as one that is absent, and the
    // get<std::string>() below then cannot throw a type error.
    if (!node.contains("shape") || !node["shape"].is_string()) {
        fail(at + "shape", "missing; one of " + shape_names());
    }
    const auto name = node["shape"].get<std::string>();
    const std::optional<Shape> shape = shape_named(name);
    if (!shape) {
        fail(at + "shape", "'" + escaped(name) + "' is not one of " + shape_names());
    }
    o.shape = *shape;
    const ShapeRecord &record = shape_record(o.shape);
    // The name needs no escaping from here on, since it has matched one in the table. The text
    // completes messages such as "missing for a rect".
    const std::string a_shape = std::string(record.article) + " " + name;
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the std::function that motion_fields::read() takes would hand out a reference to a dead
    // temporary. The contains() test comes first because operator[] on a const object must not be
    // given an absent key.
    const auto need = [&](const char *field) -> const json & {
        if (!node.contains(field)) {
            fail(at + field, "missing for " + a_shape);
        }
        return node[field];
    };
    // The shape's own fields are read before foreign ones are looked for, so a problem that the
    // record reports comes ahead of "does not apply".
    record.read(need, at, o);
    // The fields of every other shape, in the order of the table.
    for (const ShapeRecord &other : shape_table()) {
        for (const std::string_view field : other.fields) {
            // Shapes may share a field name, so one that the chosen shape also takes is let
            // through. Empty entries are only padding of the fixed-size list.
            if (!field.empty() && !record.has_field(field) && node.contains(field)) {
                fail(at + std::string(field), "does not apply to " + a_shape);
            }
        }
    }
    timeline_fields::read(node, at, o.timeline);
    // Runs with the same need(), so a field that the motion lacks is reported in the same words as
    // one that the shape lacks.
    motion_fields::read(need, node, at, o);
    if (node.contains("color")) {
        to_color(node["color"], at + "color", o.color);
    }
    if (node.contains("noise")) {
        o.noise = to_float(node["noise"], at + "noise");
    }
    if (node.contains("edge_smooth")) {
        o.edge_smooth = to_float(node["edge_smooth"], at + "edge_smooth");
    }
    if (node.contains("scale_rate")) {
        o.scale_rate = to_float(node["scale_rate"], at + "scale_rate");
    }
    if (node.contains("scale_period")) {
        o.scale_period = to_int(node["scale_period"], at + "scale_period");
    }
    if (node.contains("keyframes")) {
        o.keyframes = read_keyframes(node["keyframes"], at + "keyframes");
    }
    return o;
}

// One of a field's names, kept as its value.
template <typename Value>
Value named(const json &node, const std::string &field, std::initializer_list<std::pair<const char *, Value>> names) {
    // The list of choices is built while comparing, so it is complete just when no name matched.
    // For false_positive_count it ends as "fixed" or "poisson", each in quotes. A node that is not
    // a string matches nothing and gets the same message.
    std::string all;
    for (const auto &[name, value] : names) {
        if (node.is_string() && node.get<std::string>() == name) {
            return value;
        }
        all += std::string(all.empty() ? "" : " or ") + "\"" + name + "\"";
    }
    fail(field, "must be " + all);
}

DetectionOptions read_detections(const json &node) {
    if (!node.is_object()) {
        fail("detections", "must be an object");
    }
    only_fields(node, "detections.", detection_fields);
    DetectionOptions d;
    // One name serves as the key to look up and as the end of the field name in messages. An
    // absent field leaves the value untouched, which keeps the default from DetectionOptions.
    const auto number = [&](const char *name, double &value) {
        if (node.contains(name)) {
            value = to_double(node[name], std::string("detections.") + name);
        }
    };
    number("miss_rate", d.miss_rate);
    number("occluded_miss", d.occluded_miss);
    number("false_positives", d.false_positives);
    number("score_noise", d.score_noise);
    number("burst_start", d.burst_start);
    number("burst_length", d.burst_length);
    number("burst_miss", d.burst_miss);
    number("fp_near", d.fp_near);
    number("fp_lookalike", d.fp_lookalike);
    number("fp_edge", d.fp_edge);
    number("duplicates", d.duplicates);
    number("duplicate_iou", d.duplicate_iou);
    number("jitter_scale", d.jitter_scale);
    number("jitter_correlation", d.jitter_correlation);
    if (node.contains("jitter")) {
        d.jitter = to_int(node["jitter"], "detections.jitter");
    }
    if (node.contains("score")) {
        to_range(node["score"], "detections.score", d.score_low, d.score_high);
    }
    if (node.contains("false_score")) {
        to_range(node["false_score"], "detections.false_score", d.false_score_low, d.false_score_high);
    }
    if (node.contains("false_positive_count")) {
        d.false_positive_count =
            named(node["false_positive_count"], "detections.false_positive_count",
                  {std::pair{"fixed", FalsePositiveCount::fixed}, std::pair{"poisson", FalsePositiveCount::poisson}});
    }
    if (node.contains("score_model")) {
        d.score_model =
            named(node["score_model"], "detections.score_model",
                  {std::pair{"visibility", ScoreModel::visibility}, std::pair{"calibrated", ScoreModel::calibrated}});
    }
    if (node.contains("calibration")) {
        to_pair(node["calibration"], "detections.calibration", d.calibration_a, d.calibration_b);
    }
    return d;
}

// Where a parse stopped, as a line and a column (1-based, in bytes).
std::string position_of(const std::string &text, size_t byte) {
    size_t line = 1;
    size_t column = 1;
    for (size_t i = 0; i + 1 < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

std::vector<std::string> scenario_names() {
    // The set drops names that stand in several tables, such as "color" and "noise", and makes the
    // result sorted.
    std::set<std::string> names;
    using List = std::span<const char *const>;
    // A new table of names must be added to this list by hand, while shapes and motions are picked
    // up from their tables below.
    for (const List list : {List(top_fields), List(dataset_top_fields), List(background_fields), List(object_fields),
                            List(keyframe_fields), List(detection_fields), List(camera_fields), List(format_names),
                            List(timeline_fields::names), List(motion_fields::accel_names),
                            List(motion_fields::walk_names), List(motion_fields::border_names)}) {
        names.insert(list.begin(), list.end());
    }
    const auto add = [&](std::string_view name) {
        if (!name.empty()) {
            names.emplace(name);
        }
    };
    for (const ShapeRecord &r : shape_table()) {
        add(r.name);
        std::for_each(r.fields.begin(), r.fields.end(), add);
    }
    for (const MotionRecord &r : motion_table()) {
        add(r.key);
        std::for_each(r.fields.begin(), r.fields.end(), add);
    }
    return {names.begin(), names.end()};
}

Scenario load_scenario(const std::string &path, std::string *dataset) {
    // Errors from reading the file already carry its name and are thrown before parse_scenario()
    // is entered, so they are not prefixed twice.
    return parse_scenario(read_scenario_file(path), path, dataset);
}

Scenario parse_scenario(const std::string &text, const std::string &path, std::string *dataset) {
    // Repeated here because a text can also be handed in directly, without passing the limit in
    // read_scenario_file().
    if (text.size() > max_scenario_bytes) {
        throw InputError("scenario '" + path + "': larger than the " + std::to_string(max_scenario_bytes >> 20) +
                         " MiB a scenario may have");
    }
    // The parser takes a NUL byte for the end of the text and would drop
    // whatever follows it unseen; JSON text has none.
    if (const size_t nul = text.find('\0'); nul != std::string::npos) {
        // find() counts from 0 and position_of() from 1, hence the + 1.
        throw InputError("scenario '" + path + "': not JSON (a NUL byte at " + position_of(text, nul + 1) + ")");
    }
    json root;
    try {
        root = parse_checked(text);
    } catch (const InputError &e) {
        throw InputError("scenario '" + path + "': " + e.what());
    } catch (const json::parse_error &e) {
        // parse_error derives from json::exception, so it has to be caught before it. It alone
        // carries the byte where the parse stopped.
        throw InputError("scenario '" + path + "': not JSON (" + position_of(text, e.byte) + ")");
    } catch (const json::exception &) {
        // A number beyond what a double holds, and the like.
        throw InputError("scenario '" + path + "': not JSON that can be read (a number out of range?)");
    }
    if (!root.is_object()) {
        throw InputError("scenario '" + path + "': the top level must be a JSON object");
    }
    Scenario s;
    try {
        // A non-null dataset selects the other list of top-level fields and receives the "dataset"
        // field as JSON text. It is written before the remaining fields are read, so it may
        // already be set when a later field throws.
        if (dataset != nullptr) {
            // The ranges of a dataset's scenes; their objects are drawn, not listed.
            only_fields(root, "", dataset_top_fields);
            *dataset = root.contains("dataset") ? root["dataset"].dump() : "";
            // Put in so that the check for "objects" further down holds and the loop finds nothing
            // to read. It must come after only_fields(), whose list for a dataset does not have
            // "objects".
            root["objects"] = json::array();
        } else {
            only_fields(root, "", top_fields);
        }
        // root is not const, so root["size"] on an absent key would insert a null and then fail as
        // a wrong type. Asking contains() first keeps the default of Scenario instead.
        if (root.contains("size")) {
            to_pair(root["size"], "size", s.width, s.height);
        }
        if (root.contains("frames")) {
            s.frames = to_int(root["frames"], "frames");
        }
        if (root.contains("fps")) {
            s.fps = to_int(root["fps"], "fps");
        }
        if (root.contains("detections")) {
            s.detections = read_detections(root["detections"]);
        }
        if (root.contains("camera")) {
            s.camera = read_camera(root["camera"]);
        }
        if (root.contains("format")) {
            const json &f = root["format"];
            const auto *named_format = std::find_if(std::begin(format_names), std::end(format_names),
                                                    [&](const char *name) { return f.is_string() && f == name; });
            if (named_format == std::end(format_names)) {
                fail("format", "must be \"yc\" or \"luma\"");
            }
            // The position in format_names is the enumerator's value: "luma" is at 1 and becomes
            // Format 1. Reordering either side alone would swap the formats without an error.
            s.format = static_cast<Format>(named_format - std::begin(format_names));
        }
        if (root.contains("background")) {
            const json &b = root["background"];
            if (!b.is_object()) {
                fail("background", "must be an object");
            }
            only_fields(b, "background.", background_fields);
            if (b.contains("color")) {
                to_color(b["color"], "background.color", s.background.color);
            }
            if (b.contains("noise")) {
                s.background.noise = to_float(b["noise"], "background.noise");
            }
            if (b.contains("tile")) {
                s.background.tile = to_int(b["tile"], "background.tile");
            }
            if (b.contains("contrast")) {
                s.background.contrast = to_float(b["contrast"], "background.contrast");
            }
        }
        if (!root.contains("objects") || !root["objects"].is_array()) {
            fail("objects", "missing; a list of objects");
        }
        const json &objects = root["objects"];
        for (size_t k = 0; k < objects.size(); ++k) {
            // Indices in messages count from 0, so the third object is "objects[2].". The first
            // bad object ends the reading, and nothing read so far is returned.
            s.objects.push_back(read_object(objects[k], "objects[" + std::to_string(k) + "]."));
        }
    } catch (const InputError &e) {
        // Adds the file's name to messages that name just a field. Other exceptions pass through
        // without it, so readers should check a node's type before get<>() and report through
        // fail().
        throw InputError("scenario '" + path + "': " + e.what());
    }
    // Nothing here has called validate_scenario(), so rules that tie fields together, such as an
    // object's reach over all frames, are still to be checked.
    return s;
}

} // namespace syr
