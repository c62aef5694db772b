/*
 * Turns a dataset's ranges, sequences and scenarios into JSON text, and takes ranges and stats
 * back out of text. One table, range_fields, drives both directions for the ranges: read_ranges
 * fills the members it names, and dataset_json writes them in its order. Scenarios pass through
 * scenario_object, whether they stand alone (scenario_json) or inside a sequence's line.
 * dataset_json builds its text line by line, and without_stats and recorded_stats work on those
 * lines as plain strings instead of parsing them. The line starts, the spacing and the place of
 * the stats member must therefore change in all three functions together.
 */
#include "generator/datasets/dataset_json.h"

#include "scene/motion_fields.h"
#include "scene/shape_table.h"
#include "scene/timeline_fields.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <nlohmann/json.hpp>
#include <variant>

namespace syr {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// An empty field stands for the dataset as a whole: fail("", "x") throws "dataset: x", and
// fail("speed", "x") throws "dataset.speed: x".
[[noreturn]] void fail(const std::string &field, const std::string &problem) {
    throw InputError((field.empty() ? std::string("dataset") : "dataset." + field) + ": " + problem);
}

// Whole numbers are accepted as well as reals. The order of the two ends is not checked here, and
// lo and hi stay untouched when the node is refused.
void pair_of(const json &node, const std::string &field, double &lo, double &hi) {
    if (!node.is_array() || node.size() != 2 || !node[0].is_number() || !node[1].is_number()) {
        fail(field, "must be [min, max]");
    }
    lo = node[0].get<double>();
    hi = node[1].get<double>();
}

// An absent field leaves the range as the caller set it, so defaults have to be in place before
// the call. Both ends are checked before either is stored, so a refused pair changes nothing.
void read(const json &section, const char *field, IntRange &range) {
    if (!section.contains(field)) {
        return;
    }
    const json &node = section[field];
    if (!node.is_array() || node.size() != 2 || !node[0].is_number_integer() || !node[1].is_number_integer()) {
        fail(field, "must be [min, max] of whole numbers");
    }
    // The parser holds non-negative whole numbers as unsigned and negative ones as signed, so each
    // kind is compared in its own type; reading a huge unsigned value as int64_t could wrap to a
    // negative one and pass. For example, 3000000000 is unsigned and above INT32_MAX, so it fails
    // here instead of being cut down by the int32_t reads below.
    for (const json &v : node) {
        // Beyond every limit either way; validate_ranges names the limits.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > INT32_MAX
                                   : v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX) {
            fail(field, "is out of range");
        }
    }
    range.lo = node[0].get<int32_t>();
    range.hi = node[1].get<int32_t>();
}

void read(const json &section, const char *field, RealRange &range) {
    if (section.contains(field)) {
        pair_of(section[field], field, range.lo, range.hi);
    }
}

// A float as the shortest decimal that reads back (as a double rounded once
// to single precision) to the same float.
json number(float f) {
    // One byte is kept back from to_chars, which writes no terminator, because strtod needs one.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, f);
    if (ec == std::errc()) {
        *end = '\0';
        // Widening the float directly would print its binary error: 0.1f would come out as
        // 0.10000000149011612. Going through the shortest text "0.1" gives the double 0.1, which
        // prints as 0.1.
        const double d = std::strtod(text, nullptr);
        // The shortest text is chosen for reading straight into a float. Rounding to double first
        // and then to float could land on a neighbour, so the short form is used only if it
        // survives that path; otherwise the exact widened value is returned.
        if (static_cast<float>(d) == f) {
            return d;
        }
    }
    return static_cast<double>(f);
}

ordered_json color(const float (&c)[3]) {
    return ordered_json::array({number(c[0]), number(c[1]), number(c[2])});
}

ordered_json range(IntRange r) {
    return ordered_json::array({r.lo, r.hi});
}

// The ends are already doubles, so they are written as they are, without number().
ordered_json range(RealRange r) {
    return ordered_json::array({r.lo, r.hi});
}

