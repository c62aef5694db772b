// The objects of a scenario in motion: their polygons, the background, and
// one frame after another. Shared by sy-render and the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "scenario.h"
#include "sypolygon.hpp"

namespace syr {

class Sequence {
public:
    // Paints the background (drawing from random()) and builds the polygons;
    // throws std::runtime_error when the library cannot make them.
    explicit Sequence(const Scenario &scenario);

    const Scenario &scenario() const { return scenario_; }
    int32_t frame() const { return frame_; }
    const sy::image &background() const { return background_; }

    // Reverses the speed of every object whose next step would carry its box
    // past the image border, on that axis; call before the frame is used.
    void turn_at_borders();
    // The current frame: a copy of the background with every object painted
    // over it in order. Null when the image library cannot make it.
    sy::image render() const;
    // Moves every object one step by its speed and rescales the growing ones.
    void step();

    size_t size() const { return items_.size(); }
    // Object k as drawn in the current frame (its identity is k + 1).
    const sy::polygon &drawn(size_t k) const;
    // Object k's speed for the coming step, in pixels.
    void speed(size_t k, int16_t &dx, int16_t &dy) const { items_[k].shape.get_speed(dx, dy); }
    // Where object k's top-left corner goes over the next steps frames, as
    // the sequence will move it (turns at the borders included); throws
    // std::runtime_error when the library cannot copy a polygon.
    void motion_ahead(size_t k, int32_t steps, int32_t &dx, int32_t &dy) const;

private:
    struct Item {
        sy::polygon shape;  // at scale 1, moved by its speed
        sy::polygon scaled; // the drawing of a growing object in this frame
    };
    void rescale();

    Scenario scenario_;
    sy::image background_;
    std::vector<Item> items_;
    int32_t frame_ = 0;
};

} // namespace syr
