// YouTube-VIS (and OVIS) instances: one annotation per object over the
// whole video, with its visible mask in every frame, as the video instance
// segmentation evaluators read them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "generator/scene/scenario.h"
#include "generator/truth/ground_truth.h"
#include "generator/truth/masks.h"

namespace syr {

// The run lengths of a compressed RLE string (rle_string()), read back.
RunLengths rle_counts(const std::string &rle);

// OVIS's occlusion level of an object in a frame, from the share of its
// pixels inside the image that later objects hide: 0 none (under a tenth),
// 1 slight (up to half), 2 severe (more than half, or all).
int32_t ovis_occlusion(const Truth &truth);

// A frame's part of the file, one line per object with a row in the
// frame: "id area x y w h occlusion counts...", the box the tight box of
// the visible mask ([x, y, w, h], 0-based), the counts the run lengths of
// the mask (the RLE of gt_mots.txt and COCO, uncompressed); a wholly hidden
// object has area 0 and no counts.
std::string vis_frame_lines(const std::vector<Truth> &truth, const std::vector<ObjectMask> &masks);

// The file of one video, `video` naming it (file names
// "<video>/img1/000001.png", relative to the folder that holds the
// sequence), from its frames' vis_frame_lines(): "videos" (one: "id" 1,
// "width", "height", "length", "file_names"), "annotations", one per object
// seen in any frame ("id" its id, "video_id" 1, "category_id" its shape's
// class, "segmentations" {"size": [h, w], "counts": [...]} or null per
// frame, "areas" and "bboxes" per frame (null where it is not seen),
// "occlusion" per frame (ovis_occlusion(), null where the object has no
// row), "iscrowd" 0, "width", "height", "length"), and "categories", one
// per shape of the shape table. Throws std::runtime_error on a line that
// vis_frame_lines() did not write.
std::string vis_document(const Scenario &scenario, const std::string &video, const std::string &ext,
                         const std::vector<std::string> &frames);

// A dataset's file over the sequences' own files (name, text), in order:
// video ids and annotation ids run on from one sequence to the next (so
// that every object of the dataset is its own track); the file names stay
// relative to the folder that holds the sequences, each starting with its
// sequence's name, which is how the evaluators name a video. Throws
// std::runtime_error naming a sequence whose file does not parse.
std::string merge_vis(const std::vector<std::pair<std::string, std::string>> &sequences);

} // namespace syr
