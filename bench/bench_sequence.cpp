// The sequence renderer's work, beside floors measured in the same run.
//
// BM_SyRender/jobs:J: the whole default run of the sy-render program (the
// built-in scenario, 100 frames of 640x480 Y/Cb/Cr; PNG frames and overlays,
// gt.txt and the y4m, in the MOTChallenge layout) with --jobs J, J being 1
// and the number of cores; frames_per_s counts the frames of the program's
// wall time, start-up and background included. With SY_RENDER_BASELINE
// naming another build of sy-render (an older commit's, say), its default
// run is timed in the same iterations, alternately, and ratio_to_baseline is
// its time over this one's.
//
// BM_TruthOutputs/jobs:J: the default run with --masks --coco --id-maps
// beside the same run without them, alternately in the same iterations:
// ratio_to_plain is its time over the plain run's (target 1.3). The masks
// and id maps come from the label plane that the ground truth keeps as it
// counts, so they add the encoding and the writing, no painting.
//
// BM_RenderOnly: what the render thread does per frame, and no more: turn,
// paint every object over a copy of the background, step. The floor of a
// pipelined run's frame time.
//
// BM_GroundTruth/objects:N: a random scenario of N objects, 640x480
// Y/Cb/Cr; each iteration paints a frame and counts its ground truth, timed
// apart. truth_ms is the ground truth's time per frame and truth_share its
// share of the frame (the painting plus the ground truth): what it adds to a
// frame on one thread. With workers it runs beside the render thread.
//
// BM_SequenceFrame: one frame of the built-in scenario painted and saved as
// PPM with the library's saver: frames_per_s on one thread.
//
// The save alone, beside fwrite, is measured in bench_save.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "generator/generator.h"
#include "machine_context.h"
#include "sypolygon.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int32_t default_frames = 100;

std::string scratch_path(const char *name) {
    const char *dir = std::getenv("TMPDIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/sy_bench_" + std::to_string(getpid()) + "_" +
           name;
}

// Runs a program with its arguments, its output to /dev/null; its wall
// time in seconds, or a negative figure when it failed.
double timed_run(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        return -1.0;
    }
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1.0;
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_SyRender(benchmark::State &state) {
    const std::string jobs = std::to_string(state.range(0));
    const fs::path dir = scratch_path("sy_render");
    const char *baseline = std::getenv("SY_RENDER_BASELINE");
    double ours_s = 0.0;
    double base_s = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const double ours =
            timed_run({SY_RENDER_PATH, "--quiet", "--jobs", jobs, "--out-dir", (dir / "ours").string()});
        // The baseline's own default options: older builds know no --jobs
        // or --out-dir, and name the directory by the time under a prefix.
        const double base = baseline != nullptr && *baseline != '\0'
                                ? timed_run({baseline, "--quiet", "--out", (dir / "b").string()})
                                : 0.0;
        if (ours < 0.0 || base < 0.0) {
            state.SkipWithError("sy-render failed");
            break;
        }
        state.SetIterationTime(ours);
        ours_s += ours;
        base_s += base;
        ++runs;
    }
    fs::remove_all(dir);
    if (runs > 0 && ours_s > 0.0) {
        state.counters["frames_per_s"] = static_cast<double>(default_frames * runs) / ours_s;
        if (base_s > 0.0) {
            state.counters["baseline_frames_per_s"] = static_cast<double>(default_frames * runs) / base_s;
            state.counters["ratio_to_baseline"] = base_s / ours_s;
            state.counters["target"] = 1.6;
        }
    }
}
BENCHMARK(BM_SyRender)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TruthOutputs(benchmark::State &state) {
    const std::string jobs = std::to_string(state.range(0));
    const fs::path dir = scratch_path("truth_outputs");
    double truth_s = 0.0;
    double plain_s = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const double plain =
            timed_run({SY_RENDER_PATH, "--quiet", "--jobs", jobs, "--out-dir", (dir / "plain").string()});
        const double truth = timed_run({SY_RENDER_PATH, "--quiet", "--jobs", jobs, "--masks", "--coco", "--id-maps",
                                        "--out-dir", (dir / "truth").string()});
        if (plain < 0.0 || truth < 0.0) {
            state.SkipWithError("sy-render failed");
            break;
        }
        state.SetIterationTime(truth);
        truth_s += truth;
        plain_s += plain;
        ++runs;
    }
    fs::remove_all(dir);
    if (runs > 0 && plain_s > 0.0) {
        state.counters["frames_per_s"] = static_cast<double>(default_frames * runs) / truth_s;
        state.counters["ratio_to_plain"] = truth_s / plain_s;
        state.counters["target"] = 1.3;
    }
}
BENCHMARK(BM_TruthOutputs)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(static_cast<int64_t>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_RenderOnly(benchmark::State &state) {
    srandom(1);
    syr::Sequence sequence(syr::builtin_scenario(640, 480, 100000));
    for (auto _ : state) {
        sequence.turn_at_borders();
        benchmark::DoNotOptimize(sequence.render());
        sequence.step();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond);

void BM_GroundTruth(benchmark::State &state) {
    srandom(1);
    syr::Sequence sequence(syr::random_scenario(640, 480, 100000, static_cast<int32_t>(state.range(0))));
    double paint_s = 0.0;
    double truth_s = 0.0;
    for (auto _ : state) {
        sequence.turn_at_borders();
        const auto t0 = Clock::now();
        const sy::image frame = sequence.render();
        const auto t1 = Clock::now();
        const std::vector<syr::Truth> truth = syr::frame_truth(sequence);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(truth.data());
        paint_s += std::chrono::duration<double>(t1 - t0).count();
        truth_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
        sequence.step();
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && paint_s + truth_s > 0.0) {
        state.counters["truth_ms"] = truth_s / n * 1e3;
        state.counters["paint_ms"] = paint_s / n * 1e3;
        state.counters["truth_share"] = truth_s / (paint_s + truth_s);
        state.counters["target"] = 0.1;
    }
}
BENCHMARK(BM_GroundTruth)
    ->ArgName("objects")
    ->Arg(8)
    ->Arg(64)
    ->Arg(512)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_SequenceFrame(benchmark::State &state) {
    srandom(1);
    syr::Sequence sequence(syr::builtin_scenario(640, 480, 100000));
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

SYBENCH_MAIN();
