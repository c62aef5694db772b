#include "random_stream.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>

namespace sygst {
namespace {

// Held while any source's stream is the process's stream. A plain global
// lock, not one per element: the stream it guards is one per process.
std::mutex &stream_lock() {
    static std::mutex lock;
    return lock;
}

} // namespace

void RandomStream::reseed(uint32_t seed) {
    const std::lock_guard<std::mutex> guard(stream_lock());
    char *previous = initstate(seed, state_.data(), state_.size());
    if (previous == nullptr) {
        throw std::runtime_error("cannot start a random() stream");
    }
    // initstate() made this stream current; setstate() saves where it
    // stands into state_ and makes the previous one current again.
    setstate(previous);
    seeded_ = true;
}

RandomStream::Use::Use(RandomStream &stream) : previous_(nullptr) {
    if (!stream.seeded_) {
        throw std::logic_error("a random() stream used before it was seeded");
    }
    stream_lock().lock();
    previous_ = setstate(stream.state_.data());
    if (previous_ == nullptr) {
        stream_lock().unlock();
        throw std::runtime_error("cannot switch to a random() stream");
    }
}

RandomStream::Use::~Use() {
    setstate(previous_);
    stream_lock().unlock();
}

} // namespace sygst
