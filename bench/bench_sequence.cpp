// The sequence renderer's work, beside floors measured in the same run.
//
// BM_SequenceFrame: one frame of sy-render's built-in scenario (640x480
// Y/Cb/Cr, eight objects): paint every object over a copy of the background
// and save the frame; the time per frame, and frames_per_s.
//
// BM_SaveToDisk: sy_saver_to_disk of a 640x480 RGB image beside its floor,
// writing the very bytes that the save produced to the same path with
// fopen/fwrite/fclose, timed alternately in the same iterations. The counter
// ratio_to_fwrite is the save's time over the floor's; the target is 1.3.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/vision.h"
#include "scenario.h"
#include "sequence.h"
#include "sy_saver.h"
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

void BM_SaveToDisk(benchmark::State &state) {
    sy::image image = sy::image::create(0, IMAGE_FORMAT_RGB, 5, 640, 480);
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    for (int32_t p = 0; p < 3; ++p) {
        int32_t stride = 0;
        uint8_t *plane = image.write_pixels_c(p, stride);
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                plane[static_cast<std::ptrdiff_t>(y) * stride + x] = static_cast<uint8_t>(x * 7 + y * 13 + p * 61);
            }
        }
    }
    const std::string path = scratch_path("save.ppm");
    if (image.to_disk(path.c_str()) != 1) {
        state.SkipWithError("the image could not be saved");
        return;
    }
    // The floor writes exactly what the save writes.
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    double save_s = 0.0;
    double floor_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(image.to_disk(path.c_str()));
        const auto t1 = Clock::now();
        std::FILE *file = std::fopen(path.c_str(), "w");
        if (file == nullptr) {
            state.SkipWithError("cannot open the file");
            break;
        }
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        const auto t2 = Clock::now();
        save_s += std::chrono::duration<double>(t1 - t0).count();
        floor_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    std::remove(path.c_str());
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && floor_s > 0.0) {
        state.counters["fwrite_us"] = floor_s / n * 1e6;
        state.counters["ratio_to_fwrite"] = save_s / floor_s;
        state.counters["target"] = 1.3;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_SaveToDisk)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
