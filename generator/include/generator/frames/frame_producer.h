// A scenario's frames in order, each made once: the one way through a
// sequence for every front end. Each next() moves the objects past the
// frame before, turns the bouncing ones at the borders and paints, so no
// caller can call these in another order. What a frame is counted from (its
// objects) stays as it is until the next frame is asked for; a snapshot()
// keeps it beyond that, for work on other threads.
#pragma once

#include <cstdint>

#include "generator/frames/sequence.h"
#include "sypolygon.hpp"

namespace syr {

struct Scenario;

class FrameProducer {
public:
    // Builds the sequence, which paints the background (drawing from
    // random()); throws std::runtime_error when the library cannot make it.
    // The sequence runs in world frames (world_scenario()), of which every
    // frame_step-th is shown.
    explicit FrameProducer(const Scenario &scenario);

    // The sequence's world (a random one as it was drawn).
    const Scenario &scenario() const { return sequence_.scenario(); }
    // The number (from 1) of the frame that next() gave last; 0 before the
    // first.
    int32_t number() const { return number_; }
    // The world frame (from 1) that it shows.
    int32_t world() const { return 1 + ((number_ - 1) * step_); }
    // The background as painted once (Sequence::background()).
    const sy::image &background() const { return sequence_.background(); }
    // Whether every frame of the scenario has been given.
    bool finished() const { return number_ >= frames_; }

    // The next frame, drawing from random(): a copy of the background with
    // every shown object painted over it, as Sequence::render() makes it.
    // Null when the image library cannot make it; the frame counts as given
    // all the same. Must not be called once finished().
    sy::image next();

    // The objects of the frame that next() gave last.
    const FrameObjects &objects() const { return sequence_.objects(); }
    // A copy of them that stays when the producer moves on; throws
    // std::runtime_error when the library cannot copy a polygon.
    FrameObjects snapshot() const { return sequence_.snapshot(); }

private:
    Sequence sequence_;
    int32_t frames_;
    int32_t step_;
    int32_t number_ = 0;
};

} // namespace syr
