/*
 * Turns per-frame object masks into video instance segmentation JSON, in three stages.
 * vis_frame_lines() writes one text line per object of a frame, vis_document() gathers the lines
 * of all frames into one track per object and prints a single-video document, and merge_vis()
 * joins such documents under fresh ids. The line layout (id, area, left, top, width, height,
 * occlusion level, then the run lengths) is a contract between the first two stages, so a change
 * to one needs the same change in the other.
 */
#include "generator/formats/vis.h"

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "generator/formats/coco.h"
#include "generator/formats/outputs.h"
#include "scene/shape_table.h"

namespace syr {

// Decodes COCO's compressed run-length text. Each character less 48 holds five bits of value,
// lowest group first, and 0x20 says that another character follows. "X1" gives 40 and 1: 40 has
// the continuation bit and the value 8, then 1 << 5 adds 32, so the count is 40.
RunLengths rle_counts(const std::string &rle) {
    RunLengths counts;
    size_t at = 0;
    while (at < rle.size()) {
        int64_t value = 0;
        int shift = 0;
        bool more = true;
        while (more && at < rle.size()) {
            const int c = rle[at++] - 48;
            value |= static_cast<int64_t>(c & 0x1f) << shift;
            shift += 5;
            more = (c & 0x20) != 0;
            // Bit 0x10 of the last group is the sign, extended by subtracting the next power of
            // two: "O" gives 31, and 31 - 32 = -1.
            if (!more && (c & 0x10) != 0) {
                value -= int64_t{1} << shift;
            }
        }
        // From the fourth count on, the text holds the difference from the count two places
        // before. After 5, 3, 7, a stored -1 means 3 - 1 = 2.
        if (counts.size() > 2) {
            value += counts[counts.size() - 2];
        }
        counts.push_back(static_cast<uint32_t>(value));
    }
    return counts;
}

// Grades the hidden share of the object's inside pixels in whole numbers: 0 below a tenth, 1 up to
// and including a half, 2 above. Of 200 inside pixels, 19 hidden give 0 (190 < 200), 20 give 1,
// 100 still give 1 (200 <= 200) and 101 give 2. When both counts are 0 the first test fails and
// the second holds, so the level is 1.
int32_t ovis_occlusion(const Truth &t) {
    const int64_t hidden = t.inside_pixels - t.visible_pixels;
    if (hidden * 10 < t.inside_pixels) {
        return 0;
    }
    return hidden * 2 <= t.inside_pixels ? 1 : 2;
}

// Walks truth and masks together with one cursor, so the masks must come in the order of the truth
// entries; objects without a mask may lie between them. The cursor moves only on a matching id, so
// a mask out of order would hold back those after it.
std::string vis_frame_lines(const std::vector<Truth> &truth, const std::vector<ObjectMask> &masks) {
    std::string out;
    size_t m = 0;
    for (const Truth &t : truth) {
        out += std::to_string(t.id);
        if (m < masks.size() && masks[m].id == t.id) {
            const ObjectMask &mask = masks[m++];
            out += " " + std::to_string(mask.area) + " " + std::to_string(mask.left) + " " + std::to_string(mask.top) +
                   " " + std::to_string(mask.width) + " " + std::to_string(mask.height) + " " +
                   std::to_string(ovis_occlusion(t));
            for (const uint32_t c : rle_counts(mask.rle)) {
                out += " " + std::to_string(c);
            }
        } else {
            // Area 0 marks an object without a mask; vis_document() then keeps only its occlusion
            // level.
            out += " 0 0 0 0 0 " + std::to_string(ovis_occlusion(t));
        }
        out += "\n";
    }
    return out;
}

namespace {

// One object over the video: per frame its mask, area, box and occlusion
// as JSON text, "null" where it has none.
struct Track {
    std::vector<std::string> segmentations;
    std::vector<std::string> areas;
    std::vector<std::string> bboxes;
    std::vector<std::string> occlusion;
    bool seen = false;
};

std::string joined(const std::vector<std::string> &items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        out += (i > 0 ? "," : "") + items[i];
    }
    return out + "]";
}

} // namespace

