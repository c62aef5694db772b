#include "generator/frames/random_state.h"

#include <cstdlib>
#include <stdexcept>

namespace syr {

RandomState::RandomState(uint32_t seed) {
    reseed(seed);
}

void RandomState::reseed(uint32_t seed) {
    const std::lock_guard<std::mutex> guard(random_state_lock());
    char *previous = initstate(seed, state_.data(), state_.size());
    if (previous == nullptr) {
        throw std::runtime_error("cannot start a random() state");
    }
    // initstate() made this state current; setstate() saves where it stands
    // into state_ and makes the previous one current again.
    setstate(previous);
}

RandomState::Use::Use(RandomState &state) : lock_(random_state_lock()), previous_(setstate(state.state_.data())) {
    if (previous_ == nullptr) {
        throw std::runtime_error("cannot switch to a random() state");
    }
}

RandomState::Use::~Use() {
    setstate(previous_);
}

} // namespace syr
