#include "generator/datasets/dataset_json.h"

#include "scene/motion_fields.h"
#include "scene/shape_table.h"
#include "scene/timeline_fields.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace syr {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

[[noreturn]] void fail(const std::string &field, const std::string &problem) {
    throw InputError((field.empty() ? std::string("dataset") : "dataset." + field) + ": " + problem);
}

void pair_of(const json &node, const std::string &field, double &lo, double &hi) {
    if (!node.is_array() || node.size() != 2 || !node[0].is_number() || !node[1].is_number()) {
        fail(field, "must be [min, max]");
    }
    lo = node[0].get<double>();
    hi = node[1].get<double>();
}

void read(const json &section, const char *field, IntRange &range) {
    if (!section.contains(field)) {
        return;
    }
    const json &node = section[field];
    if (!node.is_array() || node.size() != 2 || !node[0].is_number_integer() || !node[1].is_number_integer()) {
        fail(field, "must be [min, max] of whole numbers");
    }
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
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, f);
    if (ec == std::errc()) {
        *end = '\0';
        const double d = std::strtod(text, nullptr);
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

ordered_json range(RealRange r) {
    return ordered_json::array({r.lo, r.hi});
}

ordered_json scenario_object(const Scenario &s) {
    ordered_json j;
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
        motion_record(o.motion).write(o, motion);
        const auto take = [&](const char *field) {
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
    ordered_json &dj = j["detections"];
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
    if (d.calibration_a != plain.calibration_a || d.calibration_b != plain.calibration_b) {
        dj["calibration"] = {d.calibration_a, d.calibration_b};
    }
    if (s.camera) {
        const Camera &c = *s.camera;
        ordered_json path = ordered_json::array();
        for (const CameraWaypoint &w : c.path) {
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

} // namespace

void read_ranges(const std::string &section_text, DatasetRanges &r) {
    const json section = json::parse(section_text);
    if (!section.is_object()) {
        fail("", "must be an object of [min, max] ranges");
    }
    static const char *const known[] = {"objects",
                                        "object_size",
                                        "speed",
                                        "luma",
                                        "chroma",
                                        "noise",
                                        "edge_smooth",
                                        "growth",
                                        "growth_period",
                                        "background_luma",
                                        "background_chroma",
                                        "background_noise",
                                        "background_tile",
                                        "background_contrast",
                                        "appear",
                                        "life",
                                        "exit",
                                        "wrap",
                                        "outside",
                                        "path",
                                        "pause",
                                        "accel",
                                        "accel_every",
                                        "walk_jitter",
                                        "walk_every",
                                        "depth",
                                        "depth_changes",
                                        "lookalikes",
                                        "luma_drift",
                                        "camera_pan",
                                        "camera_shake",
                                        "camera_gain",
                                        "frame_step",
                                        "det_miss_rate",
                                        "det_burst_start",
                                        "det_false_positives",
                                        "det_duplicates",
                                        "det_jitter_scale"};
    for (const auto &item : section.items()) {
        bool found = false;
        for (const char *name : known) {
            found = found || item.key() == name;
        }
        if (!found) {
            // The key as JSON text: escaped, and one line.
            fail(json(item.key()).dump(-1, ' ', true, json::error_handler_t::replace), "unknown field");
        }
    }
    read(section, "objects", r.objects);
    read(section, "object_size", r.object_size);
    read(section, "speed", r.speed);
    read(section, "luma", r.luma);
    read(section, "chroma", r.chroma);
    read(section, "noise", r.noise);
    read(section, "edge_smooth", r.edge_smooth);
    read(section, "growth", r.growth);
    read(section, "growth_period", r.growth_period);
    read(section, "background_luma", r.background_luma);
    read(section, "background_chroma", r.background_chroma);
    read(section, "background_noise", r.background_noise);
    read(section, "background_tile", r.background_tile);
    read(section, "background_contrast", r.background_contrast);
    read(section, "appear", r.appear);
    read(section, "life", r.life);
    read(section, "exit", r.exit);
    read(section, "wrap", r.wrap);
    read(section, "outside", r.outside);
    read(section, "path", r.path);
    read(section, "pause", r.pause);
    read(section, "accel", r.accel);
    read(section, "accel_every", r.accel_every);
    read(section, "walk_jitter", r.walk_jitter);
    read(section, "walk_every", r.walk_every);
    read(section, "depth", r.depth);
    read(section, "depth_changes", r.depth_changes);
    read(section, "lookalikes", r.lookalikes);
    read(section, "luma_drift", r.luma_drift);
    read(section, "camera_pan", r.camera_pan);
    read(section, "camera_shake", r.camera_shake);
    read(section, "camera_gain", r.camera_gain);
    read(section, "frame_step", r.frame_step);
    read(section, "det_miss_rate", r.det_miss_rate);
    read(section, "det_burst_start", r.det_burst_start);
    read(section, "det_false_positives", r.det_false_positives);
    read(section, "det_duplicates", r.det_duplicates);
    read(section, "det_jitter_scale", r.det_jitter_scale);
}

std::string scenario_json(const Scenario &scenario) {
    return scenario_object(scenario).dump() + "\n";
}

SequenceStats dataset_totals(const std::vector<PlannedSequence> &sequences) {
    if (sequences.empty()) {
        SequenceStats none;
        none.sequences = 0;
        return none;
    }
    SequenceStats total = sequences.front().stats;
    for (size_t k = 1; k < sequences.size(); ++k) {
        total = total + sequences[k].stats;
    }
    return total;
}

std::string dataset_json(const DatasetSummary &s) {
    const DatasetRanges &r = s.ranges;
    ordered_json ranges = {{"objects", range(r.objects)},
                           {"object_size", range(r.object_size)},
                           {"speed", range(r.speed)},
                           {"luma", range(r.luma)},
                           {"chroma", range(r.chroma)},
                           {"noise", range(r.noise)},
                           {"edge_smooth", range(r.edge_smooth)},
                           {"growth", range(r.growth)},
                           {"growth_period", range(r.growth_period)},
                           {"background_luma", range(r.background_luma)},
                           {"background_chroma", range(r.background_chroma)},
                           {"background_noise", range(r.background_noise)},
                           {"background_tile", range(r.background_tile)},
                           {"background_contrast", range(r.background_contrast)}};
    if (!timeline_ranges_default(r)) {
        // Only then: a dataset without them keeps the bytes of before.
        ranges["appear"] = range(r.appear);
        ranges["life"] = range(r.life);
        ranges["exit"] = range(r.exit);
        ranges["wrap"] = range(r.wrap);
        ranges["outside"] = range(r.outside);
        ranges["path"] = range(r.path);
        ranges["pause"] = range(r.pause);
        ranges["accel"] = range(r.accel);
        ranges["accel_every"] = range(r.accel_every);
        ranges["walk_jitter"] = range(r.walk_jitter);
        ranges["walk_every"] = range(r.walk_every);
        ranges["depth"] = range(r.depth);
        ranges["depth_changes"] = range(r.depth_changes);
    }
    // The look-alike, drift and camera ranges, each only where it is not at
    // its default.
    const DatasetRanges d = dataset_defaults(min_side, min_side);
    const auto later = [&](const char *name, auto range_of, auto default_of) {
        if (!at_default(range_of, default_of)) {
            ranges[name] = range(range_of);
        }
    };
    later("lookalikes", r.lookalikes, d.lookalikes);
    later("luma_drift", r.luma_drift, d.luma_drift);
    later("camera_pan", r.camera_pan, d.camera_pan);
    later("camera_shake", r.camera_shake, d.camera_shake);
    later("camera_gain", r.camera_gain, d.camera_gain);
    later("frame_step", r.frame_step, d.frame_step);
    later("det_miss_rate", r.det_miss_rate, d.det_miss_rate);
    later("det_burst_start", r.det_burst_start, d.det_burst_start);
    later("det_false_positives", r.det_false_positives, d.det_false_positives);
    later("det_duplicates", r.det_duplicates, d.det_duplicates);
    later("det_jitter_scale", r.det_jitter_scale, d.det_jitter_scale);
    // One field a line and one sequence a line: a file to read and to diff.
    std::string out = "{\"generator\": " + ordered_json(s.generator).dump() + ",\n";
    out += "\"arguments\": " + ordered_json::parse(s.arguments).dump() + ",\n";
    out += "\"seed_rule\": \"seed of sequence i (0-based) = low 32 bits of splitmix64(seed * 2^32 + i)\",\n";
    out += "\"ranges\": " + ranges.dump() + ",\n";
    // The whole dataset's stats, then each sequence's beside its scenario
    // (which stays a scenario file that --scenario reads).
    if (s.stats) {
        out += "\"stats\": " + stats_json(dataset_totals(*s.sequences), true) + ",\n";
    }
    out += "\"sequences\": [";
    const char *sep = "\n";
    for (const PlannedSequence &p : *s.sequences) {
        ordered_json one = {{"name", p.name}, {"seed", p.seed}};
        if (!p.twin_of.empty()) {
            one["twin_of"] = p.twin_of;
            one["without"] = p.without;
        }
        one["scenario"] = scenario_object(p.scenario);
        std::string line = one.dump();
        if (s.stats) {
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
        const size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
        std::string line = text.substr(at, end - at);
        at = end;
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
                line.erase(from, close + 1 - from);
            }
        }
        out += line;
    }
    return out;
}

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
            out.push_back(close == std::string::npos ? "" : line.substr(from + 9, close - from - 8));
        }
        at = end;
    }
    return out;
}

} // namespace syr
