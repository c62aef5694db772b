// How many threads a run starts and how many frames it keeps in flight.
// Memory follows the frames in flight, not the threads: one thread renders
// (it alone draws from random()), and beyond the cores more encoders only
// wait, while each would hold frames and a heap of its own. So --jobs is
// capped, the frames in flight are capped by a memory budget, and the heap
// is kept to a few arenas that every thread shares.
#pragma once

#include <cstddef>
#include <cstdint>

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

// Sets the heap up for a threaded run: big blocks kept for reuse rather
// than mapped afresh, and few arenas. Call before the workers start.
void tune_heap_for_threads();

} // namespace syr
