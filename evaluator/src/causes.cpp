/*
 * Works out, for an object in a frame, the circumstances that may explain a tracking error, and
 * writes them as the comma-separated fields that cause_columns names. read_dataset_facts takes the
 * difficulty and each object's look from dataset.json. SequenceCauses loads and sorts the ground
 * truth, occlusion and camera files once in its constructor, and fields then answers each query by
 * binary search and short walks over those sorted rows. A fact that cannot be determined becomes
 * an empty field, so the number of columns stays the same.
 */
#include "causes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "evaluator/evaluator.h"
#include "text_rows.h"

namespace fs = std::filesystem;

namespace sye {
namespace {

std::string fixed6(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// A whole number as one, anything else with six decimals.
std::string number(double v) {
    // Below 1e15 a double holds whole numbers exactly and the text fits the buffer. 3.0 gives "3"
    // and 2.5 gives "2.500000".
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", v);
        return text;
    }
    return fixed6(v);
}

// The error_code overload makes a path that cannot be examined count as no file instead of
// throwing.
bool is_file(const fs::path &p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// What makes an object look as it does, as dataset.json writes it: its
// shape, size, radius and colour, and its vertices placed at the origin
// (the rule of dataset.json's look_alike_pairs).
std::string look_key(const nlohmann::json &object) {
    // The JSON object keeps its keys sorted, so equal looks dump to equal strings whatever order
    // the fields had in the file.
    nlohmann::json key = nlohmann::json::object();
    for (const char *field : {"shape", "size", "radius", "color"}) {
        if (object.contains(field)) {
            key[field] = object[field];
        }
    }
    if (object.contains("vertices") && object["vertices"].is_array() && !object["vertices"].empty()) {
        double x0 = 0, y0 = 0;
        bool first = true;
        for (const auto &v : object["vertices"]) {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
                return ""; // not a vertex list: nothing looks like it
            }
            x0 = first ? v[0].get<double>() : std::min(x0, v[0].get<double>());
            y0 = first ? v[1].get<double>() : std::min(y0, v[1].get<double>());
            first = false;
        }
        // Subtracting the smallest x and y makes the key independent of position: (5,7), (9,7),
        // (5,10) becomes (0,0), (4,0), (0,3). The order of the vertices still counts.
        nlohmann::json placed = nlohmann::json::array();
        for (const auto &v : object["vertices"]) {
            placed.push_back({v[0].get<double>() - x0, v[1].get<double>() - y0});
        }
        key["vertices"] = placed;
    }
    return key.dump();
}

} // namespace

// The order must match what SequenceCauses::fields writes and what the event log's reader picks
// out by position.
const char *const cause_columns = "visibility,occluder_id,occluder_share,frames_seen,gap_before,occluder_lookalike,"
                                  "crossing,camera_shift,border_distance,speed_change";

DatasetFacts read_dataset_facts(const std::string &gt, bool single_sequence) {
    // A single sequence's folder lies two levels below the dataset's root, so the file is looked
    // for there. Without one the facts stay empty, which is not an error.
    const fs::path file = single_sequence ? fs::path(gt) / ".." / ".." / "dataset.json" : fs::path(gt) / "dataset.json";
    DatasetFacts facts;
    if (!is_file(file)) {
        return facts;
    }
    // With exceptions turned off, malformed JSON comes back as a discarded value, which the check
    // below turns into an InputError naming the file.
    const nlohmann::json doc = nlohmann::json::parse(read_text_file(file.string()), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("sequences") || !doc["sequences"].is_array()) {
        throw InputError(file.string(), 0, "is not a dataset's dataset.json");
    }
    if (doc.contains("arguments") && doc["arguments"].is_object() && doc["arguments"].contains("difficulty") &&
        doc["arguments"]["difficulty"].is_string()) {
        facts.difficulty = doc["arguments"]["difficulty"].get<std::string>();
    }
    for (const auto &s : doc["sequences"]) {
        // A sequence without a scenario's object list gets no entry in looks, so its look-alikes
        // stay unstated.
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("scenario") ||
            !s["scenario"].is_object() || !s["scenario"].contains("objects") || !s["scenario"]["objects"].is_array()) {
            continue;
        }
        // Position k holds the look of the object with id k+1. An entry that is not an object
        // still adds an empty string, or the later ids would shift.
        std::vector<std::string> &looks = facts.looks[s["name"].get<std::string>()];
        for (const auto &o : s["scenario"]["objects"]) {
            looks.push_back(o.is_object() ? look_key(o) : "");
        }
    }
    return facts;
}

