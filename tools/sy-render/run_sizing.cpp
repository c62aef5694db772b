#include "run_sizing.h"

#include <algorithm>
#include <malloc.h>

namespace syr {

RunSizing run_sizing(int32_t width, int32_t height, int32_t jobs, int32_t cores) {
    const int32_t threads = std::clamp(jobs, 1, threads_per_core * std::max(cores, 1));
    // The frame itself, its stream samples, and what its image and overlay
    // take while they are encoded: the converted copy, the interleaved
    // samples, the overlay's copy and its samples read back.
    const size_t frame = static_cast<size_t>(width) * static_cast<size_t>(height) * 3 * 6;
    // The renderer's own frame and state take about one frame's worth too.
    const size_t fit = std::max<size_t>(in_flight_budget / std::max<size_t>(frame, 1), 2) - 1;
    // Two frames per thread keep every worker busy while the renderer draws
    // the next one.
    return RunSizing{threads - 1, std::min(fit, 2 * static_cast<size_t>(threads))};
}

void tune_heap_for_threads() {
    // Frames and their encodings are blocks of a megabyte or more, made on
    // one thread and freed on another. glibc would map each afresh and give
    // it back to the kernel when freed, so every frame would fault its pages
    // in again on the render thread; kept in the heap, they are reused. The
    // frames in flight bound what the heap holds, as long as the threads
    // share it: an arena of each thread's own would keep what that thread
    // freed, the threads' number of times over.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(in_flight_budget / 16)); // 32 MiB, the most every glibc takes
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(in_flight_budget));
    mallopt(M_ARENA_MAX, heap_arenas);
}

} // namespace syr
