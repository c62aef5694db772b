// sy_saver_to_disk of a 640x480 RGB frame beside its floor, the least that
// a save which never leaves less than a whole file must do: a new file
// beside the target, one fwrite of the very bytes that the save produced,
// fclose, and rename over the target. Save and floor are timed alternately
// in the same iterations, each with a target of its own in the same
// directory, so neither pays for the other's file. ratio is the save's time
// over the floor's; the target is 1.15.
//
// Two cases: "replace" writes over the file of the previous iteration, as a
// rerun does; "new" writes a file that does not exist yet, as a sequence of
// frames does (every file is removed after each iteration, untimed). Each
// runs in two directories: $TMPDIR (else /tmp) and /dev/shm, which are
// ext4 and tmpfs on the development machine; the label names the file
// system and the interleave path the writer used.
//
// ratio_to_fwrite, for context: the save over a plain fopen, fwrite, fclose
// of the target itself, which may leave a cut-off file behind.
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

#include "machine_context.h"
#include "platform/vision.h"
#include "sy_saver.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string default_dir() {
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// The interleave path the image stand-in picks on this machine (its own
// choice is internal; this is the same rule).
const char *interleave_path() {
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw")) {
        return "avx512vbmi";
    }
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

// Writes bytes into a file of its own: fopen, one fwrite, fclose.
bool write_file(const std::string &path, const std::vector<char> &bytes) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

void BM_Save(benchmark::State &state, const std::string &dir, bool replace) {
    ox_image *image = make_frame();
    if (image == nullptr) {
        state.SkipWithError("no image");
        return;
    }
    const std::string base = dir + "/sy_bench_" + std::to_string(getpid()) + "_";
    const std::string save_path = base + "save.ppm";
    const std::string floor_path = base + "floor.ppm";
    const std::string floor_temp = base + ".floor.ppm.tmp";
    const std::string fwrite_path = base + "fwrite.ppm";
    if (sy_saver_to_disk(image, save_path.c_str()) != 1) {
        ox_image_delete(image);
        state.SkipWithError("the image could not be saved");
        return;
    }
    // The floors write exactly what the save writes.
    std::vector<char> bytes;
    {
        std::ifstream in(save_path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto remove_all = [&] {
        for (const std::string *path : {&save_path, &floor_path, &floor_temp, &fwrite_path}) {
            std::remove(path->c_str());
        }
    };
    remove_all();
    if (replace && !(write_file(save_path, bytes) && write_file(floor_path, bytes) && write_file(fwrite_path, bytes))) {
        remove_all();
        ox_image_delete(image);
        state.SkipWithError("cannot write the files to replace");
        return;
    }
    double save_s = 0.0;
    double floor_s = 0.0;
    double fwrite_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int32_t saved = sy_saver_to_disk(image, save_path.c_str());
        const auto t1 = Clock::now();
        const bool floor_ok = write_file(floor_temp, bytes) && std::rename(floor_temp.c_str(), floor_path.c_str()) == 0;
        const auto t2 = Clock::now();
        const bool fwrite_ok = write_file(fwrite_path, bytes);
        const auto t3 = Clock::now();
        if (saved != 1 || !floor_ok || !fwrite_ok) {
            state.SkipWithError("a write failed");
            break;
        }
        save_s += std::chrono::duration<double>(t1 - t0).count();
        floor_s += std::chrono::duration<double>(t2 - t1).count();
        fwrite_s += std::chrono::duration<double>(t3 - t2).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (!replace) {
            state.PauseTiming();
            remove_all();
            state.ResumeTiming();
        }
    }
    remove_all();
    ox_image_delete(image);
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && floor_s > 0.0 && fwrite_s > 0.0) {
        state.counters["floor_us"] = floor_s / n * 1e6;
        state.counters["fwrite_us"] = fwrite_s / n * 1e6;
        state.counters["ratio"] = save_s / floor_s;
        state.counters["ratio_to_fwrite"] = save_s / fwrite_s;
        state.counters["target"] = 1.15;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.SetLabel(file_system(dir) + ", interleave " + interleave_path());
}

} // namespace

int main(int argc, char **argv) {
    sybench::describe_machine();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (const std::string &dir : {default_dir(), std::string("/dev/shm")}) {
        if (access(dir.c_str(), W_OK) != 0) {
            continue;
        }
        const std::string fs = file_system(dir);
        for (const bool replace : {true, false}) {
            benchmark::RegisterBenchmark(("BM_Save/" + fs + "/" + (replace ? "replace" : "new")).c_str(),
                                         [dir, replace](benchmark::State &state) { BM_Save(state, dir, replace); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
