// The plan of a dataset: which sequences there are, the seed of each, and
// the random scenario that each one draws from the dataset's ranges.
//
// The rules, exactly (they are what makes a dataset reproducible, sharded
// or not, on every machine):
//
// - Sequence i (0-based; its name ends in i + 1) has the seed
//     seed_i = low 32 bits of splitmix64(base * 2^32 + i)
//   where base is --seed and splitmix64(x) is Vigna's finaliser of
//   x + 0x9e3779b97f4a7c15 (the first output of a splitmix64 generator whose
//   state is x).
// - Its scenario comes from a splitmix64 generator of its own, started from
//   the state seed_i * 2^32 ^ 0x243f6a8885a308d3, so it depends on seed_i
//   alone. A whole number in lo..hi is lo + ((next >> 32) * (hi - lo + 1) >> 32);
//   a real one is lo + (hi - lo) * u in double precision, u being the top 53
//   bits of next times 2^-53, rounded once to single precision.
// - Draws, in this order: the background's luma, Cb, Cr, noise, tile and
//   contrast; the number of objects; then for each object its shape (a
//   whole number n in 0..size - 1 picks random_shapes_v1[n] of shapes.h:
//   rect, circle, polygon), its size a (for a rect also its height), x in
//   0..max(W - w, 1) - 1 and y likewise, Y, Cb, Cr, noise, edge_smooth,
//   speed x, speed y, growth g and its period p. A circle's radius is
//   max(a / 2, 2), a polygon is the five-pointed star of star_vertices(a),
//   spanning a x a. An object with g = 0 does not grow;
//   otherwise its scale swings from 1 to 1 + g and back every p frames
//   (scale_rate = g / (p / 2) in single precision, scale_period = p).
// - Then the objects' timelines (draw_timelines below), from a stream of
//   their own.
// - And from a third splitmix64 generator of the sequence's own, started
//   from the state seed_i * 2^32 ^ 0xa4093822299f31d0 (so the draws above
//   stay as they were): the look-alikes k; the camera's pan on x and on y,
//   its shake, its shake seed (the top 32 bits of the next output) and its
//   gains at the first and the last frame; then a luma drift for each
//   object. These draws are made whatever the ranges; only ranges that
//   differ from their defaults use them, so a default dataset keeps its
//   bytes:
//   - lookalikes k >= 2: objects 2..k (as far as there are) take object 1's
//     shape, size, growth and colour (and its luma drift below), each moved
//     left and up where needed so that its box starts inside the image
//     (before the timelines are given, which may move it again);
//   - a camera, when camera_pan, camera_shake or camera_gain is not its
//     default: waypoints [0, 0, 1] and [pan x, pan y, F] (F the frames;
//     only the first for one frame), a shake of the drawn amplitude on both
//     axes, gain keyframes [1, first] and [F, last];
//   - a luma drift d, when luma_drift is not [0, 0] and F > 1: the keyframe
//     {"frame": F, "color": [clamp(Y + d, 0, 1), Cb, Cr]}.
// - A frame step K, when frame_step is not [1, 1]: a whole number in its range
//   from a fourth splitmix64 generator of the sequence's own, started from
//   the state seed_i * 2^32 ^ 0x452821e638d01377; the sequence then shows
//   every K-th of the base's frames, (frames - 1) / K + 1 of them, at the
//   fps / K, and writes gt/timestamps.txt.
// - The detector's knobs det_miss_rate, det_burst_start, det_false_positives,
//   det_duplicates and det_jitter_scale, in that order, each lo + (hi - lo) u
//   in double precision from a fifth generator of the sequence's own,
//   started from seed_i * 2^32 ^ 0xbe5466cf34e90c6c, drawn whatever the
//   ranges and used where a range is not [-1, -1].
// - random() is then seeded with seed_i before the sequence is rendered, and
//   its detections (--detections) are seeded with seed_i too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/scene/scenario.h"
#include "generator/truth/stats.h"

