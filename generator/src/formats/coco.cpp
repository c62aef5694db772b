/*
 * Writes COCO JSON for one sequence and merges the files of several. A run makes one text of
 * annotations per frame with coco_annotations(), and coco_document() wraps them with the images
 * and categories; both build strings directly. merge_coco() instead parses whole files and
 * renumbers images, tracks and annotations so that ids stay unique across sequences.
 */
#include "generator/formats/coco.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "generator/formats/outputs.h"
#include "generator/scene/shapes.h"
#include "generator/scene/text_out.h"
#include "scene/shape_table.h"

namespace syr {
namespace {

// A compressed RLE as JSON: its characters run from '0' to 'o', among
// which only the backslash needs escaping.
std::string rle_json(const std::string &rle, int32_t width, int32_t height) {
    // COCO gives the size as height, then width, the other way round from this function's
    // parameters.
    std::string out = "{\"size\":[" + std::to_string(height) + "," + std::to_string(width) + "],\"counts\":\"";
    for (const char c : rle) {
        if (c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"}";
}

std::string box_json(int32_t x, int32_t y, int32_t w, int32_t h) {
    return "[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) + "]";
}

} // namespace

// masks must be in the order of truth and may lack entries, since the two are walked in step.
// amodal is indexed by object instead, id 1 at place 0.
std::string coco_annotations(const Scenario &scenario, int32_t frame, const std::vector<Truth> &truth,
                             const std::vector<ObjectMask> &masks, const std::vector<PixelBox> &amodal) {
    const int32_t w = scenario.width;
    const int32_t h = scenario.height;
    const auto objects = static_cast<int64_t>(scenario.objects.size());
    std::string out;
    size_t m = 0;
    for (const Truth &t : truth) {
        // With truths 1, 2, 3 and masks 1, 3, object 2 is skipped while m stays on mask 3. A mask
        // out of order would stop m there and drop every later object.
        if (m >= masks.size() || masks[m].id != t.id) {
            continue; // nothing of it is seen
        }
        const ObjectMask &mask = masks[m++];
        const auto k = static_cast<size_t>(t.id - 1);
        const Shape shape = scenario.objects[k].shape;
        out += out.empty() ? "" : ",";
        // Ids are unique within the sequence without a counter: with 5 objects, object 2 of frame
        // 3 gets 2 * 5 + 2 = 12. An object without an amodal box gets the mask of an empty one.
        out += "{\"id\":" + std::to_string((static_cast<int64_t>(frame - 1) * objects) + t.id) +
               ",\"image_id\":" + std::to_string(frame) + ",\"category_id\":" + std::to_string(shape_class(shape)) +
               ",\"track_id\":" + std::to_string(t.id) +
               ",\"bbox\":" + box_json(mask.left, mask.top, mask.width, mask.height) +
               ",\"amodal_bbox\":" + box_json(t.left, t.top, t.width, t.height) +
               ",\"area\":" + std::to_string(mask.area) + ",\"segmentation\":" + rle_json(mask.rle, w, h) +
               ",\"amodal_segmentation\":" + rle_json(box_rle(k < amodal.size() ? amodal[k] : PixelBox{}, w, h), w, h) +
               ",\"iscrowd\":0,\"visibility\":" + fixed6(t.visible_pixels, t.pixels) + "}";
    }
    return out;
}

// annotations has one entry per frame, empty where nothing is seen; such a frame is still listed
// as an image.
std::string coco_document(const Scenario &scenario, const std::string &ext,
                          const std::vector<std::string> &annotations) {
    std::string out = "{\"images\":[";
    for (size_t f = 1; f <= annotations.size(); ++f) {
        const std::string id = std::to_string(f);
        out += f > 1 ? ",{\"id\":" : "{\"id\":";
        out += id;
        out += ",\"file_name\":\"";
        out += frame_file("img1", static_cast<int32_t>(f), ext);
        out += "\",\"width\":";
        out += std::to_string(scenario.width);
        out += ",\"height\":";
        out += std::to_string(scenario.height);
        out += ",\"frame_id\":";
        out += id;
        out += "}";
    }
    out += "],\"annotations\":[";
    bool first = true;
    for (const std::string &a : annotations) {
        // An empty entry would leave two commas in a row, which is not valid JSON.
        if (!a.empty()) {
            out += (first ? "" : ",") + a;
            first = false;
        }
    }
    return out + "],\"categories\":" + shape_categories() + "}\n";
}

std::string shape_categories() {
    std::string out = "[";
    for (const ShapeRecord &r : shape_table()) {
        // A size of 1 means that only the opening bracket is there, so no comma is due.
        out += (out.size() == 1 ? "" : ",") + std::string("{\"id\":") + std::to_string(r.label_class) + ",\"name\":\"" +
               std::string(r.name) + "\",\"supercategory\":\"shape\"}";
    }
    return out + "]";
}

std::string merge_coco(const std::vector<CocoPart> &sequences, const std::string &prefix) {
    nlohmann::ordered_json images = nlohmann::ordered_json::array();
    nlohmann::ordered_json annotations = nlohmann::ordered_json::array();
    nlohmann::ordered_json categories = nlohmann::ordered_json::array();
    // The bases are the sums of the highest ids of the sequences before: after one with 30 images
    // and tracks up to 5, image 1 becomes 31 and track 2 becomes 7.
    int64_t image_base = 0;
    int64_t track_base = 0;
    int64_t next_id = 1;
    for (const auto &[name, file, text] : sequences) {
        // With exceptions turned off, a failed parse gives a discarded value, so the error can
        // name the file.
        const nlohmann::ordered_json j = nlohmann::ordered_json::parse(text, nullptr, false);
        if (j.is_discarded()) {
            throw std::runtime_error("'" + file + "' does not parse as JSON");
        }
        // The keys are checked first because j is const, and reading a missing key from a const
        // object is undefined.
        if (!j.is_object() || !j.contains("images") || !j.contains("annotations") || !j.contains("categories") ||
            !j["images"].is_array() || !j["annotations"].is_array()) {
            throw std::runtime_error("'" + file + "' is not a COCO file (images, annotations, categories)");
        }
        // A file that parses may still hold other values than a run writes.
        try {
            int64_t most_image = 0;
            // Taken by value, so that the copy can be changed and then moved into the result. A
            // missing key reads as null here, and get() then throws into the handler below.
            for (nlohmann::ordered_json image : j["images"]) {
                const int64_t id = image["id"].get<int64_t>();
                most_image = std::max(most_image, id);
                image["id"] = image_base + id;
                image["file_name"] = prefix + name + "/" + image["file_name"].get<std::string>();
                image["sequence"] = name;
                images.push_back(std::move(image));
            }
            int64_t most_track = 0;
            for (nlohmann::ordered_json a : j["annotations"]) {
                const int64_t track = a["track_id"].get<int64_t>();
                most_track = std::max(most_track, track);
                // Annotation ids are simply counted anew across all sequences, as nothing else in
                // the file refers to them.
                a["id"] = next_id++;
                a["image_id"] = image_base + a["image_id"].get<int64_t>();
                a["track_id"] = track_base + track;
                annotations.push_back(std::move(a));
            }
            // The categories come from the first sequence that has some; those of later ones are
            // not compared.
            if (categories.empty()) {
                categories = j["categories"];
            }
            // The bases move only after both loops, because the annotations must be shifted by the
            // same image_base as their images.
            image_base += most_image;
            track_base += most_track;
        } catch (const nlohmann::json::exception &e) {
            throw std::runtime_error("'" + file + "' is not a COCO file: " + e.what());
        }
    }
    nlohmann::ordered_json out;
    out["images"] = std::move(images);
    out["annotations"] = std::move(annotations);
    out["categories"] = std::move(categories);
    return out.dump() + "\n";
}

} // namespace syr
