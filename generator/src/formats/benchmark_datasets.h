// The files that a dataset gathers for the formats of other benchmarks,
// each laid out as its evaluators read a benchmark's tree. Internal to the
// core: the outputs table names them as its records' gathered files.
#pragma once

#include <string>
#include <vector>

#include "generator/formats/output_files.h"

namespace syr {

// DIR/kitti/: label_02/<kkkk>.txt, a relative link to the labels of
// sequence k (its place in the dataset, from 0), image_02/<kkkk>, one to its
// image_02/0000/ (its frames under KITTI's names), and
// evaluate_tracking.seqmap.training naming every sequence,
// written last, so that the seqmap is there only once the rest is. path is
// the seqmap's.
std::string kitti_tree_path(const DatasetTree &tree);
bool kitti_tree_whole(const std::string &path);
void gather_kitti(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                  const OutputSettings &settings);

// DIR/bdd100k/<NAME>-train/<seq>.json, a relative link to each sequence's
// labels:
// a folder of one file per sequence and nothing else, as the evaluators
// take it. Whole when it holds exactly the files of the sequences of the
// dataset's seqmap (DIR/seqmaps/<NAME>-train.txt), each a whole list.
std::string bdd100k_tree_path(const DatasetTree &tree);
bool bdd100k_tree_whole(const std::string &path);
void gather_bdd100k(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                    const OutputSettings &settings);

// DIR/annotations/<NAME>-vis.json: the sequences' VIS files as one
// (merge_vis()), file names relative to DIR/<NAME>-train/.
std::string vis_tree_path(const DatasetTree &tree);
bool vis_tree_whole(const std::string &path);
void gather_vis(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                const OutputSettings &settings);

// A run's own file of each, relative to its directory.
inline constexpr const char *kitti_labels_name = "label_02/0000.txt";
inline constexpr const char *bdd100k_labels_name = "bdd100k/labels.json";
inline constexpr const char *vis_instances_name = "annotations/vis.json";

} // namespace syr
