// BDD100K box tracking labels: one JSON file per sequence, a list of its
// frames as Scalabel writes them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/scene/scenario.h"
#include "generator/truth/ground_truth.h"

namespace syr {

// One frame: {"name": image, "videoName": video, "frameIndex": number - 1,
// "index": the same, "labels": [...]}, a label for each object with visible
// pixels: "id" (its id, as text), "category" (bdd100k_category() of its
// shape), "attributes" {"occluded": a tenth or more of its pixels inside the
// image hidden, "truncated": any of its pixels outside the image, "crowd":
// less visible than min_visibility, where that is above 0, which makes it a
// region that the evaluators ignore}, and "box2d" {"x1", "y1", "x2", "y2"},
// the gt.txt box 0-based with x2, y2 its last column and row, as Scalabel
// counts them. "index" and the attributes "Occluded", "Truncated" and
// "Crowd" repeat the others as BDD100K's first release spelled them, which
// TrackEval's reader expects.
std::string bdd100k_frame(const Scenario &scenario, const std::string &video, const std::string &image, int32_t number,
                          const std::vector<Truth> &truth, double min_visibility);

// The file: the frames' objects in order, as a JSON list.
std::string bdd100k_document(const std::vector<std::string> &frames);

} // namespace syr