// ordered_json keeps members in the order they are first assigned, so the order of the statements
// below is the order of the fields in the text. Moving one changes the text of every scenario that
// has the field.
ordered_json scenario_object(const Scenario &s) {
    ordered_json j;
    // A braced list of numbers becomes a JSON array, while a list of pairs that each start with a
    // string, as for the background below, becomes an object.
    j["size"] = {s.width, s.height};
    j["frames"] = s.frames;
    j["fps"] = s.fps;
    j["format"] = s.format == Format::luma ? "luma" : "yc";
    j["background"] = {{"color", color(s.background.color)},
                       {"noise", number(s.background.noise)},
                       {"tile", s.background.tile},
                       {"contrast", number(s.background.contrast)}};
    ordered_json objects = ordered_json::array();
    for (const Object &o : s.objects) {
        ordered_json k;
        const ShapeRecord &record = shape_record(o.shape);
        k["shape"] = record.name;
        record.write(o, k);
        // The motion's fields in their places: its start and its speed
        // among the looks, the rest after the object's life.
        ordered_json motion;
        // The motion is first written into an object of its own, because its fields do not stay
        // together in the output: take() moves single ones to their places, and the loop further
        // down appends what is left, in the order the record wrote it.
        motion_record(o.motion).write(o, motion);
        const auto take = [&](const char *field) {
            // Not every motion needs to have the field; one that is missing is skipped, so no null
            // is written.
            if (motion.contains(field)) {
                k[field] = motion[field];
                motion.erase(field);
            }
        };
        take("position");
        k["color"] = color(o.color);
        k["noise"] = number(o.noise);
        k["edge_smooth"] = number(o.edge_smooth);
        take("speed");
        k["scale_rate"] = number(o.scale_rate);
        k["scale_period"] = o.scale_period;
        timeline_fields::write_life(o.timeline, k);
        for (const auto &field : motion.items()) {
            k[field.key()] = field.value();
        }
        timeline_fields::write_depth(o.timeline, k);
        // Optional fields are written only where they are used, so that a
        // scenario without them keeps its text. Frames as the file counts them.
        if (!o.keyframes.empty()) {
            ordered_json keys = ordered_json::array();
            for (const AppearanceKey &key : o.keyframes) {
                ordered_json one;
                // Frames are 0-based in memory and 1-based in the text: key.frame 0 is written as
                // 1. The camera's waypoints and gain keys below are shifted in the same way.
                one["frame"] = key.frame + 1;
                if (key.has_color) {
                    one["color"] = color(key.color);
                }
                if (key.has_noise) {
                    one["noise"] = number(key.noise);
                }
                if (key.has_edge_smooth) {
                    one["edge_smooth"] = number(key.edge_smooth);
                }
                keys.push_back(one);
            }
            k["keyframes"] = keys;
        }
        objects.push_back(k);
    }
    j["objects"] = objects;
    const DetectionOptions &d = s.detections;
    j["detections"] = {{"miss_rate", d.miss_rate},
                       {"occluded_miss", d.occluded_miss},
                       {"jitter", d.jitter},
                       {"false_positives", d.false_positives},
                       {"score", {d.score_low, d.score_high}},
                       {"score_noise", d.score_noise},
                       {"false_score", {d.false_score_low, d.false_score_high}}};
    // The failure models only where they differ from their defaults, so
    // the scenarios of a memoryless detector keep their text.
    const DetectionOptions plain{};
    // This reference is valid only until another member is added to j: ordered_json keeps its
    // members in a vector, which may move them as it grows. All use of dj has to come before
    // j["camera"] is assigned.
    ordered_json &dj = j["detections"];
    // The comparison is exact, and an omitted knob means the default. Changing a default in
    // DetectionOptions therefore changes both which scenarios name the field and what its absence
    // stands for.
    const auto knob = [&](const char *name, double value, double unset) {
        if (value != unset) {
            dj[name] = value;
        }
    };
    knob("burst_start", d.burst_start, plain.burst_start);
    knob("burst_length", d.burst_length, plain.burst_length);
    knob("burst_miss", d.burst_miss, plain.burst_miss);
    if (d.false_positive_count == FalsePositiveCount::poisson) {
        dj["false_positive_count"] = "poisson";
    }
    knob("fp_near", d.fp_near, plain.fp_near);
    knob("fp_lookalike", d.fp_lookalike, plain.fp_lookalike);
    knob("fp_edge", d.fp_edge, plain.fp_edge);
    knob("duplicates", d.duplicates, plain.duplicates);
    knob("duplicate_iou", d.duplicate_iou, plain.duplicate_iou);
    knob("jitter_scale", d.jitter_scale, plain.jitter_scale);
    knob("jitter_correlation", d.jitter_correlation, plain.jitter_correlation);
    if (d.score_model == ScoreModel::calibrated) {
        dj["score_model"] = "calibrated";
    }
    // The two values are written as a pair, so one that differs brings the other along even at its
    // default.
    if (d.calibration_a != plain.calibration_a || d.calibration_b != plain.calibration_b) {
        dj["calibration"] = {d.calibration_a, d.calibration_b};
    }
    if (s.camera) {
        const Camera &c = *s.camera;
        ordered_json path = ordered_json::array();
        for (const CameraWaypoint &w : c.path) {
            // A waypoint puts its frame last, after the offsets, whereas a gain key puts it first.
            path.push_back({w.dx, w.dy, w.frame + 1});
        }
        ordered_json gain = ordered_json::array();
        for (const GainKey &g : c.gain) {
            gain.push_back({g.frame + 1, number(g.gain)});
        }
        j["camera"] = {{"path", path}, {"shake", {c.shake_x, c.shake_y}}, {"shake_seed", c.shake_seed}, {"gain", gain}};
    }
    return j;
}

