// sy_saver_to_disk of a 640x480 RGB frame beside its floor: fopen, one
// fwrite of the very bytes that the save produced, fclose. Save and floor are
// timed alternately in the same iterations, each writing its own file in
// the same directory ($TMPDIR, else /tmp), so neither pays for the other's
// file. The counter ratio_to_fwrite is the save's time over the floor's; the
// target is 1.3.
//
// Two cases: "replace" writes over the file of the previous iteration, as a
// rerun does; "new" writes a file that does not exist yet, as a sequence of
// frames does (both files are removed after each iteration, untimed). The
// label names the file system and the interleave path the writer used.
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/vision.h"
#include "sy_saver.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string scratch_dir() {
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

std::string scratch_path(const char *name) {
    return scratch_dir() + "/sy_bench_" + std::to_string(getpid()) + "_" + name;
}

// The interleave path the image stand-in picks on this machine (its own
// choice is internal; this is the same rule).
const char *interleave_path() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) {
        return "avx2";
    }
    return __builtin_cpu_supports("ssse3") ? "ssse3" : "portable";
#elif defined(__aarch64__)
    return "neon";
#else
    return "portable";
#endif
}

std::string file_system(const std::string &dir) {
    struct statfs fs {};
    if (statfs(dir.c_str(), &fs) != 0) {
        return "unknown";
    }
    switch (fs.f_type) {
    case 0xEF53:
        return "ext4";
    case 0x01021994:
        return "tmpfs";
    case 0x58465342:
        return "xfs";
    case 0x9123683E:
        return "btrfs";
    case 0x794C7630:
        return "overlayfs";
    default:
        return "fs 0x" + std::to_string(static_cast<unsigned long>(fs.f_type));
    }
}

ox_image *make_frame() {
    ox_image *image = ox_image_create(0, IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, 640, 480, nullptr);
    if (image == nullptr) {
        return nullptr;
    }
    for (int32_t p = 0; p < 3; ++p) {
        int32_t stride = 0;
        uint8_t *plane = ox_image_write_pixels_c(image, p, &stride);
        for (int32_t y = 0; y < 480; ++y) {
            for (int32_t x = 0; x < 640; ++x) {
                plane[static_cast<std::ptrdiff_t>(y) * stride + x] = static_cast<uint8_t>(x * 7 + y * 13 + p * 61);
            }
        }
    }
    return image;
}

void BM_SaveToDisk(benchmark::State &state, bool replace) {
    ox_image *image = make_frame();
    if (image == nullptr) {
        state.SkipWithError("no image");
        return;
    }
    const std::string save_path = scratch_path("save.ppm");
    const std::string floor_path = scratch_path("floor.ppm");
    if (sy_saver_to_disk(image, save_path.c_str()) != 1) {
        ox_image_delete(image);
        state.SkipWithError("the image could not be saved");
        return;
    }
    // The floor writes exactly what the save writes.
    std::vector<char> bytes;
    {
        std::ifstream in(save_path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (!replace) {
        std::remove(save_path.c_str());
    }
    double save_s = 0.0;
    double floor_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(sy_saver_to_disk(image, save_path.c_str()));
        const auto t1 = Clock::now();
        std::FILE *file = std::fopen(floor_path.c_str(), "w");
        if (file == nullptr) {
            state.SkipWithError("cannot open the floor's file");
            break;
        }
        benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
        const auto t2 = Clock::now();
        save_s += std::chrono::duration<double>(t1 - t0).count();
        floor_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (!replace) {
            std::remove(save_path.c_str());
            std::remove(floor_path.c_str());
        }
    }
    std::remove(save_path.c_str());
    std::remove(floor_path.c_str());
    ox_image_delete(image);
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && floor_s > 0.0) {
        state.counters["fwrite_us"] = floor_s / n * 1e6;
        state.counters["ratio_to_fwrite"] = save_s / floor_s;
        state.counters["target"] = 1.3;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.SetLabel(file_system(scratch_dir()) + ", interleave " + interleave_path());
}
BENCHMARK_CAPTURE(BM_SaveToDisk, replace, true)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveToDisk, new, false)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
