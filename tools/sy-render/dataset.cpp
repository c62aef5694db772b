#include "dataset.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "disk_space.h"
#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_plan.h"
#include "generator/datasets/dataset_run.h"
#include "generator/datasets/difficulty.h"
#include "generator/datasets/sequence_dirs.h"
#include "generator/formats/frame_pipeline.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include "generator/truth/stats.h"
#include "program_io.h"
#include "render_run.h"
#include "run_sizing.h"
#include "signals.h"

namespace syr {

Scenario dataset_base(const Options &o, DatasetRanges &ranges) {
    Scenario s;
    std::string section;
    if (o.scenario) {
        s = load_scenario(*o.scenario, &section);
    }
    if (o.width) {
        s.width = *o.width;
        s.height = *o.height;
    }
    if (o.frames) {
        s.frames = *o.frames;
    }
    if (o.format) {
        s.format = *o.format;
    }
    if (o.fps) {
        s.fps = *o.fps;
    }
    const std::string where = o.scenario ? "scenario '" + *o.scenario + "': " : "";
    try {
        validate_scenario(s);
        ranges = dataset_ranges(s, o.difficulty, section);
        if (o.frame_step > 1) {
            ranges.frame_step = {o.frame_step, o.frame_step};
            validate_ranges(ranges);
        }
    } catch (const InputError &e) {
        throw InputError(where + e.what());
    }
    return s;
}

bool published_by_another(const Options &options, const std::string &work) {
    if (!options.dataset || !options.out_dir || !is_directory(*options.out_dir)) {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return true;
}

namespace {

// The overlays and the stream, where the command line says nothing of them:
// a dataset is for evaluators and training, so a new tree has neither. A
// tree that exists keeps what its dataset.json records, so that it resumes
// with the arguments it was made with.
void take_recorded_outputs(Options &o) {
    const RecordedOutputs recorded = o.out_dir ? recorded_outputs(*o.out_dir) : RecordedOutputs{};
    if (!o.overlay_given) {
        o.outputs.overlay = recorded.overlay;
    }
    if (!o.y4m_given) {
        o.outputs.y4m = recorded.y4m;
    }
}

// "about 5.8 GB for 100 sequences (58 MB each)", then what is complete
// already.
std::string need_text(const DatasetNeed &need) {
    std::string text = "about " + readable_bytes(need.bytes) + " for " + std::to_string(need.sequences) +
                       (need.sequences == 1 ? " sequence" : " sequences");
    std::string notes;
    if (need.sequences > 1) {
        notes = readable_bytes(need.bytes / static_cast<uint64_t>(need.sequences)) + " each";
    }
    if (need.complete > 0) {
        notes += (notes.empty() ? "" : ", ") + std::to_string(need.complete) + " complete already";
    }
    return notes.empty() ? text : text + " (" + notes + ")";
}

// The line that a run starts with, on standard error (standard output
// carries the summary and the plan): the estimate, and the space free where
// the tree goes. Gives the exit status where the run ends here: when the
// file system plainly cannot hold what is left to write, or the line
// cannot be written.
std::optional<int> check_space(const Options &o, const std::string &dir, const DatasetNeed &need) {
    const std::optional<FreeSpace> free = o.out_dir ? free_space(dir) : std::nullopt;
    if (free && need.bytes > free->bytes && !o.force && !o.list) {
        std::fprintf(stderr,
                     "sy-render: --out-dir: '%s' needs %s, but only %s is free on '%s' (--force starts anyway)\n",
                     dir.c_str(), need_text(need).c_str(), readable_bytes(free->bytes).c_str(), free->where.c_str());
        return exit_input;
    }
    if (!o.quiet) {
        std::string line = "sy-render: " + need_text(need);
        if (free) {
            line += ", " + readable_bytes(free->bytes) + " free on '" + free->where + "'";
        }
        if (put_stderr(line + "\n") != 0) {
            return exit_output;
        }
    }
    return std::nullopt;
}

int stopped_message(const Options &o, const ShardDone &done) {
    const int signo = stop_signal();
    std::fprintf(stderr, "sy-render: stopped by %s; shard %d/%d: %zu sequences rendered, %zu complete already\n",
                 signo == SIGINT ? "SIGINT" : "SIGTERM", o.shard, o.shards, done.rendered.size(), done.skipped.size());
    return 128 + signo;
}

// The shard's summary: one JSON object (--json), one line, or nothing
// (--quiet).
int print_summary(const Options &o, const DatasetRun &run, const ShardDone &done) {
    if (o.json) {
        // The stats of the shard's sequences (rendered and complete
        // already) summed, from their rows: with one shard, the dataset's.
        SequenceStats stats;
        try {
            stats = run.shard_stats();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "sy-render: the shard's stats: %s\n", e.what());
            return exit_output;
        }
        const nlohmann::ordered_json j = {{"directory", run.tree().dir},
                                          {"sequences", run.tree().train},
                                          {"seqmap", run.seqmap()},
                                          {"dataset", run.json()},
                                          {"shard", std::to_string(o.shard) + "/" + std::to_string(o.shards)},
                                          {"rendered", done.rendered},
                                          {"complete_already", done.skipped},
                                          {"stats", nlohmann::ordered_json::parse(stats_json(stats, true))}};
        return put_stdout(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    }
    if (!o.quiet) {
        return put_stdout("sy-render: shard " + std::to_string(o.shard) + "/" + std::to_string(o.shards) + ": " +
                          std::to_string(done.rendered.size()) + " sequences rendered, " +
                          std::to_string(done.skipped.size()) + " complete already, in " + run.tree().train + "\n");
    }
    return 0;
}

} // namespace

int run_dataset(const Options &options, SequenceRenderer render, const char *version) {
    Options o = options;
    if (!o.jobs) {
        const char *per_host = std::getenv("SY_SHARDS_PER_HOST");
        o.jobs = dataset_jobs(default_jobs(), o.shards, per_host);
        if (!o.jobs) {
            std::fprintf(stderr, "sy-render: SY_SHARDS_PER_HOST must be a whole number from 1 to %d, not '%s'\n",
                         max_shards_per_host, per_host);
            return exit_input;
        }
    }
    if (!o.overlay_given || !o.y4m_given) {
        take_recorded_outputs(o);
    }
    DatasetArgs args;
    args.dir = o.out_dir.value_or(".");
    args.on_disk = o.out_dir.has_value();
    args.name = o.name;
    args.count = *o.dataset;
    args.shard = o.shard;
    args.shards = o.shards;
    args.outputs = o.outputs;
    args.generator = std::string("sy-render ") + version;
    if (o.difficulty != nullptr) {
        args.difficulty = std::string(o.difficulty->name);
    }
    args.twins = o.twins;
    std::optional<DatasetRun> run;
    try {
        DatasetRanges ranges;
        const Scenario base = dataset_base(o, ranges);
        if (!at_default(ranges.frame_step, IntRange{1, 1})) {
            // Every sequence states the time of its frames.
            o.outputs.timestamps = args.outputs.timestamps = true;
        }
        run.emplace(args, base, ranges);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_input;
    }
    if (o.list) {
        const int status = put_stdout(run->list_text());
        const std::optional<int> space = check_space(o, run->tree().dir, run->need());
        return status != 0 ? status : space.value_or(0);
    }
    // Stop signals end the run between files from here on.
    catch_stop_signals();
    try {
        const bool complete = run->complete();
        if (const std::optional<int> status = check_space(o, run->tree().dir, run->need())) {
            return *status;
        }
        if (complete) {
            // Nothing to write: no directory, no lock.
            return print_summary(o, *run, run->nothing_to_do());
        }
        const ShardDone done = run->run(
            [&](const PlannedSequence &p, const std::string &target) {
                Options one = o;
                one.out_dir = target;
                one.outputs.seed = p.seed;
                one.quiet = o.quiet || o.json;
                one.json = false;
                return render(one, p.scenario, SequenceId{p.name, p.index});
            },
            [] { return stop_signal() != 0; });
        if (done.failed != 0) {
            return done.failed;
        }
        if (done.stopped) {
            return stopped_message(o, done);
        }
        return print_summary(o, *run, done);
    } catch (const DatasetRefused &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_input;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_output;
    }
}

} // namespace syr
