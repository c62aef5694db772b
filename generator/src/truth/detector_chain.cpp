/*
 * Walks an object's state forward frame by frame, starting from the nearest one in the cache. Each
 * step seeds its own stream, so a walk begun midway ends in the same state as one from frame 1.
 * One lock covers the whole of at(), the walk included.
 */
#include "truth/detector_chain.h"

#include <cmath>

#include "generator/scene/splitmix64.h"
#include "truth/detector_draws.h"

namespace syr {
namespace {

// The frame takes the low 17 bits and the id those above; ids below 2^15 stay clear of the seed's
// bits.
SplitMix64 stream(uint32_t seed, int32_t id, int32_t frame) {
    return SplitMix64(
        ((static_cast<uint64_t>(seed) << 32) | (static_cast<uint64_t>(id) << 17) | static_cast<uint64_t>(frame)) ^
        0xbb67ae8584caa73bULL);
}

} // namespace

DetectorChain::DetectorChain(const DetectionOptions &options, uint32_t seed) : options_(options), seed_(seed) {}

ChainState DetectorChain::first(int32_t id) const {
    SplitMix64 rng = stream(seed_, id, 1);
    ChainState s;
    // A burst_start of 0.1 and a burst_length of 5 give 0.1 / (0.1 + 0.2) = 1/3.
    const double settled = options_.burst_start / (options_.burst_start + 1.0 / options_.burst_length);
    s.lost = rng.unit() < settled;
    if (options_.jitter_scale > 0.0) {
        for (double &e : s.shift) {
            e = detector_draws::standard(rng);
        }
    }
    return s;
}

void DetectorChain::step(ChainState &s, int32_t id, int32_t frame) const {
    SplitMix64 rng = stream(seed_, id, frame);
    const double u = rng.unit();
    s.lost = s.lost ? !(u < 1.0 / options_.burst_length) : u < options_.burst_start;
    if (options_.jitter_scale > 0.0) {
        const double c = options_.jitter_correlation;
        const double fresh = std::sqrt(1.0 - c * c);
        for (double &e : s.shift) {
            e = c * e + fresh * detector_draws::standard(rng);
        }
    }
}

ChainState DetectorChain::at(int32_t id, int32_t frame) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Object &o = objects_[id];
    // The first mark is frame 1, so marks is never empty below.
    if (o.marks.empty()) {
        o.marks.push_back(first(id));
    }
    // Start from the latest state known at or before the frame.
    const auto mark = std::min(static_cast<size_t>((frame - 1) / every), o.marks.size() - 1);
    // Frame 600 starts from mark 2, frame 513, or from the last mark if the walk has not come that
    // far.
    int32_t from = 1 + static_cast<int32_t>(mark) * every;
    ChainState state = o.marks[mark];
    for (const Known &k : o.recent) {
        if (k.frame != 0 && k.frame <= frame && k.frame > from) {
            from = k.frame;
            state = k.state;
        }
    }
    for (int32_t f = from + 1; f <= frame; ++f) {
        step(state, id, f);
        // Marks are added only in sequence, so that index k stays frame 1 + 256 k.
        if ((f - 1) % every == 0 && static_cast<size_t>((f - 1) / every) == o.marks.size()) {
            o.marks.push_back(state);
        }
    }
    o.recent[o.next] = {frame, state};
    o.next = (o.next + 1) % recent_count;
    return state;
}

} // namespace syr