// When dataset.json states a range: always; with the timeline's, only where
// one of them is not at its default; or only where it is not at its own:
// a dataset that draws none of the later ones names none of them.
enum class Stated { always, timeline, off_default };

// Every range of a dataset, as a scenario file's "ranges" and dataset.json
// name it, in dataset.json's order.
struct RangeField {
    const char *name;
    // A pointer to the member rather than a value, so the same entry serves for reading into one
    // DatasetRanges and writing from another. The variant's type picks the IntRange or RealRange
    // overload of read() and range().
    std::variant<IntRange DatasetRanges::*, RealRange DatasetRanges::*> member;
    Stated stated;
};

// A name listed here is at once accepted by read_ranges and considered by dataset_json; a range
// left out is refused as an unknown field and never written.
const RangeField range_fields[] = {
    {"objects", &DatasetRanges::objects, Stated::always},
    {"object_size", &DatasetRanges::object_size, Stated::always},
    {"speed", &DatasetRanges::speed, Stated::always},
    {"luma", &DatasetRanges::luma, Stated::always},
    {"chroma", &DatasetRanges::chroma, Stated::always},
    {"noise", &DatasetRanges::noise, Stated::always},
    {"edge_smooth", &DatasetRanges::edge_smooth, Stated::always},
    {"growth", &DatasetRanges::growth, Stated::always},
    {"growth_period", &DatasetRanges::growth_period, Stated::always},
    {"background_luma", &DatasetRanges::background_luma, Stated::always},
    {"background_chroma", &DatasetRanges::background_chroma, Stated::always},
    {"background_noise", &DatasetRanges::background_noise, Stated::always},
    {"background_tile", &DatasetRanges::background_tile, Stated::always},
    {"background_contrast", &DatasetRanges::background_contrast, Stated::always},
    {"appear", &DatasetRanges::appear, Stated::timeline},
    {"life", &DatasetRanges::life, Stated::timeline},
    {"exit", &DatasetRanges::exit, Stated::timeline},
    {"wrap", &DatasetRanges::wrap, Stated::timeline},
    {"outside", &DatasetRanges::outside, Stated::timeline},
    {"path", &DatasetRanges::path, Stated::timeline},
    {"pause", &DatasetRanges::pause, Stated::timeline},
    {"accel", &DatasetRanges::accel, Stated::timeline},
    {"accel_every", &DatasetRanges::accel_every, Stated::timeline},
    {"walk_jitter", &DatasetRanges::walk_jitter, Stated::timeline},
    {"walk_every", &DatasetRanges::walk_every, Stated::timeline},
    {"depth", &DatasetRanges::depth, Stated::timeline},
    {"depth_changes", &DatasetRanges::depth_changes, Stated::timeline},
    {"lookalikes", &DatasetRanges::lookalikes, Stated::off_default},
    {"luma_drift", &DatasetRanges::luma_drift, Stated::off_default},
    {"camera_pan", &DatasetRanges::camera_pan, Stated::off_default},
    {"camera_shake", &DatasetRanges::camera_shake, Stated::off_default},
    {"camera_gain", &DatasetRanges::camera_gain, Stated::off_default},
    {"frame_step", &DatasetRanges::frame_step, Stated::off_default},
    {"det_miss_rate", &DatasetRanges::det_miss_rate, Stated::off_default},
    {"det_burst_start", &DatasetRanges::det_burst_start, Stated::off_default},
    {"det_false_positives", &DatasetRanges::det_false_positives, Stated::off_default},
    {"det_duplicates", &DatasetRanges::det_duplicates, Stated::off_default},
    {"det_jitter_scale", &DatasetRanges::det_jitter_scale, Stated::off_default},
};

} // namespace