// Reads the files beside gt_file as well as gt_file itself; occlusion.txt and camera.txt are
// optional. looks may be null, and is kept as a pointer, so what it points to must outlive this
// object.
SequenceCauses::SequenceCauses(const std::string &gt_file, const SeqInfo &info, const std::vector<std::string> *looks)
    : width_(info.width), height_(info.height), looks_(looks) {
    for_each_row(read_text_file(gt_file), ',', [&](long line, const std::vector<std::string_view> &f) {
        if (f.size() < 9) {
            return; // no visibility column: nothing to say
        }
        Row r;
        r.frame = static_cast<int>(parse_whole(f[0], gt_file, line, "frame"));
        r.id = static_cast<int>(parse_whole(f[1], gt_file, line, "id"));
        r.left = parse_number(f[2], gt_file, line, "bb_left");
        r.top = parse_number(f[3], gt_file, line, "bb_top");
        r.width = parse_number(f[4], gt_file, line, "bb_width");
        r.height = parse_number(f[5], gt_file, line, "bb_height");
        // The text is kept as the file has it, to be written out unchanged, and the parsed number
        // serves the comparisons.
        r.visibility = std::string(f[8]);
        r.seen = parse_number(f[8], gt_file, line, "visibility");
        rows_.push_back(std::move(r));
    });
    // Sorting by id and then frame puts an object's history in one run, which fields searches and
    // seen_fields and speed_change walk backwards.
    std::sort(rows_.begin(), rows_.end(),
              [](const Row &a, const Row &b) { return a.id != b.id ? a.id < b.id : a.frame < b.frame; });
    // These pointers lead into rows_, so they are taken only after it is filled and sorted; adding
    // or moving rows later would break them.
    for (const Row &r : rows_) {
        frame_.push_back(&r);
    }
    std::sort(frame_.begin(), frame_.end(),
              [](const Row *a, const Row *b) { return a->frame != b->frame ? a->frame < b->frame : a->id < b->id; });

    const fs::path dir = fs::path(gt_file).parent_path();
    const std::string occlusion = (dir / "occlusion.txt").string();
    if (is_file(occlusion)) {
        occlusion_ = true;
        for_each_row(read_text_file(occlusion), ',', [&](long line, const std::vector<std::string_view> &f) {
            if (f.size() != 4) {
                throw InputError(occlusion, line, "has " + std::to_string(f.size()) + " fields, not 4");
            }
            hidden_.push_back({static_cast<int>(parse_whole(f[0], occlusion, line, "frame")),
                               static_cast<int>(parse_whole(f[1], occlusion, line, "id")),
                               static_cast<int>(parse_whole(f[2], occlusion, line, "occluder_id")),
                               parse_whole(f[3], occlusion, line, "hidden_pixels")});
        });
        // The occluder comes last in the order, so that occluder_fields meets the lowest id first
        // and keeps it on a tie.
        std::sort(hidden_.begin(), hidden_.end(), [](const Hidden &a, const Hidden &b) {
            return a.frame != b.frame ? a.frame < b.frame : a.id != b.id ? a.id < b.id : a.occluder < b.occluder;
        });
    }
    const std::string camera = (dir / "camera.txt").string();
    if (is_file(camera)) {
        for_each_row(read_text_file(camera), ',', [&](long line, const std::vector<std::string_view> &f) {
            if (f.size() != 4) {
                throw InputError(camera, line, "has " + std::to_string(f.size()) + " fields, not 4");
            }
            const long long frame = parse_whole(f[0], camera, line, "frame");
            // The frame becomes an index into camera_, so the limit also bounds how large a single
            // row can make the vector. Slot 0 is never filled.
            if (frame < 1 || frame > 10000000) {
                throw InputError(camera, line, "frame " + std::to_string(frame) + " is out of range");
            }
            if (static_cast<size_t>(frame) >= camera_.size()) {
                camera_.resize(static_cast<size_t>(frame) + 1);
            }
            camera_[static_cast<size_t>(frame)] = {true, parse_number(f[1], camera, line, "dx"),
                                                   parse_number(f[2], camera, line, "dy")};
        });
    }
}

