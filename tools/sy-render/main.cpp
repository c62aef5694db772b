// sy-render: renders a synthetic image sequence with its ground truth.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "dataset.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/datasets/sequence_dirs.h"
#include "generator/formats/mot_files.h"
#include "generator/formats/output_error.h"
#include "generator/formats/whole_files.h"
#include "generator/scene/input_error.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include "generator/truth/stats.h"
#include "options.h"
#include "output_dir.h"
#include "platform/logger.h"
#include "program_io.h"
#include "render_run.h"
#include "signals.h"
#include "summary.h"

namespace {

using namespace syr;

Scenario make_scenario(const Options &o) {
    const int32_t width = o.width.value_or(640);
    const int32_t height = o.height.value_or(480);
    const int32_t frames = o.frames.value_or(100);
    Scenario s;
    if (o.difficulty != nullptr) {
        // Drawn as a dataset's sequence with this seed is (dataset_plan.h),
        // the scenario file giving only what the sequences share.
        DatasetRanges ranges;
        s = draw_scenario(dataset_base(o, ranges), ranges, o.outputs.seed);
    } else if (o.scenario) {
        s = load_scenario(*o.scenario);
        if (o.width) {
            s.width = width;
            s.height = height;
        }
        if (o.frames) {
            s.frames = frames;
        }
    } else if (o.objects) {
        s = random_scenario(width, height, frames, *o.objects);
        if (o.events) {
            // From a stream of their own: the objects drawn above are the
            // same with or without --events.
            draw_timelines(s, events_ranges(width, height, frames), o.outputs.seed);
        }
        if (o.camera) {
            add_random_camera(s, o.outputs.seed);
        }
    } else {
        s = builtin_scenario(width, height, frames);
    }
    if (o.format) {
        s.format = *o.format;
    }
    if (o.fps) {
        s.fps = *o.fps;
    }
    if (o.frame_step > 1 && s.frame_step == 1) {
        // The world of the frames as drawn; every frame_step-th is shown
        // (a scene drawn from dataset ranges has its step already).
        s.frame_step = o.frame_step;
        s.frames = ((s.frames - 1) / o.frame_step) + 1;
    }
    try {
        validate_scenario(s);
    } catch (const InputError &e) {
        if (o.difficulty != nullptr) {
            throw InputError("--difficulty " + std::string(o.difficulty->name) + " (seed " +
                             std::to_string(o.outputs.seed) + "): " + e.what() + "; narrow the dataset ranges");
        }
        throw InputError(o.scenario ? "scenario '" + *o.scenario + "': " + e.what() : std::string(e.what()));
    }
    return s;
}

// What seqinfo.ini says of a run under the directory name `name`: of the
// frames done, or of none when the run could not start.
SequenceInfo info_of(const RenderRun *run, const Scenario &s, const Options &o, const std::string &name) {
    if (run != nullptr) {
        return run->info(name);
    }
    return SequenceInfo{name, "img1", s.fps, 0, s.width, s.height, image_ext(o.outputs, s.format == Format::luma)};
}

// Renames the working directory into place and writes seqinfo.ini under the
// name it gets. Returns the name; throws when it cannot be taken. With
// seqinfo_failure, a seqinfo.ini that cannot be written does not keep the
// directory hidden: it is removed (what it held was not this run's), the
// reason is kept there, and the directory renamed all the same.
std::string publish(OutputDir &dir, const RenderRun *run, const Scenario &s, const Options &o,
                    const std::string &suffix, std::string *seqinfo_failure = nullptr) {
    return dir.publish(suffix, [&](const std::string &name) {
        std::string base = base_name(name);
        base.resize(base.size() - suffix.size());
        const std::string path = dir.work() + "/seqinfo.ini";
        if (write_seqinfo(path, info_of(run, s, o, base))) {
            if (seqinfo_failure != nullptr) {
                seqinfo_failure->clear();
            }
            return;
        }
        const std::string reason = std::strerror(errno);
        if (seqinfo_failure == nullptr) {
            throw OutputError("seqinfo.ini", reason);
        }
        *seqinfo_failure = reason;
        unlink(path.c_str());
    });
}

// A run that could not write everything: what was done goes to
// <name>.incomplete. file names the file that failed, or is empty.
int fail(OutputDir &dir, RenderRun *run, const Scenario &s, const Options &o, const std::string &file,
         const std::string &reason) {
    if (run != nullptr) {
        try {
            run->finish();
        } catch (const std::exception &) {
            // The first failure is the one reported.
        }
    }
    const std::string what = file.empty() ? reason : "cannot write '" + file + "': " + reason;
    try {
        std::string seqinfo_failure;
        const std::string name = publish(dir, run, s, o, incomplete_suffix, &seqinfo_failure);
        // The file as it is named now, inside the renamed directory.
        const std::string where = file.empty() ? reason : "cannot write '" + name + "/" + file + "': " + reason;
        const std::string without =
            seqinfo_failure.empty() || file == "seqinfo.ini" ? "" : " (without seqinfo.ini: " + seqinfo_failure + ")";
        std::fprintf(stderr, "sy-render: %s; the output in '%s' is incomplete%s\n", where.c_str(), name.c_str(),
                     without.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s; the incomplete output stays in '%s' (%s)\n", what.c_str(),
                     dir.work().c_str(), e.what());
    }
    return exit_output;
}

int render(const Options &options, const Scenario &scenario, const SequenceId &id) {
    // The library's own reports would repeat what is said here in one line.
    logger_level = -3;
    catch_stop_signals();
    std::optional<OutputDir> dir;
    try {
        // A dataset's sequences have their locks, and a sequence made by
        // another shard meanwhile is the same sequence; a single run claims
        // its --out-dir before it renders.
        dir.emplace(options.out_dir.value_or(options.out), options.out_dir.has_value(), !options.dataset);
    } catch (const TargetTaken &e) {
        std::fprintf(stderr, "sy-render: --out-dir: %s\n", e.what());
        return exit_input;
    } catch (const std::exception &e) {
        if (options.out_dir) {
            std::fprintf(stderr, "sy-render: cannot make the output directory '%s': %s\n", options.out_dir->c_str(),
                         e.what());
        } else {
            std::fprintf(stderr, "sy-render: cannot make an output directory with the prefix '%s': %s\n",
                         options.out.c_str(), e.what());
        }
        return exit_output;
    }
    const auto start = std::chrono::steady_clock::now();
    // seqinfo.ini before any other file: written again in place at the end,
    // it needs no more room then, and so can say what a run stopped by a
    // full disk kept.
    if (!write_seqinfo(dir->work() + "/seqinfo.ini", info_of(nullptr, scenario, options, base_name(dir->target())))) {
        return fail(*dir, nullptr, scenario, options, "seqinfo.ini", std::strerror(errno));
    }
    std::optional<RenderRun> run;
    try {
        // A single run's sequence is named after its directory.
        run.emplace(scenario, options, dir->work(),
                    id.name.empty() ? SequenceId{base_name(dir->target()), id.index} : id);
        run->render();
        run->finish();
    } catch (const OutputError &e) {
        return fail(*dir, run ? &*run : nullptr, scenario, options, e.file, e.what());
    } catch (const std::exception &e) {
        // Not a file of the run: the library or the memory failed.
        return fail(*dir, run ? &*run : nullptr, scenario, options, "", e.what());
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;

    const bool stopped = run->frames_done() < scenario.frames;
    std::string name;
    try {
        name = publish(*dir, &*run, scenario, options, stopped ? incomplete_suffix : "");
    } catch (const OutputError &e) {
        return fail(*dir, &*run, scenario, options, e.file, e.what());
    } catch (const std::exception &e) {
        if (!stopped && published_by_another(options, dir->work())) {
            return 0;
        }
        // The name could not be taken: the run stays in sight as incomplete.
        return fail(*dir, &*run, scenario, options, "", e.what());
    }
    if (stopped) {
        const int signo = stop_signal();
        std::fprintf(stderr, "sy-render: stopped by %s after %d of %d frames; the output in '%s' is incomplete\n",
                     signo == SIGINT ? "SIGINT" : "SIGTERM", run->frames_done(), scenario.frames, name.c_str());
        return 128 + signo;
    }
    Summary summary{
        name,         scenario.frames, scenario.width,          scenario.height, scenario.format == Format::luma,
        took.count(), run->files(),    stats_json(run->stats())};
    if (options.json) {
        return put_stdout(summary_json(summary));
    }
    if (!options.quiet) {
        // With the stream on standard output, nothing else may go there.
        return options.outputs.y4m_stdout ? put_stderr(summary_line(summary)) : put_stdout(summary_line(summary));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    if (!claim_standard_descriptors()) {
        // Standard error may be the one that is closed; the status says it.
        std::fprintf(stderr, "sy-render: cannot open /dev/null in place of a closed standard descriptor: %s\n",
                     std::strerror(errno));
        return exit_output;
    }
    Options options;
    Scenario scenario;
    try {
        options = parse_options(argc, argv);
        if (options.help) {
            return put_stdout(usage_text());
        }
        if (options.version) {
            return put_stdout(std::string("sy-render ") + SY_RENDER_VERSION + "\n");
        }
        if (options.dataset) {
            return run_dataset(options, render, SY_RENDER_VERSION);
        }
        struct stat st {};
        if (options.out_dir && lstat(options.out_dir->c_str(), &st) == 0) {
            throw InputError("--out-dir: '" + *options.out_dir + "' already exists");
        }
        // Before the random scenario: it draws from the same stream as the noise.
        srandom(options.outputs.seed);
        scenario = make_scenario(options);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_input;
    }
    return render(options, scenario, SequenceId{});
}
