// The sequence renderer's work, beside floors measured in the same run.
//
// BM_SequenceFrame: one frame of sy-render's built-in scenario (640x480
// Y/Cb/Cr, eight objects): paint every object over a copy of the background
// and save the frame; the time per frame, and frames_per_s.
//
// The save alone, beside fwrite, is measured in bench_save.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "scenario.h"
#include "sequence.h"
#include "sypolygon.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string scratch_path(const char *name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/sy_bench_" + std::to_string(getpid()) + "_" +
           name;
}

void BM_SequenceFrame(benchmark::State &state) {
    srandom(1);
    syr::Sequence sequence(syr::builtin_scenario(640, 480, 100));
    const std::string path = scratch_path("frame.ppm");
    for (auto _ : state) {
        sequence.turn_at_borders();
        const sy::image frame = sequence.render();
        if (frame.to_disk(path.c_str()) != 1) {
            state.SkipWithError("the frame could not be saved");
            break;
        }
        sequence.step();
    }
    std::remove(path.c_str());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequenceFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
