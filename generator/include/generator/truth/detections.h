// Synthetic detections: what a detector of known quality would report for
// each frame, derived from the ground truth, for testing a tracker without a
// detector. Lines in the MOTChallenge det.txt layout, and for each line where
// it comes from (its provenance).
//
// The knobs are DetectionOptions (scene/detection_options.h).
//
// The rule, exactly. Every number comes from splitmix64 generators of the
// detector's own (never random(), so turning detections on changes no
// frame). Frame f (the world frame: with a frame step, the lines carry the
// number of the frame shown) starts its main one afresh from the state
// (seed << 32 | f) ^ 0x6a09e667f3bcc909, and its second one, for the
// failure models, from (seed << 32 | f) ^ 0x3c6ef372fe94f82b; each object's
// state carried over frames has a stream of its own (detector_chain.h in
// the core's sources). So each frame's detections depend only on the seed,
// the frame and the ground truth. A uniform number u in [0, 1) is the top
// 53 bits of the next output times 2^-53; a whole number in lo..hi is
// lo + ((next >> 32) * (hi - lo + 1) >> 32). Then:
//
// 1. For each object of the ground truth, in its order, with visibility v:
//    - u < min(1, miss_rate + occluded_miss * (1 - v)) misses it, or with
//      bursts, while the object is lost, u < min(1, burst_miss +
//      occluded_miss * (1 - v)); nothing more is drawn for it.
//    - Otherwise the left, top, right and bottom edges of its box each move
//      by a whole number in -jitter..jitter, drawn in that order, and, with
//      jitter_scale, further by the nearest whole number to jitter_scale
//      times the box's width (height) times the edge's AR(1) shift of the
//      frame (halves away from zero). The box is then cut to the image; an
//      edge that passed its opposite is put back onto it, so the box keeps
//      at least one pixel.
//    - Its score is low + (high - low) * v + score_noise * (2u - 1), kept in
//      0..1 (u is drawn in every score model).
//    - With duplicates, the second stream's u < duplicates gives it a
//      second box: the first one's size, moved by the nearest whole number
//      to s (1 - duplicate_iou) / (1 + duplicate_iou), s its width or
//      height, in a direction drawn as a whole number in 0..3 (left, right,
//      up, down) before it; then cut to the image as above. It has the
//      first one's score.
// 2. False positives. With the defaults, n of them, n being the whole part
//    of false_positives, plus one when u < its fractional part (u is drawn
//    even when that part is 0). Each draws its width and height
//    in min_side..max_side (min_side = 4, max_side = max(4, the image's
//    smaller side / 4)), then its left in 0..W - width and its top in
//    0..H - height, then its score low + (high - low) * u from false_score.
//    With a false_positive_count of "poisson" or any fp_ share, they come
//    from the second stream instead: n as above or Poisson
//    (detector_draws.h), then for each a u that picks its place (fp_near,
//    fp_lookalike, fp_edge, the rest uniform, in that order of the shares)
//    and its box:
//    - near: an object drawn among those of visibility > 0 (its index in
//      0..count - 1), an axis (0..1: across, down), a side (0..1: back,
//      forward), a shift along the axis by a whole number in
//      ceil(s / 2)..s, s the object's side on that axis, and one across it
//      in -floor(t / 2)..floor(t / 2), t its other side: a box of the
//      object's size so moved;
//    - lookalike: an object drawn among all of the frame; a box of its
//      size, its left in 0..W - width and top in 0..H - height;
//    - edge: a size as a uniform one, an edge (0..3: left, top, right,
//      bottom) against which it lies, and its place along that edge;
//    - uniform: as with the defaults;
//    a near or lookalike one without an object to draw is uniform. Each is
//    cut to the image as the true boxes are; its score is drawn last.
// 3. With the "calibrated" score model the scores of 1. and 2. are
//    replaced, in line order once the frame's boxes are known, by
//    beta_order(a + b, a + 1) for a right detection and
//    beta_order(a + b, a) for a wrong one, from the second stream (the
//    reliability curve is in detection_options.h).
//
// The lines are those of the objects in their order, each object's
// duplicate after it, then the false positives. Scores are written with
// four decimals. All arithmetic is in double precision without fused
// operations: the lines are the same on every machine.
//
// Provenance: one line per detection, "line,kind,gt_id,iou", the line
// counted from 1 in the detection file, the kind one of tp, duplicate,
// fp_near, fp_lookalike, fp_edge and fp_uniform, gt_id the object's id for
// tp and duplicate and -1 for the false positives, and iou the box's IoU in
// pixels with that object's ground-truth box (for a false positive the
// largest with any object of the frame), six decimals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generator/scene/detection_options.h"

namespace syr {

struct Truth;
class DetectorChain;

enum class DetectionKind { tp, duplicate, fp_near, fp_lookalike, fp_edge, fp_uniform };
const char *detection_kind_name(DetectionKind kind);

struct Detection {
    // 0-based pixels: columns left .. left + width - 1.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    double score = 0.0;
    DetectionKind kind = DetectionKind::tp;
    int32_t gt_id = -1;
    // The IoU as a fraction of whole pixel counts.
    int64_t overlap = 0;
    int64_t joint = 0;

    double iou() const { return joint > 0 ? static_cast<double>(overlap) / static_cast<double>(joint) : 0.0; }
};

class Detector {
public:
    Detector(const DetectionOptions &options, uint32_t seed, int32_t width, int32_t height);

    // The detections of one (world) frame, 1-based, in line order. On any
    // thread, in any order of frames.
    std::vector<Detection> frame_detections(int32_t frame, const std::vector<Truth> &truth) const;

    // The same as lines: "frame,-1,left,top,width,height,score,-1,-1,-1\n",
    // 1-based pixels.
    std::string frame_lines(int32_t frame, const std::vector<Truth> &truth) const;

private:
    DetectionOptions options_;
    uint32_t seed_;
    int32_t width_;
    int32_t height_;
    // Shared by copies: its states depend on nothing but the seed.
    std::shared_ptr<DetectorChain> chain_;
};

// The det.txt lines of a frame's detections, as frame_lines() writes them;
// `number` is the frame number written in them.
std::string detection_lines(int32_t number, const std::vector<Detection> &detections);
// Their provenance lines, the first numbered first_line.
std::string provenance_lines(const std::vector<Detection> &detections, int64_t first_line);

} // namespace syr
