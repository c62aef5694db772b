#include "run_sizing.h"

#include <algorithm>
#include <malloc.h>
#include <string_view>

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

std::optional<int32_t> dataset_jobs(int32_t cores, int32_t shards, const char *shards_per_host) {
    int64_t sharing = std::max(shards, 1);
    if (shards_per_host != nullptr) {
        // Digits only: no sign, no space, nothing after them.
        const std::string_view text(shards_per_host);
        int64_t n = 0;
        for (const char ch : text) {
            if (ch < '0' || ch > '9' || n > max_shards_per_host) {
                return std::nullopt;
            }
            n = n * 10 + (ch - '0');
        }
        if (text.empty() || n < 1 || n > max_shards_per_host) {
            return std::nullopt;
        }
        sharing = n;
    }
    return static_cast<int32_t>(std::max<int64_t>(std::max(cores, 1) / sharing, 1));
}

void tune_heap() {
    // Frames and their encodings are blocks of a megabyte or more, made for
    // every frame and freed (with workers, on another thread). glibc would
    // map each afresh and give it back to the kernel when freed, so every
    // frame, and every save's copy of it, would fault its pages in again, on
    // one thread as on many (a save then took four times as long); kept in
    // the heap, they are reused. The frames in flight bound what the heap
    // holds, as long as the threads share it: an arena of each thread's own
    // would keep what that thread freed, the threads' number of times over.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(in_flight_budget / 16)); // 32 MiB, the most every glibc takes
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(in_flight_budget));
    mallopt(M_ARENA_MAX, heap_arenas);
}

} // namespace syr
