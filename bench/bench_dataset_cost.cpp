// What a dataset costs a cluster: sequences per core-hour.
//
// BM_SequencesPerCoreHour: one sequence of a dataset at the default dataset
// settings (sy-render --dataset 1: 100 frames of 640x480 as PNG, gt.txt,
// no overlays or stream, the default --jobs), timed by the processor time
// of the program and all its threads (user and system, from wait4). Each
// iteration runs, alternately, this build with PNG frames, the same with
// --image-format ppm (no encoding at all: the ceiling), and, where
// SY_RENDER_BASELINE names another build's sy-render (one with the former
// libpng writer, say), that build with PNG frames. Counters:
//   png_per_core_hour, ppm_per_core_hour, baseline_per_core_hour: 3600 s
//     over the processor seconds of one sequence;
//   ratio_to_baseline: this build's PNG figure over the baseline's;
//   ppm_ceiling: the PPM figure over the baseline's (over this build's PNG
//     one without a baseline);
//   size_to_baseline: this build's img1/ bytes over the baseline's;
//   png_share: this build's img1/ bytes over the PPM run's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "machine_context.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

// The processor seconds of a program run, or a negative figure when it
// failed.
double cpu_run(const std::vector<std::string> &args) {
    const sybench::ProgramRun run = sybench::run_program(args);
    return run.ok ? run.processor : -1.0;
}

double bytes_under(const fs::path &dir) {
    double total = 0.0;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            total += static_cast<double>(entry.file_size());
        }
    }
    return total;
}

// The frames of the dataset's one sequence.
fs::path frames_of(const fs::path &tree) {
    for (const auto &entry : fs::directory_iterator(tree / "SYP-train")) {
        if (entry.is_directory()) {
            return entry.path() / "img1";
        }
    }
    return {};
}

void BM_SequencesPerCoreHour(benchmark::State &state) {
    const char *dir_env = std::getenv("TMPDIR");
    const fs::path dir = fs::path(dir_env != nullptr && *dir_env != '\0' ? dir_env : "/tmp") /
                         ("sy_bench_cost_" + std::to_string(getpid()));
    const char *baseline = std::getenv("SY_RENDER_BASELINE");
    const bool with_baseline = baseline != nullptr && *baseline != '\0';
    double png_s = 0.0;
    double ppm_s = 0.0;
    double base_s = 0.0;
    double png_bytes = 0.0;
    double ppm_bytes = 0.0;
    double base_bytes = 0.0;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        auto dataset = [&](const char *program, const char *name, std::vector<std::string> extra) {
            std::vector<std::string> args = {program, "--dataset", "1", "--quiet", "--out-dir", (dir / name).string()};
            args.insert(args.end(), extra.begin(), extra.end());
            return cpu_run(args);
        };
        const double png = dataset(SY_RENDER_PATH, "png", {});
        const double ppm = dataset(SY_RENDER_PATH, "ppm", {"--image-format", "ppm"});
        const double base = with_baseline ? dataset(baseline, "base", {}) : 0.0;
        if (png < 0.0 || ppm < 0.0 || base < 0.0) {
            state.SkipWithError("sy-render failed");
            break;
        }
        png_s += png;
        ppm_s += ppm;
        base_s += base;
        png_bytes = bytes_under(frames_of(dir / "png"));
        ppm_bytes = bytes_under(frames_of(dir / "ppm"));
        base_bytes = with_baseline ? bytes_under(frames_of(dir / "base")) : 0.0;
        state.SetIterationTime(png);
    }
    fs::remove_all(dir);
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && png_s > 0.0) {
        state.counters["png_per_core_hour"] = 3600.0 * n / png_s;
        state.counters["ppm_per_core_hour"] = 3600.0 * n / ppm_s;
        state.counters["png_share"] = png_bytes / ppm_bytes;
        if (with_baseline && base_s > 0.0) {
            state.counters["baseline_per_core_hour"] = 3600.0 * n / base_s;
            state.counters["ratio_to_baseline"] = base_s / png_s;
            state.counters["ppm_ceiling"] = base_s / ppm_s;
            state.counters["size_to_baseline"] = png_bytes / base_bytes;
        } else {
            state.counters["ppm_ceiling"] = png_s / ppm_s;
        }
    }
}
BENCHMARK(BM_SequencesPerCoreHour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

SYBENCH_MAIN();
