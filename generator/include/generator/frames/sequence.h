// The objects of a scenario in motion: their polygons, the background, and
// one frame after another. Shared by sy-render and the benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "generator/scene/camera_types.h"
#include "generator/scene/motion_track.h"
#include "sypolygon.hpp"

namespace syr {

class PaintedCache;
struct Scenario;

// The objects of one frame as drawn, apart from the sequence that moves
// them: what the frame's ground truth is counted from, on any thread, while
// the sequence moves on. It refers to the sequence's scenario, so the
// sequence must outlive it.
class FrameObjects {
public:
    const Scenario &scenario() const { return *scenario_; }
    int32_t frame() const { return frame_; }
    size_t size() const { return items_.size(); }
    // Object k as drawn in this frame, in image coordinates (its identity is
    // k + 1); when it is not shown, its polygon is not visible and holds no
    // meaning.
    const sy::polygon &drawn(size_t k) const;
    // Whether object k is painted in this frame: within its life, not gone
    // through the border, and near enough to be placed.
    bool shown(size_t k) const { return items_[k].shown; }
    // Every object's index in the frame's painting order: deepest first,
    // equal depths in the scenario's order. Later ones cover earlier ones.
    const std::vector<size_t> &order() const { return order_; }
    // Where object k's top-left corner goes in the image over the next steps
    // frames, as the sequence will move it (turns at the borders, speed
    // changes, paths and the camera's own motion included; a wrap counts as
    // the way on, not as the jump back); throws std::runtime_error when the
    // library cannot copy a polygon.
    void motion_ahead(size_t k, int32_t steps, int32_t &dx, int32_t &dy) const;
    // Where the ground truth keeps the painted pixels of the objects that
    // only move (only_moves()), shared by the sequence and its snapshots;
    // null where there is none.
    PaintedCache *painted_cache() const { return cache_.get(); }
    bool only_moves(size_t k) const { return !items_[k].scaled; }
    // The camera in this frame (camera.h).
    const CameraState &camera() const { return camera_; }

private:
    friend class Sequence;
    struct Item {
        sy::polygon shape;  // at scale 1, at the track's place in the scene
        sy::polygon scaled; // the drawing of a growing object in this frame
        sy::polygon view;   // with a camera: the drawing moved into the image
        motion::Track track;
        bool shown = true;
    };
    // Object k as drawn, in scene coordinates (where it meets the borders).
    const sy::polygon &in_scene(size_t k) const;
    // The extent of object k's drawing in a frame, wherever it is.
    motion::Extent extent_at(size_t k, int32_t frame) const;

    const Scenario *scenario_ = nullptr;
    std::vector<Item> items_;
    std::vector<size_t> order_;
    int32_t frame_ = 0;
    std::shared_ptr<PaintedCache> cache_;
    CameraState camera_;
};

class Sequence {
public:
    // Paints the background (drawing from random()) and builds the polygons;
    // throws std::runtime_error when the library cannot make them.
    explicit Sequence(const Scenario &scenario);
    // Its objects refer to its own scenario.
    Sequence(const Sequence &) = delete;
    Sequence &operator=(const Sequence &) = delete;
    ~Sequence();

    const Scenario &scenario() const { return scenario_; }
    int32_t frame() const { return objects_.frame(); }
    // The background as painted once: the image itself, or with a camera a
    // canvas that holds the image in every frame of the camera's path,
    // whose top-left pixel is the scene point background_origin().
    const sy::image &background() const { return background_; }
    void background_origin(int32_t &x, int32_t &y) const {
        x = origin_x_;
        y = origin_y_;
    }

    // Reverses the speed of every bouncing object whose next step would
    // carry its box past the image border, on that axis; call before the
    // frame is used.
    void turn_at_borders();
    // The current frame: a copy of the background (with a camera, its cut
    // at the camera's offset) with every shown object painted over it in the
    // frame's order, then the camera's gain on Y. Null when the image
    // library cannot make it.
    sy::image render() const;
    // Moves every object one step (motion.h), gives it its look in the new
    // frame, rescales the growing ones, places them in the camera's view and
    // orders them by their depth.
    void step();

    // The objects of the current frame.
    const FrameObjects &objects() const { return objects_; }
    // A copy of them that stays as it is when the sequence moves on; throws
    // std::runtime_error when the library cannot copy a polygon.
    FrameObjects snapshot() const;

private:
    void build_objects();
    // Puts the polygons at their tracks' places and scales for this frame.
    void place();
    // Wraps and exits in the current frame (motion::meet_border).
    void meet_borders();
    void reorder();
    // Colour, noise and edge softness of the frame (appearance.h).
    void restyle();
    // The drawings moved by the camera's offset into the image.
    void place_in_view();

    // Its own copy, apart from the header's readers, who need not see a
    // scenario to use a sequence.
    std::unique_ptr<const Scenario> own_scenario_;
    const Scenario &scenario_;
    sy::image background_;
    int32_t origin_x_ = 0;
    int32_t origin_y_ = 0;
    FrameObjects objects_;
};

} // namespace syr
