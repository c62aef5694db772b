// What a sequence is made of: the image, the background, and the objects
// with their shapes, looks and motion. Built in, drawn at random, or read
// from a JSON file; the renderer only ever sees this description.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator/scene/appearance.h"
#include "generator/scene/camera_types.h"
#include "generator/scene/detection_options.h"
#include "generator/scene/input_error.h"
#include "generator/scene/motion_kinds.h"
#include "sy_types.h"

namespace syr {

enum class Format { yc, luma };
// Its names, fields and ways are in the shape table (shapes.h).
enum class Shape { rect, circle, polygon };

// Limits of what the renderer accepts; the 16-bit coordinates of the library
// and the scene coordinates of the overlay (12 fraction bits, at least one
// unit per pixel) both hold up to 8192 pixels.
inline constexpr int32_t min_side = 16;
inline constexpr int32_t max_side = 8192;
inline constexpr int32_t max_frames = 100000;
inline constexpr int32_t max_objects = 1000;
inline constexpr int32_t max_speed = 1000;
inline constexpr float max_scale = 20.0f;
inline constexpr int32_t max_fps = 1000;
// Widest and tallest that an object may become: the ground truth counts its
// pixels with the library's fill, moving the polygon by its own extent.
inline constexpr int32_t max_extent = 32767;

struct Background {
    float color[3] = {0.35f, 0.5f, 0.5f};
    float noise = 0.03f;
    // Side of the square tiles of the texture in pixels; 0 paints a plain colour.
    int32_t tile = 40;
    // Largest change of a tile's luma from the background colour.
    float contrast = 0.12f;
};

// From its frame (0-based) on, the object has this depth.
struct DepthKey {
    int32_t frame = 0;
    int32_t depth = 0;
};

// When an object is in the scene and how deep it lies; the defaults are
// there from the first frame to the last, at depth 0. All frames are
// 0-based here (the scenario file counts from 1, as gt.txt does).
struct Timeline {
    // Drawn in the frames appear <= f < disappear.
    int32_t appear = 0;
    int32_t disappear = INT32_MAX; // INT32_MAX: never
    // Depth keyframes, frames strictly increasing; empty: depth 0 in every
    // frame. Deeper objects are painted first; equal depths in file order.
    std::vector<DepthKey> depth;

    bool whole_life() const { return appear == 0 && disappear == INT32_MAX; }
};

struct Object {
    Shape shape = Shape::rect;
    // Top-left corner of the object's box in the first frame.
    int32_t x = 0;
    int32_t y = 0;
    // The shape's own fields, as its record in the shape table reads them.
    int32_t width = 0;  // rect
    int32_t height = 0; // rect
    int32_t radius = 0; // circle
    // polygon: the ring, placed so that its top-left lands on (x, y).
    std::vector<sy_point> vertices;
    float color[3] = {0.5f, 0.5f, 0.5f};
    float noise = 0.0f;
    float edge_smooth = 0.0f;
    // The object is drawn at scale 1 + scale_rate x g, its top-left corner
    // kept, where g counts the frames of growth: frame - 1 when scale_period
    // is 0, otherwise a triangle wave that rises by one a frame for half the
    // period and falls back again (the object grows and shrinks in turn).
    float scale_rate = 0.0f;
    int32_t scale_period = 0;
    // How it moves from (x, y): at its speed, or along a path (motion_kinds.h).
    Motion motion;
    Timeline timeline;
    // Changes of colour, noise and edge softness over time (appearance.h);
    // none: the values above in every frame.
    std::vector<AppearanceKey> keyframes;
};

struct Scenario {
    int32_t width = 640;
    int32_t height = 480;
    int32_t frames = 100;
    Format format = Format::yc;
    // Frames per second of the y4m stream and the sequence's description.
    int32_t fps = 25;
    Background background;
    // In drawing order: later objects are painted over earlier ones. Object
    // k (from 0) has the identity k + 1.
    std::vector<Object> objects;
    // How the synthetic detections are made, when they are asked for.
    DetectionOptions detections;
    // Pan, shake and gain (camera_types.h); none: a still camera at the scene's
    // origin and a gain of 1.
    std::optional<Camera> camera;
    // The frames shown sample the world every frame_step world frames:
    // shown frame n (from 1) is world frame 1 + (n - 1) x frame_step, and
    // `frames` counts the frames shown. Motion, timelines, the camera and
    // the detector's states run in world frames.
    int32_t frame_step = 1;
};

// The world frame (1-based) that frame n (1-based) shows.
inline int32_t world_frame(const Scenario &scenario, int32_t n) {
    return 1 + ((n - 1) * scenario.frame_step);
}
// The scenario of the world that the frames sample: every world frame up
// to the last one shown, each shown (frame_step 1).
Scenario world_scenario(const Scenario &scenario);

// The concave polygon of the scenarios, built in and random: a five-pointed
// star whose box is side x side.
std::vector<sy_point> star_vertices(int32_t side);

// The built-in scenario, laid out for 640x480 and stretched to the size.
Scenario builtin_scenario(int32_t width, int32_t height, int32_t frames);
// count objects of every kind, drawn from random() with integer arithmetic
// only, so that a seed gives the same scenario on every machine.
Scenario random_scenario(int32_t width, int32_t height, int32_t frames, int32_t count);
// Checks the ranges that the renderer relies on; throws InputError naming
// the field (objects[k].name) at fault.
void validate_scenario(const Scenario &scenario);

// The depth of an object in a frame (0-based): that of its last keyframe
// at or before the frame, or of its first one before that.
inline int32_t depth_at(const Object &object, int32_t frame) {
    const std::vector<DepthKey> &keys = object.timeline.depth;
    if (keys.empty()) {
        return 0;
    }
    // The first keyframe after the frame (their frames increase).
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), frame, [](int32_t f, const DepthKey &k) { return f < k.frame; });
    return next == keys.begin() ? keys.front().depth : (next - 1)->depth;
}

// Frames of growth of an object in the given frame (0-based).
inline int32_t growth_at(const Object &object, int32_t frame) {
    if (object.scale_period <= 0) {
        return frame;
    }
    const int32_t t = frame % object.scale_period;
    return t <= object.scale_period / 2 ? t : object.scale_period - t;
}

// Scale of an object's drawing in the given frame (0-based), in single precision.
inline float scale_at(const Object &object, int32_t frame) {
    return 1.0f + object.scale_rate * static_cast<float>(growth_at(object, frame));
}

} // namespace syr