namespace syr {

inline constexpr int32_t max_dataset = 100000;

struct IntRange {
    int32_t lo = 0;
    int32_t hi = 0;
};

struct RealRange {
    double lo = 0.0;
    double hi = 0.0;
};

// What the scenes of a dataset are drawn from, each an inclusive [min, max].
// Defaults are in dataset_defaults(); sizes follow the image.
struct DatasetRanges {
    IntRange objects;              // objects per sequence
    IntRange object_size;          // side a of an object's box, pixels
    IntRange speed;                // each axis, pixels per frame
    RealRange luma;                // an object's Y
    RealRange chroma;              // an object's Cb and Cr, each
    RealRange noise;               // an object's noise
    RealRange edge_smooth;         // an object's edge softness
    RealRange growth;              // largest scale minus 1 (0: no growth)
    IntRange growth_period;        // frames of one grow-and-shrink swing
    RealRange background_luma;     // the background's Y
    RealRange background_chroma;   // its Cb and Cr, each
    RealRange background_noise;    // its noise
    IntRange background_tile;      // side of its tiles; [0, 0] for a plain one
    RealRange background_contrast; // largest luma step of a tile
    // Lifetimes, borders, paths, speed changes and depth (timeline_draws);
    // their defaults draw none of these.
    IntRange appear;        // an object's first frame, from 1
    IntRange life;          // the frames it lives; 0: to the end
    RealRange exit;         // share of objects that leave through the border for good
    RealRange wrap;         // share that re-enter on the opposite side
    RealRange outside;      // share that start just off the left or right border, heading in
    IntRange path;          // waypoints of a path in place of the speed; 0: none
    RealRange pause;        // chance that a waypoint keeps the place before it
    IntRange accel;         // acceleration of each axis, pixels a frame
    IntRange accel_every;   // frames between two speed-ups
    IntRange walk_jitter;   // a random walk's change of each axis; 0: none
    IntRange walk_every;    // frames between two of its changes
    IntRange depth;         // an object's depth at each keyframe
    IntRange depth_changes; // depth keyframes after the first
    // Look-alikes, looks over time and the camera; their defaults draw
    // nothing that changes a scene.
    IntRange lookalikes;   // objects that share the first one's shape, size and colour
    RealRange luma_drift;  // change of an object's Y by the last frame
    IntRange camera_pan;   // the camera's travel on each axis, pixels
    IntRange camera_shake; // its largest shake on each axis, pixels
    RealRange camera_gain; // its gain at the first and at the last frame
    // The frame step of each sequence (Scenario::frame_step): of the base's
    // frames, every K-th world frame is shown; its default draws none.
    IntRange frame_step;
    // The detector of each sequence: its detections' knobs
    // (detection_options.h) drawn from these; [-1, -1], the default, keeps
    // the base scenario's value.
    RealRange det_miss_rate;
    RealRange det_burst_start;
    RealRange det_false_positives;
    RealRange det_duplicates;
    RealRange det_jitter_scale;
};

// The ranges for frames of width x height, with s the smaller side:
// objects [2, 12], object_size [max(s/16, 4), max(s/5, that)], speed [-6, 6],
// luma [0.25, 1], chroma [0, 1], noise [0, 0.08], edge_smooth [0, 1],
// growth [0, 0.5], growth_period [100, 400], background_luma [0.1, 0.6],
// background_chroma [0.4, 0.6], background_noise [0, 0.05],
// background_tile [max(s/24, 4), max(s/8, 4)], background_contrast [0, 0.2];
// and none of the timeline's: appear [1, 1], life [0, 0], exit [0, 0],
// wrap [0, 0], outside [0, 0], path [0, 0], pause [0, 0], accel [0, 0],
// accel_every [10, 10], walk_jitter [0, 0], walk_every [5, 5], depth [0, 0],
// depth_changes [0, 0]; lookalikes [0, 0], luma_drift [0, 0], camera_pan
// [0, 0], camera_shake [0, 0], camera_gain [1, 1]; frame_step [1, 1]; and the
// det_ ranges [-1, -1] (the base's detector).
DatasetRanges dataset_defaults(int32_t width, int32_t height);
// Whether a range is at its default, for dataset.json, which names the
// look-alike, drift and camera ranges only when they are not.
bool at_default(IntRange r, IntRange d);
bool at_default(RealRange r, RealRange d);

// Sets the camera's ranges for the sequences of base: a pan of up to pan
// pixels on each axis and a shake of shake.lo..shake.hi, both cut down to
// what the background's canvas may be (the image, the pan and twice the
// shake within max_side pixels on each axis).
void fit_camera_travel(DatasetRanges &ranges, const Scenario &base, int32_t pan, IntRange shake);
// Gives the random scenario of --objects a camera, drawn as a dataset's
// sequence draws it (seed in the place of seed_i) from the ranges
// camera_pan [-s/4, s/4], camera_shake [0, 2] (cut down by
// fit_camera_travel where the frame is wide or tall), camera_gain
// [0.7, 1.3]; no random() draw, so the objects are those of the scenario
// without it.
void add_random_camera(Scenario &scenario, uint32_t seed);
// Whether the timeline's ranges are all at their defaults (dataset.json
// lists them only when one is not).
bool timeline_ranges_default(const DatasetRanges &ranges);

// Gives the objects of a drawn scenario their timelines from the ranges,
// from a splitmix64 generator of their own started from the state
// seed * 2^32 ^ 0x13198a2e03707344 (so the scenario's other draws are the
// same with or without them). Draws, in this order: the shares exit, wrap,
// outside and pause; then for each object its first frame a (appear), its
// life l, a number u for its border (exit when u < exit, wrap when u < exit
// + wrap), a number v and a side (0: left, 1: right) for a start outside
// (when v < outside), the path's waypoint count n and for each waypoint x,
// y and a number w for a pause (when w < pause, the waypoint keeps the
// place before it; the waypoints' frames are spread evenly over the
// sequence, (frames - 1) x j / (n - 1)), the acceleration's x, y and period,
// the walk's jitter, period and seed, and the depth changes m with the m + 1
// depths (keyframes spread evenly, frames x j / (m + 1)). A path replaces
// the speed, border, start outside, acceleration and walk. The walk keeps
// each axis within the largest magnitude of the speed range (at least 1).
void draw_timelines(Scenario &scenario, const DatasetRanges &ranges, uint32_t seed);

// The ranges with which sy-render --objects N --events draws its objects'
// timelines (draw_timelines, with --seed): appear [1, frames / 3 + 1], life
// [0, frames], exit [0.2, 0.2], wrap [0.2, 0.2], outside [0.2, 0.2], path
// [0, 3], pause [0.3, 0.3], accel [-1, 1], accel_every [10, 30], walk_jitter
// [0, 1], walk_every [4, 12], depth [-2, 2], depth_changes [0, 2], the speed
// range -6..6 of the random scenario bounding the walk.
DatasetRanges events_ranges(int32_t width, int32_t height, int32_t frames);

// Checks each range (min <= max, and within what a scenario takes); throws
// InputError naming dataset.<field>.
void validate_ranges(const DatasetRanges &ranges);

uint64_t splitmix64(uint64_t x);
uint32_t sequence_seed(uint32_t base, uint32_t index);

// "<name>-0001" for index 0: four digits, more when count needs them.
std::string sequence_name(const std::string &name, int32_t index, int32_t count);

// The scenario of sequence seed `seed`: base's size, frames, format, fps and
// detections, with the background and objects drawn from the ranges.
Scenario draw_scenario(const Scenario &base, const DatasetRanges &ranges, uint32_t seed);

struct PlannedSequence {
    int32_t index = 0; // 0-based
    std::string name;
    uint32_t seed = 0;
    Scenario scenario;
    // For a counterfactual twin (twins.h), the sequence that it is the twin
    // of and the factor that it is without; empty for the others.
    std::string twin_of;
    std::string without;
    // What its ground truth holds (count_gt_text of its gt.txt), for
    // dataset.json; filled by the caller once every sequence is whole.
    SequenceStats stats;
};

// Every sequence of a dataset of count sequences, validated; throws
// InputError naming the sequence and the field of a drawn scenario that a
// range allowed but the renderer does not take.
std::vector<PlannedSequence> plan_dataset(const Scenario &base, const DatasetRanges &ranges, const std::string &name,
                                          int32_t count, uint32_t base_seed);

} // namespace syr
