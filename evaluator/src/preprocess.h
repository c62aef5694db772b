// From the rows of a sequence to what the metrics score, as TrackEval's
// MOTChallenge box and MOTS evaluators prepare them.
#pragma once

#include <string>
#include <vector>

#include "readers.h"
#include "sequence_data.h"

namespace sye {

// TrackEval's IoU of boxes (left, top, width, height), rows a, columns b.
Matrix box_iou(const std::vector<BoxRow> &a, const std::vector<BoxRow> &b);

// Tracker boxes matched (IoU 0.5, by the assignment) to ground truth of a
// distractor class are removed (classes 2, 7, 8, 12; and 6 for MOT20), then
// every ground-truth row but the considered pedestrians; MOT15 has neither
// step but the consider flag. Ids are relabelled 0..n-1 in order.
SequenceData preprocess_boxes(const std::vector<std::vector<BoxRow>> &gt,
                              const std::vector<std::vector<BoxRow>> &tracker, const std::string &benchmark);

// Pedestrians (class 2) only; tracker masks not matched (mask IoU 0.5) and
// more than half inside the ignore region are removed.
SequenceData preprocess_masks(const MaskFile &gt, const MaskFile &tracker);

} // namespace sye
