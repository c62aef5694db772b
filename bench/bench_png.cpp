// sy-render's PNG frames beside the library's own PPM save, in the same run.
//
// BM_PngBesideSave: frame 1 of the built-in scenario (640x480 Y/Cb/Cr, with
// its noise) written as PNG by sy-render's writer (the library's yc2rgb,
// interleaving, the default --png-level) and saved
// as PPM by sy_saver_to_disk, timed alternately in the same iterations. The
// counter ratio_to_ppm is the PNG's time over the save's; size_ratio is the
// PNG's bytes over the PPM's.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "generator/formats/png_writer.h"
#include "generator/frames/frame_producer.h"
#include "generator/scene/scenario.h"
#include "sypolygon.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::string scratch_path(const char *name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/sy_bench_" + std::to_string(getpid()) + "_" +
           name;
}

double file_size(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

void BM_PngBesideSave(benchmark::State &state) {
    srandom(1);
    syr::FrameProducer producer(syr::builtin_scenario(640, 480, 100));
    const sy::image frame = producer.next();
    const std::string png = scratch_path("frame.png");
    const std::string ppm = scratch_path("frame.ppm");
    double png_s = 0.0;
    double ppm_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool png_ok = syr::save_png(frame, png);
        const auto t1 = Clock::now();
        const bool ppm_ok = frame.to_disk(ppm.c_str()) == 1;
        const auto t2 = Clock::now();
        if (!png_ok || !ppm_ok) {
            state.SkipWithError("a file could not be written");
            break;
        }
        png_s += std::chrono::duration<double>(t1 - t0).count();
        ppm_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && ppm_s > 0.0) {
        state.counters["ppm_us"] = ppm_s / n * 1e6;
        state.counters["ratio_to_ppm"] = png_s / ppm_s;
        state.counters["size_ratio"] = file_size(png) / file_size(ppm);
    }
    std::remove(png.c_str());
    std::remove(ppm.c_str());
}
BENCHMARK(BM_PngBesideSave)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
