// How many threads a run starts and how many frames it keeps in flight.
// Memory follows the frames in flight, not the threads: one thread renders
// (it alone draws from random()), and beyond the cores more encoders only
// wait, while each would hold frames and a heap of its own. So --jobs is
// capped, the frames in flight are capped by a memory budget, and the heap
// is kept to a few arenas that every thread shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace syr {

// Memory that a run may take at most, about: the renderer's state and the
// frames in flight. One frame is always handed on, even where it alone
// takes more.
inline constexpr size_t in_flight_budget = size_t{512} << 20;

// The most threads that can help: the renderer keeps about this many
// encoders per core busy.
inline constexpr int32_t threads_per_core = 2;

// glibc's arenas once threads run: each would keep the frames that its
// thread freed, so their number, not the frames', would set the memory.
inline constexpr int heap_arenas = 2;

struct RunSizing {
    int32_t workers = 0;  // threads beside the renderer (0: none started)
    size_t in_flight = 1; // frames handed in and not yet written
};

// For a run of frames of width x height with --jobs jobs on a machine of
// cores cores.
RunSizing run_sizing(int32_t width, int32_t height, int32_t jobs, int32_t cores);

// --jobs of a dataset shard when none is given: one machine's cores shared
// among the shards that run on it at once, so that they keep every core busy
// without starting more threads than there are cores. Those shards are
// shards_per_host where that names a whole number from 1 to
// max_shards_per_host (the
// environment's SY_SHARDS_PER_HOST), else all the run's shards (M of
// --shard K/M, as when they are started together on one machine). At least
// 1. nullopt when shards_per_host is set to anything else.
inline constexpr int32_t max_shards_per_host = 1024;
std::optional<int32_t> dataset_jobs(int32_t cores, int32_t shards, const char *shards_per_host);

// Sets the heap up for a run, threaded or not: big blocks kept for reuse
// rather than mapped afresh, and few arenas. Call before any worker starts.
void tune_heap();

} // namespace syr
