// A frame's ground truth on its buffer, as region-of-interest metas.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gst/gst.h>

#include "generator/truth/masks.h"
#include "generator/truth/occlusion.h"

namespace sygst {

// The name of the structure that each meta carries as its parameter.
inline constexpr const char *truth_structure = "sypolygon-truth";
// The name of the second parameter, the object's visible mask, where masks
// are asked for: "rle" (COCO's compressed run lengths over the whole frame,
// down each column, as gt_mots.txt's), "height" and "width" (the frame's
// size that the run lengths cover) and "area" (the visible pixels).
inline constexpr const char *mask_structure = "mask";

// The name of the parameter that says who hides the object, where the
// occlusion output is carried: one 64-bit field per occluder with the
// pixels that it covers, "outside" for those outside the image and "by-ID"
// for those that object ID paints over (gt/occlusion.txt's rows); none for
// an object wholly seen.
inline constexpr const char *occlusion_structure = "occlusion";

// One meta per object with pixels in the frame: its tight box (0-based) and
// id, of region type "object", with the visibility and its pixel counts as
// the meta's parameter. masks, when given, are the frame's visible masks in
// the order of truth (syr::visible_masks() of a width x height frame): each
// object that has one also gets it as a parameter. occlusion, when given,
// is the frame's (syr::frame_occlusion()): every object gets its occlusion
// parameter. The buffer must be writable.
void attach_truth(GstBuffer *buffer, const std::vector<syr::Truth> &truth,
                  const std::vector<syr::ObjectMask> *masks = nullptr, int32_t width = 0, int32_t height = 0,
                  const std::vector<syr::Occlusion> *occlusion = nullptr);

// The name of the custom meta (GstCustomMeta) that carries the frame's text
// of each output that the element's outputs property names: its structure
// has one string field per output, named by its kind ("kitti",
// "camera_motion", ...), which holds what the output's file holds of the
// frame.
inline constexpr const char *outputs_meta = "SyPolygonOutputsMeta";
// Registers the meta; once for the process, from any thread.
void register_outputs_meta();
// Attaches it with these (kind, text) fields; the buffer must be writable.
void attach_outputs(GstBuffer *buffer, const std::vector<std::pair<std::string, const std::string *>> &texts);

} // namespace sygst