// Returns ten fields, nine commas, with no comma at either end.
std::string SequenceCauses::fields(int frame, int id) const {
    // The key is compared id first and then frame, as rows_ is sorted; any other order would break
    // the search.
    const auto row = std::lower_bound(rows_.begin(), rows_.end(), std::pair{id, frame}, [](const Row &r, auto key) {
        return r.id != key.first ? r.id < key.first : r.frame < key.second;
    });
    if (row == rows_.end() || row->id != id || row->frame != frame) {
        // Without a row for the object only the camera's shift can be told, as it belongs to the
        // frame. It lands in the eighth field, with seven commas before it and two after.
        return ",,,,,,," + camera_shift(frame) + ",,";
    }
    int occluder = -1;
    std::string out = row->visibility + "," + occluder_fields(frame, id, occluder) + "," + seen_fields(row) + ",";
    // occluder was set by occluder_fields in the statement above. An occluder of 0 is the image
    // border, which has no look to compare.
    out += occluder > 0 ? lookalike(id, occluder) : "";
    out += std::string(",") + (crossing(*row) ? "1" : "0");
    out += "," + camera_shift(frame) + "," + border(*row) + "," + speed_change(row);
    return out;
}

// The occluder that hides the most, the lowest id among equals, and its
// share of the hidden pixels.
std::string SequenceCauses::occluder_fields(int frame, int id, int &occluder) const {
    occluder = -1;
    if (!occlusion_) {
        return ",";
    }
    // Only an occluder with more than 0 pixels can be chosen. If object 2 hides 30 pixels and
    // object 3 hides 10, the result is "2,0.750000".
    long long total = 0, most = 0;
    auto h = std::lower_bound(hidden_.begin(), hidden_.end(), std::pair{frame, id}, [](const Hidden &x, auto key) {
        return x.frame != key.first ? x.frame < key.first : x.id < key.second;
    });
    for (; h != hidden_.end() && h->frame == frame && h->id == id; ++h) {
        total += h->pixels;
        if (h->pixels > most) {
            most = h->pixels;
            occluder = h->occluder;
        }
    }
    if (occluder < 0) {
        return ",";
    }
    return std::to_string(occluder) + "," + fixed6(static_cast<double>(most) / static_cast<double>(total));
}

// Seen: a row with visibility above 0. The run of frames seen up to this
// one, and the frames unseen (hidden or without a row) before that run.
std::string SequenceCauses::seen_fields(std::vector<Row>::const_iterator row) const {
    const int id = row->id, frame = row->frame;
    int seen = 0;
    auto r = row;
    int expect = frame;
    while (r->id == id && r->frame == expect && r->seen > 0) {
        ++seen;
        --expect;
        // The first row has nothing before it, so the walk must stop here rather than step back
        // past the beginning.
        if (r == rows_.begin()) {
            break;
        }
        --r;
    }
    int gap = 0;
    if (seen > 0) {
        // The latest frame seen before the run, if any.
        const int start = frame - seen + 1;
        // 0 means that the object was never seen before this run. Its first appearance then counts
        // as no gap, however late it comes.
        int before = 0;
        for (auto q = row; q->id == id; --q) {
            if (q->frame < start && q->seen > 0) {
                before = q->frame;
                break;
            }
            if (q == rows_.begin()) {
                break;
            }
        }
        gap = before > 0 ? start - before - 1 : 0;
    }
    return std::to_string(seen) + "," + std::to_string(gap);
}

// Ids start at 1 and index the looks from 0. The answer is empty when either look is unknown, so
// that "0" means two known looks that differ.
std::string SequenceCauses::lookalike(int a, int b) const {
    if (looks_ == nullptr || a < 1 || b < 1 || static_cast<size_t>(a) > looks_->size() ||
        static_cast<size_t>(b) > looks_->size()) {
        return "";
    }
    const std::string &x = (*looks_)[static_cast<size_t>(a - 1)], &y = (*looks_)[static_cast<size_t>(b - 1)];
    return x.empty() || y.empty() ? "" : x == y ? "1" : "0";
}