// Parses the lines of vis_frame_lines(), with frames[f] holding those of frame f + 1, and throws
// on a line whose fixed fields don't parse. Every list in a track has one entry per frame, so the
// position in a list is the frame.
std::string vis_document(const Scenario &scenario, const std::string &video, const std::string &ext,
                         const std::vector<std::string> &frames) {
    const size_t n = frames.size();
    // COCO sizes put height before width, the reverse of the video's own fields.
    const std::string size = "[" + std::to_string(scenario.height) + "," + std::to_string(scenario.width) + "]";
    std::map<int32_t, Track> tracks;
    for (size_t f = 0; f < n; ++f) {
        std::istringstream lines(frames[f]);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            int32_t id = 0;
            int64_t area = 0;
            int32_t box[4] = {};
            int32_t level = 0;
            // Ids start at 1 and index scenario.objects at id - 1, so this range check also guards
            // the shape lookup further down.
            if (!(fields >> id >> area >> box[0] >> box[1] >> box[2] >> box[3] >> level) || id < 1 ||
                static_cast<size_t>(id) > scenario.objects.size()) {
                throw std::runtime_error("a VIS line of frame " + std::to_string(f + 1) + " does not parse");
            }
            Track &t = tracks[id];
            // First sight of this object: all frames start as "null", and only those where it has
            // a line are overwritten.
            if (t.areas.empty()) {
                t.segmentations.assign(n, "null");
                t.areas.assign(n, "null");
                t.bboxes.assign(n, "null");
                t.occlusion.assign(n, "null");
            }
            // Stored before the area test, so a fully hidden object still gets its level for this
            // frame while mask, area and box stay "null".
            t.occlusion[f] = std::to_string(level);
            if (area == 0) {
                continue;
            }
            t.seen = true;
            std::string counts;
            for (uint64_t c = 0; fields >> c;) {
                counts += (counts.empty() ? "" : ",") + std::to_string(c);
            }
            std::string segmentation = "{\"size\":" + size;
            segmentation += ",\"counts\":[";
            segmentation += counts;
            t.segmentations[f] = segmentation + "]}";
            t.areas[f] = std::to_string(area);
            t.bboxes[f] = "[" + std::to_string(box[0]) + "," + std::to_string(box[1]) + "," + std::to_string(box[2]) +
                          "," + std::to_string(box[3]) + "]";
        }
    }
    const std::string w = std::to_string(scenario.width);
    const std::string h = std::to_string(scenario.height);
    const std::string length = std::to_string(n);
    std::vector<std::string> names;
    names.reserve(n);
    for (size_t f = 1; f <= n; ++f) {
        // Dumped through the JSON library so that quotes and backslashes in the video name are
        // escaped; invalid UTF-8 is replaced, where the default handler would throw.
        names.push_back(nlohmann::json(video + "/" + frame_file("img1", static_cast<int32_t>(f), ext))
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    std::string out = "{\"videos\":[{\"id\":1,\"width\":" + w + ",\"height\":" + h + ",\"length\":" + length +
                      ",\"file_names\":" + joined(names) + "}],\"annotations\":[";
    bool first = true;
    // The map is ordered by id, so annotations come out in ascending id whatever the order of the
    // lines.
    for (const auto &[id, t] : tracks) {
        // An object that had no pixels in any frame gets no annotation.
        if (!t.seen) {
            continue;
        }
        const Shape shape = scenario.objects[static_cast<size_t>(id - 1)].shape;
        out += first ? "" : ",";
        first = false;
        out +=
            "{\"id\":" + std::to_string(id) + ",\"video_id\":1,\"category_id\":" + std::to_string(shape_class(shape));
        out += ",\"segmentations\":" + joined(t.segmentations);
        out += ",\"areas\":" + joined(t.areas);
        out += ",\"bboxes\":" + joined(t.bboxes);
        out += ",\"occlusion\":" + joined(t.occlusion);
        out += ",\"iscrowd\":0,\"width\":" + w;
        out += ",\"height\":" + h;
        out += ",\"length\":" + length + "}";
    }
    return out + "],\"categories\":" + shape_categories() + "}\n";
}

// Joins the documents in the order given, numbering videos and annotations afresh from 1. Two
// sequences with 3 and 2 annotations, each calling its video 1, become videos 1 and 2 and
// annotations 1 to 5, the last two pointing at video 2.
std::string merge_vis(const std::vector<std::pair<std::string, std::string>> &sequences) {
    nlohmann::ordered_json videos = nlohmann::ordered_json::array();
    nlohmann::ordered_json annotations = nlohmann::ordered_json::array();
    nlohmann::ordered_json categories = nlohmann::ordered_json::array();
    int64_t next_video = 1;
    int64_t next_id = 1;
    for (const auto &[name, text] : sequences) {
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
        // Parsing with exceptions off gives a discarded value, which is no object, so broken text
        // ends here too. The keys must be checked first because operator[] on a const value may
        // not be used with a missing key.
        if (!j.is_object() || !j.contains("videos") || !j.contains("annotations") || !j.contains("categories") ||
            !j["videos"].is_array() || !j["annotations"].is_array()) {
            throw std::runtime_error("the VIS file of sequence '" + name + "' does not parse");
        }
        // Old video id to new one, for this document alone, since ids repeat from one sequence to
        // the next.
        std::map<int64_t, int64_t> video_ids;
        for (nlohmann::ordered_json v : j["videos"]) {
            video_ids[v["id"].get<int64_t>()] = next_video;
            v["id"] = next_video++;
            videos.push_back(std::move(v));
        }
        for (nlohmann::ordered_json a : j["annotations"]) {
            a["id"] = next_id++;
            a["video_id"] = video_ids[a["video_id"].get<int64_t>()];
            annotations.push_back(std::move(a));
        }
        // The first non-empty list serves for all; the lists of later sequences aren't compared
        // with it.
        if (categories.empty()) {
            categories = j["categories"];
        }
    }
    nlohmann::ordered_json out;
    out["videos"] = std::move(videos);
    out["annotations"] = std::move(annotations);
    out["categories"] = std::move(categories);
    return out.dump() + "\n";
}

} // namespace syr
