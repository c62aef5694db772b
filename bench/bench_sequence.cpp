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
// BM_RenderOnly: what the render thread does per frame, and no more: the
// producer's next frame (step, turn, paint every object over a copy of the
// background). The floor of a
// pipelined run's frame time.
//
// BM_RenderFloor: the same render thread beside its floor, counted per
// frame: the Gaussian samples and inside tests that the frame's fills must
// make (one inside test per box pixel in the image, one sample per painted
// pixel and plane that its colour asks for), each replayed on the very
// polygons of that frame and timed apart, which gives their measured unit
// costs. floor_ms = samples x sample_ns + inside_tests x inside_ns; ratio is
// the render thread's time over it. copy_ms, the frame's copy of the
// background, is part of the render thread's time but not of the floor.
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
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "generator/frames/frame_producer.h"
#include "generator/scene/scenario.h"
#include "generator/truth/frame_truth.h"
#include "generator/truth/ground_truth.h"
#include "machine_context.h"
#include "platform/geometry.h"
#include "program_run.h"
#include "sy_polygon_p.h"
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

// The wall time in seconds of a program run, or a negative figure when it
// failed.
double timed_run(const std::vector<std::string> &args) {
    const sybench::ProgramRun run = sybench::run_program(args);
    return run.ok ? run.wall : -1.0;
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
    syr::FrameProducer producer(syr::builtin_scenario(640, 480, 100000));
    for (auto _ : state) {
        benchmark::DoNotOptimize(producer.next());
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderOnly)->Unit(benchmark::kMillisecond);

// What the fills of one frame must do, object by object: the box pixels in
// the image that each inside test is asked about, and the samples each
// painted pixel takes.
struct FillWork {
    struct Object {
        // Copies: the sequence's own polygons change when it steps on.
        std::vector<sy_point> ring;
        float color[3];
        float noise;
        std::vector<sy_point> box_pixels; // in scan order
        int64_t inside = 0;               // of them, those the inside test accepts
        int32_t planes = 0;               // samples per painted pixel
    };
    std::vector<Object> objects;
    int64_t inside_tests = 0;
    int64_t samples = 0;

    FillWork(const syr::FrameProducer &producer) {
        const sy::image &frame = producer.background();
        const int32_t w = frame.get_width();
        const int32_t h = frame.get_height();
        const bool luma = frame.get_format() == IMAGE_FORMAT_LUMA;
        const sy_point image_rect[4] = {{0, 0},
                                        {static_cast<int16_t>(w), 0},
                                        {static_cast<int16_t>(w), static_cast<int16_t>(h)},
                                        {0, static_cast<int16_t>(h)}};
        for (size_t k = 0; k < producer.objects().size(); ++k) {
            const sy_polygon *p = producer.objects().drawn(k).get();
            if (!p->visible || gm_intersect_pp(p->vertices, p->count, image_rect, 4) == 0) {
                continue;
            }
            Object o{
                {p->vertices, p->vertices + p->count}, {p->color[0], p->color[1], p->color[2]}, p->noise, {}, 0, 0};
            const sy_box box = sy_polygon_get_box(p);
            for (int32_t j = std::max(box.y, 0); j <= std::min(box.y + box.height, h - 1); ++j) {
                for (int32_t i = std::max(box.x, 0); i <= std::min(box.x + box.width, w - 1); ++i) {
                    const sy_point point{static_cast<int16_t>(i), static_cast<int16_t>(j)};
                    o.box_pixels.push_back(point);
                    o.inside += gm_inside_p(&point, p->vertices, p->count) == 1 ? 1 : 0;
                }
            }
            const bool grey = p->color[0] == p->color[1] && p->color[0] == p->color[2];
            o.planes = p->noise == 0.0f ? 0 : luma || grey ? 1 : 3;
            inside_tests += static_cast<int64_t>(o.box_pixels.size());
            samples += o.inside * o.planes;
            objects.push_back(std::move(o));
        }
    }

    void replay_inside_tests() const {
        int64_t accepted = 0;
        for (const Object &o : objects) {
            for (const sy_point &point : o.box_pixels) {
                accepted += gm_inside_p(&point, o.ring.data(), static_cast<int64_t>(o.ring.size())) == 1 ? 1 : 0;
            }
        }
        benchmark::DoNotOptimize(accepted);
    }
    void replay_samples() const {
        float sum = 0.0f;
        for (const Object &o : objects) {
            for (int64_t n = 0; n < o.inside; ++n) {
                for (int32_t c = 0; c < o.planes; ++c) {
                    sum += sy_noise_get_rand(o.color[c], 0.0f, 1.0f, o.noise);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
};

void BM_RenderFloor(benchmark::State &state) {
    srandom(1);
    syr::FrameProducer producer(syr::builtin_scenario(640, 480, 100000));
    double render_s = 0.0;
    double inside_s = 0.0;
    double samples_s = 0.0;
    double copy_s = 0.0;
    int64_t inside_tests = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(producer.next());
        const auto t1 = Clock::now();
        // Untimed: what this frame's fills had to do, on its own polygons.
        state.PauseTiming();
        const FillWork work(producer);
        state.ResumeTiming();
        const auto t1_replay = Clock::now();
        work.replay_inside_tests();
        const auto t2 = Clock::now();
        work.replay_samples();
        const auto t3 = Clock::now();
        benchmark::DoNotOptimize(producer.background().copy());
        const auto t4 = Clock::now();
        render_s += std::chrono::duration<double>(t1 - t0).count();
        inside_s += std::chrono::duration<double>(t2 - t1_replay).count();
        samples_s += std::chrono::duration<double>(t3 - t2).count();
        copy_s += std::chrono::duration<double>(t4 - t3).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        inside_tests += work.inside_tests;
        samples += work.samples;
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && inside_tests > 0 && samples > 0) {
        const double inside_ns = inside_s / static_cast<double>(inside_tests) * 1e9;
        const double sample_ns = samples_s / static_cast<double>(samples) * 1e9;
        const double floor_ms =
            (static_cast<double>(samples) * sample_ns + static_cast<double>(inside_tests) * inside_ns) / n * 1e-6;
        state.counters["samples"] = static_cast<double>(samples) / n;
        state.counters["inside_tests"] = static_cast<double>(inside_tests) / n;
        state.counters["sample_ns"] = sample_ns;
        state.counters["inside_ns"] = inside_ns;
        state.counters["floor_ms"] = floor_ms;
        state.counters["render_ms"] = render_s / n * 1e3;
        state.counters["copy_ms"] = copy_s / n * 1e3;
        state.counters["ratio"] = render_s / n * 1e3 / floor_ms;
        state.counters["target"] = 1.15;
    }
}
BENCHMARK(BM_RenderFloor)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GroundTruth(benchmark::State &state) {
    srandom(1);
    syr::FrameProducer producer(syr::random_scenario(640, 480, 100000, static_cast<int32_t>(state.range(0))));
    double paint_s = 0.0;
    double truth_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const sy::image frame = producer.next();
        const auto t1 = Clock::now();
        const std::vector<syr::Truth> truth = syr::frame_truth(producer.objects());
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(frame);
        benchmark::DoNotOptimize(truth.data());
        paint_s += std::chrono::duration<double>(t1 - t0).count();
        truth_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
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
    syr::FrameProducer producer(syr::builtin_scenario(640, 480, 100000));
    const std::string path = scratch_path("frame.ppm");
    for (auto _ : state) {
        const sy::image frame = producer.next();
        if (frame.to_disk(path.c_str()) != 1) {
            state.SkipWithError("the frame could not be saved");
            break;
        }
    }
    std::remove(path.c_str());
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SequenceFrame)->Unit(benchmark::kMillisecond);

} // namespace

SYBENCH_MAIN();
