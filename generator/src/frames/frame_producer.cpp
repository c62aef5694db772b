#include "generator/frames/frame_producer.h"

#include "generator/scene/scenario.h"

namespace syr {

FrameProducer::FrameProducer(const Scenario &scenario)
    : sequence_(world_scenario(scenario)), frames_(scenario.frames), step_(scenario.frame_step) {}

sy::image FrameProducer::next() {
    // The step past a frame waits until the next one is asked for, so that
    // the last frame's objects stay for its ground truth.
    // The world frames between two shown ones are moved through as the
    // shown ones are, unpainted.
    for (int32_t k = 0; number_ > 0 && k < step_; ++k) {
        if (k > 0) {
            sequence_.turn_at_borders();
        }
        sequence_.step();
    }
    ++number_;
    sequence_.turn_at_borders();
    return sequence_.render();
}

} // namespace syr