void read_ranges(const std::string &section_text, DatasetRanges &r) {
    const json section = json::parse(section_text);
    if (!section.is_object()) {
        fail("", "must be an object of [min, max] ranges");
    }
    // Unknown names are looked for before anything is read, so a misspelt field throws with r
    // unchanged. A bad value found in the second loop throws after the ranges earlier in the table
    // have already been stored.
    for (const auto &item : section.items()) {
        const auto *field = std::find_if(std::begin(range_fields), std::end(range_fields),
                                         [&](const RangeField &f) { return item.key() == f.name; });
        if (field == std::end(range_fields)) {
            // The key as JSON text: escaped, and one line.
            fail(json(item.key()).dump(-1, ' ', true, json::error_handler_t::replace), "unknown field");
        }
    }
    for (const RangeField &f : range_fields) {
        std::visit([&](auto member) { read(section, f.name, r.*member); }, f.member);
    }
}

std::string scenario_json(const Scenario &scenario) {
    return scenario_object(scenario).dump() + "\n";
}

SequenceStats dataset_totals(const std::vector<PlannedSequence> &sequences) {
    if (sequences.empty()) {
        SequenceStats none;
        // A new SequenceStats counts itself as one sequence, so the count is cleared for an empty
        // dataset.
        none.sequences = 0;
        return none;
    }
    // The sum starts from the first sequence's stats and not from a new SequenceStats, whose own
    // count of 1 would turn three sequences into four.
    SequenceStats total = sequences.front().stats;
    for (size_t k = 1; k < sequences.size(); ++k) {
        total = total + sequences[k].stats;
    }
    return total;
}

