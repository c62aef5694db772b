// The part of a detector that it carries from one world frame to the next
// for each object: whether it has lost the object (bursts of misses) and
// the AR(1) shifts of the box's edges. Internal to the core.
//
// The state of object id in frame f is a function of the seed, the id and
// f alone: frame 1 draws it afresh, frame f > 1 steps it from frame f - 1
// with draws of a stream of its own. So frames may be asked for on any
// thread in any order and get the same state; the cache only saves the
// walk from frame 1 (a state every 256 frames, and the last few asked).
//
// The rule, exactly. Frame f of object id draws from the splitmix64 state
// ((seed << 32) | (id << 17) | f) ^ 0xbb67ae8584caa73b, f < 2^17. Its first
// uniform u decides the burst: in frame 1 the object is lost when
// u < burst_start / (burst_start + 1 / burst_length) (the share of lost
// frames, so the chain starts settled); later a seen object becomes lost
// when u < burst_start, a lost one is seen again when u < 1 / burst_length.
// Then, where jitter_scale > 0, each edge (left, top, right, bottom in that
// order) draws a standard score z (detector_draws.h): its shift is z in
// frame 1, and c e + sqrt(1 - c^2) z after the shift e of the frame before,
// c being jitter_correlation, so it has variance 1 and lag-one
// correlation c in every frame.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "generator/scene/detection_options.h"

namespace syr {

struct ChainState {
    bool lost = false;
    std::array<double, 4> shift{}; // left, top, right, bottom; variance 1
};

class DetectorChain {
public:
    DetectorChain(const DetectionOptions &options, uint32_t seed);

    // The state of the object in world frame (1-based, < 2^17); thread-safe.
    ChainState at(int32_t id, int32_t frame);

private:
    static constexpr int32_t every = 256;
    static constexpr size_t recent_count = 16;
    struct Known {
        int32_t frame = 0; // 0: none
        ChainState state;
    };
    struct Object {
        std::vector<ChainState> marks; // frame 1 + every * k
        std::array<Known, recent_count> recent{};
        size_t next = 0;
    };
    ChainState first(int32_t id) const;
    void step(ChainState &state, int32_t id, int32_t frame) const;

    DetectionOptions options_;
    uint32_t seed_;
    std::mutex mutex_;
    std::unordered_map<int32_t, Object> objects_;
};

} // namespace syr