// Another box of the frame that shares some area with this one.
bool SequenceCauses::crossing(const Row &row) const {
    auto r = std::lower_bound(frame_.begin(), frame_.end(), row.frame,
                              [](const Row *x, int frame) { return x->frame < frame; });
    for (; r != frame_.end() && (*r)->frame == row.frame; ++r) {
        const Row &o = **r;
        // The comparisons are strict, so boxes that only touch do not cross: one with left 10 and
        // width 5 does not cross one with left 15.
        if (o.id != row.id && o.left < row.left + row.width && row.left < o.left + o.width &&
            o.top < row.top + row.height && row.top < o.top + o.height) {
            return true;
        }
    }
    return false;
}

// Pixels between the box and the nearest edge of the image (bb_left and
// bb_top are 1-based), 0 where it touches or crosses one.
std::string SequenceCauses::border(const Row &row) const {
    if (width_ <= 0 || height_ <= 0) {
        return "";
    }
    // In a 100x80 image, a box at left 11, top 6, width 20 and height 30 has margins of 10, 5, 70
    // and 45, so the result is "5".
    const double left = row.left - 1, top = row.top - 1;
    const double right = static_cast<double>(width_) - (left + row.width);
    const double bottom = static_cast<double>(height_) - (top + row.height);
    return number(std::max(0.0, std::min(std::min(left, top), std::min(right, bottom))));
}

// The largest change of the box centre's velocity, |c(t) - 2 c(t-1) +
// c(t-2)| in pixels per frame per frame, over the frames t = f-4..f that
// have rows at t, t-1 and t-2: a change of speed or of direction. With a
// camera, in the scene's coordinates (the image's plus the camera's dx,dy),
// so that a shaking camera, which camera_shift states, is not counted as
// the object's own change.
std::string SequenceCauses::speed_change(std::vector<Row>::const_iterator row) const {
    const int id = row->id, first = row->frame - 4;
    // Stays -1 when no three consecutive rows are found, which gives an empty field, while steady
    // motion gives "0".
    double most = -1;
    const auto centre = [&](const Row &r, double &x, double &y) {
        x = r.left + r.width / 2;
        y = r.top + r.height / 2;
        if (camera_.empty()) {
            return true;
        }
        const size_t f = static_cast<size_t>(r.frame);
        // A frame without a camera position cannot be placed in the scene, so its triple is
        // dropped; mixing the two coordinate systems would show the camera's motion as the
        // object's.
        if (f >= camera_.size() || !camera_[f].known) {
            return false;
        }
        x += camera_[f].x;
        y += camera_[f].y;
        return true;
    };
    for (auto t = row; t->frame >= first; --t) {
        // b and c exist only if at least two rows come before t in the whole list; their ids are
        // checked next, as those rows may belong to another object.
        if (t - rows_.begin() >= 2) {
            const auto b = t - 1, c = t - 2;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
            if (b->id == id && c->id == id && b->frame == t->frame - 1 && c->frame == t->frame - 2 &&
                centre(*t, x0, y0) && centre(*b, x1, y1) && centre(*c, x2, y2)) {
                // Centres at x = 0, 2 and 7 with y unchanged give |7 - 2*2 + 0| = 3.
                most = std::max(most, std::hypot(x0 - 2 * x1 + x2, y0 - 2 * y1 + y2));
            }
        }
        // Checked before the loop's --t, so that t neither leaves the list nor enters another
        // object's rows.
        if (t == rows_.begin() || (t - 1)->id != id) {
            break;
        }
    }
    return most < 0 ? "" : number(most);
}

// How far the camera moved from the frame before, in pixels (0 in the
// first frame).
std::string SequenceCauses::camera_shift(int frame) const {
    const size_t f = static_cast<size_t>(frame);
    if (frame < 1 || f >= camera_.size() || !camera_[f].known) {
        return "";
    }
    if (frame == 1) {
        return "0";
    }
    // A shift needs both positions; if the previous frame's is missing it is left unstated rather
    // than given as 0.
    if (!camera_[f - 1].known) {
        return "";
    }
    // A move from (0,0) to (3,4) gives "5".
    return number(std::hypot(camera_[f].x - camera_[f - 1].x, camera_[f].y - camera_[f - 1].y));
}

} // namespace sye
