/*
 * Builds BDD100K label JSON as text: one object per frame with its visible boxes, then one list of
 * all frames.
 */
#include "generator/formats/bdd100k.h"

#include <nlohmann/json.hpp>

#include "generator/formats/benchmark_classes.h"

namespace syr {

// Object ids and number count from 1, while the scenario's objects and the written frame indices
// count from 0.
std::string bdd100k_frame(const Scenario &scenario, const std::string &video, const std::string &image, int32_t number,
                          const std::vector<Truth> &truth, double min_visibility) {
    std::string labels;
    for (const Truth &t : truth) {
        if (t.visible_pixels <= 0) {
            continue; // nothing of it is seen
        }
        const Shape shape = scenario.objects[static_cast<size_t>(t.id - 1)].shape;
        // Occluded means that at least a tenth of the pixels inside the frame are hidden: of 200,
        // 180 visible is occluded and 181 is not. Whole numbers keep that limit exact.
        const int64_t hidden = t.inside_pixels - t.visible_pixels;
        const char *const occluded = hidden * 10 >= t.inside_pixels ? "true" : "false";
        const char *const truncated = t.inside_pixels < t.pixels ? "true" : "false";
        // A min_visibility of 0 marks nothing as crowd.
        const char *const crowd = min_visibility > 0.0 && t.visibility() < min_visibility ? "true" : "false";
        labels += labels.empty() ? "" : ",";
        // The attributes are written in both spellings, and x2 and y2 are the last pixels inside:
        // left 10 and width 5 give x2 = 14.
        labels += "{\"id\":\"" + std::to_string(t.id) + "\",\"category\":\"" + std::string(bdd100k_category(shape)) +
                  "\",\"attributes\":{\"occluded\":" + occluded + ",\"truncated\":" + truncated +
                  ",\"crowd\":" + crowd + ",\"Occluded\":" + occluded + ",\"Truncated\":" + truncated +
                  ",\"Crowd\":" + crowd + "},\"box2d\":{\"x1\":" + std::to_string(t.left) +
                  ",\"y1\":" + std::to_string(t.top) + ",\"x2\":" + std::to_string(t.left + t.width - 1) +
                  ",\"y2\":" + std::to_string(t.top + t.height - 1) + "}}";
    }
    const std::string index = std::to_string(number - 1);
    // Invalid UTF-8 in the video's name is replaced instead of making dump() throw.
    return "{\"name\":" + nlohmann::json(image).dump() +
           ",\"videoName\":" + nlohmann::json(video).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) +
           ",\"frameIndex\":" + index + ",\"index\":" + index + ",\"labels\":[" + labels + "]}";
}

// The closing "]\n" is what bdd100k_tree_whole() looks for at a file's end.
std::string bdd100k_document(const std::vector<std::string> &frames) {
    std::string out = "[";
    for (size_t i = 0; i < frames.size(); ++i) {
        out += (i > 0 ? ",\n" : "\n") + frames[i];
    }
    return out + "\n]\n";
}

} // namespace syr
