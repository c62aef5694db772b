// COCO instances: the detection layout that detector-training tools load,
// with each object's visible mask, its amodal mask and its track.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "generator/truth/ground_truth.h"
#include "generator/truth/masks.h"

namespace syr {

struct Scenario;

// The frame's annotations as JSON objects joined by commas, one for each
// object with visible pixels: "id" ((frame - 1) x objects + the object's
// id, unique in the sequence), "image_id" (the frame), "category_id" (the
// shape's class), "track_id" (the object's id), "bbox" (the tight box of
// the visible mask, [x, y, w, h] 0-based), "amodal_bbox" (gt.txt's box,
// 0-based), "area" (visible pixels), "segmentation" and
// "amodal_segmentation" ({"size": [h, w], "counts": compressed RLE}),
// "iscrowd" 0 and "visibility" (as gt.txt has it). amodal holds each
// object's painted pixels (TruthPixels::amodal).
std::string coco_annotations(const Scenario &scenario, int32_t frame, const std::vector<Truth> &truth,
                             const std::vector<ObjectMask> &masks, const std::vector<PixelBox> &amodal);

// The whole file of a sequence of `frames` frames whose images are
// img1/NNNNNN<ext>: "images", "annotations" (each frame's
// coco_annotations() text, empty ones included) and "categories", one for
// each shape of the shape table.
std::string coco_document(const Scenario &scenario, const std::string &ext,
                          const std::vector<std::string> &annotations);

// "categories": one for each shape class of the shape table, as a JSON
// array in text: {"id": the class, "name": the shape's, "supercategory":
// "shape"}. YouTube-VIS files name the same.
std::string shape_categories();

// A sequence's COCO file, for a dataset's: the sequence's name, the file's
// path (for messages) and its text.
struct CocoPart {
    std::string name;
    std::string file;
    std::string text;
};

// A dataset's file over the sequences' own files, in order: image ids and
// track ids run on from one sequence to the next, the annotations are
// numbered from 1, and file names are prefix + name + "/" + the sequence's
// file name. Throws std::runtime_error naming the file that does not parse
// or is not such a COCO file.
std::string merge_coco(const std::vector<CocoPart> &sequences, const std::string &prefix);

} // namespace syr
