#include "generator/frames/frame_producer.h"

#include "generator/scene/scenario.h"

namespace syr {

bool FrameProducer::finished() const {
    return number_ >= sequence_.scenario().frames;
}

sy::image FrameProducer::next() {
    // The step past a frame waits until the next one is asked for, so that
    // the last frame's objects stay for its ground truth.
    if (number_ > 0) {
        sequence_.step();
    }
    ++number_;
    sequence_.turn_at_borders();
    return sequence_.render();
}

} // namespace syr
