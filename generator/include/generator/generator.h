// The generator core: what sy-render, the Python shim and the GStreamer
// element share, so that one scenario gives the same frames and truth
// through each of them. Its folders are its layers, from the bottom up; a
// header includes only headers of its own layer and the layers below.
//
//   scene/     what a sequence is made of: scenario.h (built in, random or
//              JSON), shapes.h (the shape table), camera_types.h and
//              camera.h (its data and its rules), appearance.h (looks over
//              time), motion_kinds.h (the kinds of motion), motion_track.h
//              and motion.h (their state and their steps), keyframes.h,
//              detection_options.h, detector_profiles.h (named detectors),
//              input_error.h, scenario_json.h, scenario_file.h,
//              splitmix64.h, text_out.h (the number format of the row files,
//              errno messages)
//   frames/    frame_producer.h (a sequence's frames in order, the one way
//              through it), sequence.h (the objects in motion),
//              random_state.h (a run's own random() state),
//              ordered_pipeline.h (work beside each other, results in
//              frame order), scene_coordinates.h
//   truth/     frame_truth.h (a frame's truth as plain data),
//              ground_truth.h (boxes and visibility from painted pixels),
//              masks.h, flow.h, detections.h, stats.h
//   formats/   outputs.h (the table of per-frame outputs), output_files.h
//              (their files on disk: layout, whole-checks, gathered
//              files), frame_pipeline.h (each frame through the truth and
//              every output, to files or to memory), whole_files.h,
//              mot_files.h, camera_file.h,
//              png_writer.h, flo_file.h, y4m.h (and y4m_range.h), coco.h, ...
//   datasets/  dataset_plan.h (seeds and scenes), dataset_json.h,
//              difficulty.h (--difficulty), dataset_run.h (a shard's run
//              over the tree, resume), dataset_lock.h, sequence_dirs.h
//
// This header gathers them all; the front ends include what they use, so
// that a change to one header rebuilds only what uses it.
#pragma once

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_lock.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/datasets/dataset_run.h"
#include "generator/datasets/difficulty.h"
#include "generator/datasets/sequence_dirs.h"
#include "generator/datasets/twins.h"
#include "generator/formats/bdd100k.h"
#include "generator/formats/benchmark_classes.h"
#include "generator/formats/camera_file.h"
#include "generator/formats/camera_motion.h"
#include "generator/formats/coco.h"
#include "generator/formats/contact_sheet.h"
#include "generator/formats/flo_file.h"
#include "generator/formats/frame_pipeline.h"
#include "generator/formats/kitti.h"
#include "generator/formats/mot_files.h"
#include "generator/formats/output_error.h"
#include "generator/formats/output_files.h"
#include "generator/formats/outputs.h"
#include "generator/formats/png_reader.h"
#include "generator/formats/png_writer.h"
#include "generator/formats/preview_output.h"
#include "generator/formats/vis.h"
#include "generator/formats/whole_files.h"
#include "generator/formats/y4m.h"
#include "generator/formats/y4m_range.h"
#include "generator/frames/frame_producer.h"
#include "generator/frames/ordered_pipeline.h"
#include "generator/frames/random_state.h"
#include "generator/frames/scene_coordinates.h"
#include "generator/frames/sequence.h"
#include "generator/scene/appearance.h"
#include "generator/scene/camera.h"
#include "generator/scene/camera_types.h"
#include "generator/scene/detection_options.h"
#include "generator/scene/detector_profiles.h"
#include "generator/scene/input_error.h"
#include "generator/scene/keyframes.h"
#include "generator/scene/motion.h"
#include "generator/scene/motion_kinds.h"
#include "generator/scene/motion_track.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_file.h"
#include "generator/scene/scenario_json.h"
#include "generator/scene/shapes.h"
#include "generator/scene/splitmix64.h"
#include "generator/scene/text_out.h"
#include "generator/truth/detections.h"
#include "generator/truth/flow.h"
#include "generator/truth/frame_truth.h"
#include "generator/truth/ground_truth.h"
#include "generator/truth/masks.h"
#include "generator/truth/occlusion.h"
#include "generator/truth/stats.h"
