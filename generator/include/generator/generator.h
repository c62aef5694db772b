// The generator core: what sy-render, the Python shim and the GStreamer
// element share, so that one scenario gives the same frames and truth
// through each of them. Front ends include this header alone; the headers
// it gathers are the core's parts, one job each.
//
//   scenario.h        what a sequence is made of; built in, random or JSON
//   shapes.h          the shape table: one record per shape
//   camera.h          the camera's pan, shake and gain in each frame
//   appearance.h      an object's colour, noise and edge softness over time
//   scenario_json.h   scenarios read from and written back to JSON
//   scenario_file.h   scenario files read within the same limits everywhere
//   sequence.h        the objects in motion, frame by frame
//   random_state.h    a run's own random() state, switched in while it draws
//   ground_truth.h    boxes and visibility counted from painted pixels
//   masks.h           visible and amodal masks as COCO run lengths
//   coco.h            COCO instances of a sequence and of a dataset
//   flow.h            optical flow from the objects' motion, .flo files
//   detections.h      synthetic detections derived from the ground truth
//   y4m.h             the YUV4MPEG2 stream
//   ordered_pipeline.h  work beside each other, results in frame order
//   outputs.h         the table of per-frame outputs and their files
//   mot_files.h       row files and seqinfo.ini of the MOTChallenge layout
//   dataset_plan.h    a dataset's seeds and scenes
//   dataset_json.h    a dataset's ranges and dataset.json
//   difficulty.h      --difficulty: named sets of a dataset's ranges
//   stats.h           how hard a sequence is: births, crossings, ...
//   text_out.h        the number format of the row files, errno messages
#pragma once

#include "generator/appearance.h"
#include "generator/camera.h"
#include "generator/coco.h"
#include "generator/dataset_json.h"
#include "generator/dataset_plan.h"
#include "generator/detections.h"
#include "generator/difficulty.h"
#include "generator/flow.h"
#include "generator/ground_truth.h"
#include "generator/masks.h"
#include "generator/mot_files.h"
#include "generator/ordered_pipeline.h"
#include "generator/output_error.h"
#include "generator/outputs.h"
#include "generator/png_writer.h"
#include "generator/random_state.h"
#include "generator/scenario.h"
#include "generator/scenario_file.h"
#include "generator/scenario_json.h"
#include "generator/scene_coordinates.h"
#include "generator/sequence.h"
#include "generator/shapes.h"
#include "generator/splitmix64.h"
#include "generator/stats.h"
#include "generator/text_out.h"
#include "generator/y4m.h"