std::string dataset_json(const DatasetSummary &s) {
    const DatasetRanges &r = s.ranges;
    const DatasetRanges d = dataset_defaults(min_side, min_side);
    // One flag for the whole timeline group: a single range off its default makes all of them
    // appear.
    const bool timeline = !timeline_ranges_default(r);
    ordered_json ranges = ordered_json::object();
    for (const RangeField &f : range_fields) {
        std::visit(
            [&](auto member) {
                if (f.stated == Stated::always || (f.stated == Stated::timeline && timeline) ||
                    (f.stated == Stated::off_default && !at_default(r.*member, d.*member))) {
                    ranges[f.name] = range(r.*member);
                }
            },
            f.member);
    }
    // One field a line and one sequence a line: a file to read and to diff.
    std::string out = "{\"generator\": " + ordered_json(s.generator).dump() + ",\n";
    // Parsing and dumping again brings the arguments onto one line whatever their layout was,
    // which keeps the one-field-a-line form; text that is not JSON throws here.
    out += "\"arguments\": " + ordered_json::parse(s.arguments).dump() + ",\n";
    out += "\"seed_rule\": \"seed of sequence i (0-based) = low 32 bits of splitmix64(seed * 2^32 + i)\",\n";
    out += "\"ranges\": " + ranges.dump() + ",\n";
    // The whole dataset's stats, then each sequence's beside its scenario
    // (which stays a scenario file that --scenario reads).
    if (s.stats) {
        out += "\"stats\": " + stats_json(dataset_totals(*s.sequences), true) + ",\n";
    }
    out += "\"sequences\": [";
    // The separator goes before each sequence, so there is no trailing comma, and every sequence
    // starts at the beginning of a line, where recorded_stats looks for it.
    const char *sep = "\n";
    for (const PlannedSequence &p : *s.sequences) {
        // The name has to stay the first member: recorded_stats knows a sequence's line by its
        // opening {"name":.
        ordered_json one = {{"name", p.name}, {"seed", p.seed}};
        if (!p.twin_of.empty()) {
            one["twin_of"] = p.twin_of;
            one["without"] = p.without;
        }
        one["scenario"] = scenario_object(p.scenario);
        std::string line = one.dump();
        if (s.stats) {
            // The object's closing brace is taken off, the stats text is appended as the last
            // member and the brace is put back. The member is written without a space after its
            // colon, exactly as the two functions below search for it.
            line.pop_back();
            line += ",\"stats\":" + stats_json(p.stats) + "}";
        }
        out += sep + line;
        sep = ",\n";
    }
    return out + "\n]}\n";
}

std::string without_stats(const std::string &text) {
    static const std::string totals = "\"stats\": ";
    static const std::string member = ",\"stats\":{";
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // The end is one past the newline. On a last line without one, find() gives npos, the
        // minimum falls to size - 1 and the end becomes the text's size, so the loop still
        // finishes.
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        std::string line = text.substr(at, end - at);
        at = end;
        // The totals line is dropped together with its newline, so no blank line is left behind.
        if (line.compare(0, totals.size(), totals) == 0) {
            continue;
        }
        // {"name":...,"scenario":{...},"stats":{...}}: names and scenarios
        // are JSON strings and numbers, whose quotes inside are escaped, and
        // the stats hold no object, so the member is the last one and ends
        // at the first '}' after it.
        if (const size_t from = line.rfind(member); from != std::string::npos) {
            const size_t close = line.find('}', from + member.size());
            if (close != std::string::npos) {
                // Erases from the comma through the stats' own brace and keeps the sequence's:
                // {"name":"a","stats":{"frames":3}}, becomes {"name":"a"},.
                line.erase(from, close + 1 - from);
            }
        }
        out += line;
    }
    return out;
}

// Gives one entry for each sequence line, in file order, so that entry k belongs to sequence k; a
// line without stats gives an empty string to keep that match.
std::vector<std::string> recorded_stats(const std::string &text) {
    static const std::string sequence = "{\"name\":";
    static const std::string member = ",\"stats\":{";
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        if (text.compare(at, sequence.size(), sequence) == 0) {
            // As in without_stats(): the member is the last one, and ends at
            // the first '}' after it.
            const std::string line = text.substr(at, end - at);
            const size_t from = line.rfind(member);
            const size_t close = from == std::string::npos ? from : line.find('}', from + member.size());
            // The part ,"stats": is 9 characters long, so from + 9 is the opening brace, and the
            // length takes in the closing one. With from = 100 and close = 130, the copy starts at
            // 109 and is 22 characters long, ending at 130.
            out.push_back(close == std::string::npos ? "" : line.substr(from + 9, close - from - 8));
        }
        at = end;
    }
    return out;
}

} // namespace syr
