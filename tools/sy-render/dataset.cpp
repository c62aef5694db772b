#include "dataset.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "dataset_preview.h"
#include "dataset_tree.h"
#include "disk_space.h"
#include "generator/generator.h"
#include "program_io.h"
#include "render_run.h"
#include "run_sizing.h"
#include "signals.h"

namespace syr {
namespace {

// Where each part of the tree goes.
struct Tree {
    std::string dir;
    std::string train; // DIR/<NAME>-train
    std::string seqmaps;
    std::string seqmap;
    std::string json;
};

Tree tree_of(const Options &o) {
    Tree t;
    t.dir = o.out_dir.value_or(".");
    while (t.dir.size() > 1 && t.dir.back() == '/') {
        t.dir.pop_back();
    }
    t.train = t.dir + "/" + o.name + "-train";
    t.seqmaps = t.dir + "/seqmaps";
    t.seqmap = t.seqmaps + "/" + o.name + "-train.txt";
    t.json = t.dir + "/dataset.json";
    return t;
}

} // namespace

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
        ranges = o.difficulty != nullptr ? difficulty_ranges(*o.difficulty, s) : dataset_defaults(s.width, s.height);
        if (!section.empty()) {
            read_ranges(section, ranges);
        }
        validate_ranges(ranges);
    } catch (const InputError &e) {
        throw InputError(where + e.what());
    }
    return s;
}

namespace {

// The arguments that decide the bytes of the tree. --shard, --list,
// --quiet, --json and the directory do not; the scenario file is recorded
// by what it says (the ranges and every scenario), not by its path, so that
// shards started from other directories or machines agree.
std::string arguments_json(const Options &o, const Scenario &base) {
    nlohmann::ordered_json a;
    a["dataset"] = *o.dataset;
    a["name"] = o.name;
    a["seed"] = o.outputs.seed;
    a["frames"] = base.frames;
    a["size"] = {base.width, base.height};
    a["fps"] = base.fps;
    a["format"] = base.format == Format::luma ? "luma" : "yc";
    // Only where given, so that the trees made without it keep their bytes
    // (the ranges that it sets are recorded as "ranges" either way).
    if (o.difficulty != nullptr) {
        a["difficulty"] = o.difficulty->name;
    }
    // Then what each per-frame output records of its settings.
    std::string text = a.dump();
    text.pop_back();
    return text + "," + output_arguments(o.outputs) + "}";
}

std::string seqmap_text(const std::vector<PlannedSequence> &plan) {
    std::string text = "name\n";
    for (const PlannedSequence &p : plan) {
        text += p.name + "\n";
    }
    return text;
}

bool in_shard(const Options &o, const PlannedSequence &p) {
    return p.index % o.shards == o.shard - 1;
}

int list_plan(const Options &o, const std::vector<PlannedSequence> &plan) {
    std::string text;
    for (const PlannedSequence &p : plan) {
        if (in_shard(o, p)) {
            text += p.name + " " + std::to_string(p.seed) + " " + std::to_string(p.index % o.shards + 1) + "/" +
                    std::to_string(o.shards) + "\n";
        }
    }
    return put_stdout(text);
}

void make_dir(const std::string &path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot make the directory '" + path + "': " + std::strerror(errno));
    }
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw std::runtime_error("'" + path + "' is not a directory");
    }
}

// dataset.json as every shard writes it before the dataset is whole:
// without the stats, which come from the sequences' rows once every
// sequence is there. A file with the stats is the same dataset.
struct DatasetText {
    std::string before_stats;

    bool same(const std::string &text) const { return text == before_stats || without_stats(text) == before_stats; }
    bool has_stats(const std::string &text) const { return text != before_stats && same(text); }
};

// A file that every shard writes with the same bytes: written when missing,
// refused when it says something else (another dataset lives there).
// Returns false in that case. A text that says the same (same) is kept as
// it is.
bool agree_or_write(const std::string &path, const std::string &text,
                    const std::function<bool(const std::string &)> &same = nullptr) {
    bool exists = false;
    const std::string old = read_text(path, exists);
    if (exists && (old == text || (same && same(old)))) {
        return true;
    }
    if (exists && !old.empty()) {
        return false;
    }
    write_whole(path, text);
    return true;
}

int stopped_message(const Options &o, int32_t rendered, int32_t skipped) {
    const int signo = stop_signal();
    std::fprintf(stderr, "sy-render: stopped by %s; shard %d/%d: %d sequences rendered, %d complete already\n",
                 signo == SIGINT ? "SIGINT" : "SIGTERM", o.shard, o.shards, rendered, skipped);
    return 128 + signo;
}

} // namespace

bool published_by_another(const Options &options, const std::string &work) {
    if (!options.dataset || !options.out_dir || !is_directory(*options.out_dir)) {
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return true;
}

namespace {

SequenceShape shape_of(const Options &o, const PlannedSequence &p) {
    const Scenario &s = p.scenario;
    return SequenceShape{
        p.name, s.frames, s.width, s.height, s.fps, s.format == Format::luma, o.outputs, s.camera.has_value()};
}

// Whether every sequence of the plan is whole on disk; stops at the first
// that is not.
bool dataset_whole(const Options &o, const Tree &tree, const std::vector<PlannedSequence> &plan) {
    return std::all_of(plan.begin(), plan.end(),
                       [&](const PlannedSequence &p) { return is_whole(tree.train + "/" + p.name, shape_of(o, p)); });
}

// What the tree holds already, found without writing a byte (so on a
// read-only mount too): whether dataset.json or the seqmap say another
// dataset (exit 2, before any directory is made), and whether this shard
// finds nothing to do.
struct TreeState {
    bool other = false;        // dataset.json differs
    bool other_seqmap = false; // the seqmap differs
    bool complete = false;
    // Every sequence is whole, but dataset.json has no stats yet.
    bool stats_missing = false;
};

TreeState look_at(const Options &o, const Tree &tree, const std::vector<PlannedSequence> &plan,
                  const DatasetText &json_text) {
    TreeState state;
    bool json_exists = false;
    bool seqmap_exists = false;
    const std::string json = read_text(tree.json, json_exists);
    const std::string seqmap = read_text(tree.seqmap, seqmap_exists);
    // An empty file is one that a shard is about to write.
    state.other = json_exists && !json.empty() && !json_text.same(json);
    state.other_seqmap = seqmap_exists && !seqmap.empty() && seqmap != seqmap_text(plan);
    if (state.other || state.other_seqmap) {
        return state;
    }
    if (!json_text.same(json) || seqmap != seqmap_text(plan)) {
        return state;
    }
    // Leftovers of killed runs are removed under the lock, so they count as
    // work; so do the temporary files of the plan's own files.
    const auto has_entry = [](const std::string &dir, const auto &match) {
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (match(it->path().filename().string())) {
                return true;
            }
        }
        return false;
    };
    const auto temporary = [](const std::string &path) {
        return [prefix = "." + base_name(path) + ".tmp-"](const std::string &entry) {
            return entry.compare(0, prefix.size(), prefix) == 0;
        };
    };
    if (has_entry(tree.dir, temporary(tree.json)) || has_entry(tree.seqmaps, temporary(tree.seqmap))) {
        return state;
    }
    for (const PlannedSequence &p : plan) {
        if (!in_shard(o, p)) {
            continue;
        }
        const auto partial = [&p](const std::string &entry) { return is_partial_of(entry, p.name); };
        if (has_entry(tree.train, partial) || !is_whole(tree.train + "/" + p.name, shape_of(o, p))) {
            return state;
        }
    }
    state.complete = true;
    // A whole tree from before dataset.json held stats gets them, where this
    // run may write; where it may not (a read-only copy), it stays as it is
    // and is complete all the same: the stats add to it, they lose nothing.
    state.stats_missing =
        !json_text.has_stats(json) && dataset_whole(o, tree, plan) && access(tree.dir.c_str(), W_OK) == 0;
    return state;
}

// The overlays and the stream, where the command line says nothing of them:
// a dataset is for evaluators and training, so a new tree has neither. A
// tree that exists keeps what its dataset.json records, so that it resumes
// with the arguments it was made with; trees made before both were off by
// default record "overlay": true and "y4m": true (and one that records
// nothing was made with both).
void take_recorded_outputs(Options &o) {
    if (o.overlay_given && o.y4m_given) {
        return;
    }
    bool overlay = false;
    bool y4m = false;
    if (o.out_dir) {
        bool exists = false;
        const nlohmann::json j = nlohmann::json::parse(read_text(tree_of(o).json, exists), nullptr, false);
        if (j.is_object() && j.contains("arguments") && j["arguments"].is_object()) {
            const nlohmann::json &a = j["arguments"];
            overlay = !a.contains("overlay") || a["overlay"] == true;
            y4m = !a.contains("y4m") || a["y4m"] == true;
        }
    }
    if (!o.overlay_given) {
        o.outputs.overlay = overlay;
    }
    if (!o.y4m_given) {
        o.outputs.y4m = y4m;
    }
}

// What the shard has left to write: its sequences not complete on disk
// (read only), and their estimated bytes.
struct Need {
    int32_t sequences = 0;
    int32_t complete = 0;
    uint64_t bytes = 0;
};

Need need_of(const Options &o, const Tree &tree, const std::vector<PlannedSequence> &plan) {
    Need need;
    for (const PlannedSequence &p : plan) {
        if (!in_shard(o, p)) {
            continue;
        }
        if (o.out_dir && is_whole(tree.train + "/" + p.name, shape_of(o, p))) {
            ++need.complete;
            continue;
        }
        ++need.sequences;
        need.bytes += estimated_bytes(p.scenario, o.outputs);
    }
    return need;
}

// "about 5.8 GB for 100 sequences (58 MB each)", then what is complete
// already.
std::string need_text(const Need &need) {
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
// the tree goes. Gives the exit status when the file system plainly cannot
// hold what is left to write, or -1 to go on.
int check_space(const Options &o, const Tree &tree, const Need &need) {
    const std::optional<FreeSpace> free = o.out_dir ? free_space(tree.dir) : std::nullopt;
    if (free && need.bytes > free->bytes && !o.force && !o.list) {
        std::fprintf(
            stderr, "sy-render: --out-dir: '%s' needs %s, but only %s is free on '%s' (--force starts anyway)\n",
            tree.dir.c_str(), need_text(need).c_str(), readable_bytes(free->bytes).c_str(), free->where.c_str());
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
    return -1;
}

int another_dataset(const Tree &tree) {
    std::fprintf(stderr,
                 "sy-render: --out-dir: '%s' holds another dataset: its dataset.json differs from this "
                 "run's (other arguments, ranges or version); use another directory\n",
                 tree.dir.c_str());
    return exit_input;
}

int another_seqmap(const Tree &tree) {
    std::fprintf(stderr, "sy-render: --out-dir: '%s' differs from this run's sequences\n", tree.seqmap.c_str());
    return exit_input;
}

// The plan's files, which every shard writes with the same bytes: the
// directories, dataset.json and the seqmap, under the dataset's lock. Gives
// the exit status, or -1 to go on.
int write_plan_files(const Options &o, const Tree &tree, const DatasetText &json_text,
                     const std::vector<PlannedSequence> &plan, std::optional<DatasetLock> &lock) {
    try {
        make_dir(tree.dir);
        make_dir(tree.train);
        make_dir(tree.seqmaps);
        lock.emplace(tree.dir);
        if (!lock->lock(0)) {
            return stopped_message(o, 0, 0);
        }
        if (lock->works()) {
            clear_temporaries(tree.json);
            clear_temporaries(tree.seqmap);
        }
        if (!agree_or_write(tree.json, json_text.before_stats,
                            [&](const std::string &old) { return json_text.same(old); })) {
            return another_dataset(tree);
        }
        if (!agree_or_write(tree.seqmap, seqmap_text(plan))) {
            return another_seqmap(tree);
        }
        lock->unlock(0);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_output;
    }
    return -1;
}

struct ShardDone {
    std::vector<std::string> rendered;
    std::vector<std::string> skipped; // complete already
};

// Renders the shard's sequences that are not complete on disk, one after
// another. Gives the exit status, or -1 when all are done.
int render_shard(const Options &o, const Tree &tree, const std::vector<PlannedSequence> &plan, DatasetLock &lock,
                 SequenceRenderer render, ShardDone &done) {
    for (const PlannedSequence &p : plan) {
        if (!in_shard(o, p)) {
            continue;
        }
        // One process at a time on a sequence: a second shard given the same
        // sequence by mistake waits, then finds it complete.
        if (stop_signal() != 0 || !lock.lock(p.index + 1L)) {
            return stopped_message(o, static_cast<int32_t>(done.rendered.size()),
                                   static_cast<int32_t>(done.skipped.size()));
        }
        const std::string target = tree.train + "/" + p.name;
        // What killed runs left of it goes, beside a complete copy too.
        clear_partials(target);
        if (is_whole(target, shape_of(o, p))) {
            done.skipped.push_back(p.name);
            lock.unlock(p.index + 1L);
            continue;
        }
        // Whatever else has its name (a directory made by hand, a copy cut
        // short) is not the sequence: it goes, and the sequence is rendered.
        struct stat st {};
        if (lstat(target.c_str(), &st) == 0) {
            remove_aside(target);
        }
        Options one = o;
        one.out_dir = target;
        one.outputs.seed = p.seed;
        one.quiet = o.quiet || o.json;
        one.json = false;
        srandom(p.seed);
        const int status = render(one, p.scenario);
        lock.unlock(p.index + 1L);
        if (status != 0) {
            return status;
        }
        done.rendered.push_back(p.name);
    }
    return -1;
}

// A whole sequence's stats, from its gt.txt and its scenario, as a single
// run of it counts them; throws std::runtime_error.
SequenceStats stats_on_disk(const Tree &tree, const PlannedSequence &p) {
    const std::string path = tree.train + "/" + p.name + "/gt/gt.txt";
    bool exists = false;
    const std::string text = read_text(path, exists);
    if (!exists) {
        throw std::runtime_error("cannot read '" + path + "'");
    }
    return count_gt_text(text, p.scenario, "'" + path + "'");
}

// Once every sequence of the plan is whole, dataset.json gets the stats:
// whichever shard finds that (the last to finish, or a run over a whole
// tree) counts them from the sequences' rows and rewrites the file, under
// the dataset's lock; every shard that does writes the same bytes. Gives
// the exit status, or -1 to go on.
int complete_stats(const Options &o, const Tree &tree, const DatasetText &json_text, DatasetSummary summary,
                   std::vector<PlannedSequence> &plan, DatasetLock &lock) {
    if (stop_signal() != 0 || !lock.lock(0)) {
        return -1; // the stop is reported by the caller's next step
    }
    try {
        bool exists = false;
        if (!json_text.has_stats(read_text(tree.json, exists)) && dataset_whole(o, tree, plan)) {
            for (PlannedSequence &p : plan) {
                p.stats = stats_on_disk(tree, p);
            }
            summary.stats = true;
            write_whole(tree.json, dataset_json(summary));
        }
    } catch (const std::exception &e) {
        lock.unlock(0);
        std::fprintf(stderr, "sy-render: the dataset's stats: %s\n", e.what());
        return exit_output;
    }
    lock.unlock(0);
    return -1;
}

// DIR/annotations/<NAME>-train.json, once every sequence of the plan is
// whole, whichever shard finds that: the sequences' COCO files as one, each
// shard that writes it writing the same bytes. Gives the exit status, or -1
// to go on.
int write_dataset_coco(const Options &o, const Tree &tree, const std::vector<PlannedSequence> &plan) {
    std::vector<std::pair<std::string, std::string>> sequences;
    for (const PlannedSequence &p : plan) {
        const std::string path = tree.train + "/" + p.name;
        if (!is_whole(path, shape_of(o, p))) {
            return -1; // another shard writes it when the last is done
        }
        bool exists = false;
        sequences.emplace_back(p.name, read_text(path + "/annotations/instances.json", exists));
    }
    try {
        make_dir(tree.dir + "/annotations");
        write_whole(tree.dir + "/annotations/" + o.name + "-train.json", merge_coco(sequences, o.name + "-train/"));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_output;
    }
    return -1;
}

// The shard's summary: one JSON object (--json), one line, or nothing
// (--quiet).
int print_summary(const Options &o, const Tree &tree, const ShardDone &done, const std::vector<PlannedSequence> &plan) {
    if (o.json) {
        // The stats of the shard's sequences (rendered and complete
        // already) summed, from their rows: with one shard, the dataset's.
        SequenceStats stats;
        stats.sequences = 0;
        try {
            for (const PlannedSequence &p : plan) {
                if (in_shard(o, p)) {
                    stats = stats + stats_on_disk(tree, p);
                }
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "sy-render: the shard's stats: %s\n", e.what());
            return exit_output;
        }
        const nlohmann::ordered_json j = {{"directory", tree.dir},
                                          {"sequences", tree.train},
                                          {"seqmap", tree.seqmap},
                                          {"dataset", tree.json},
                                          {"shard", std::to_string(o.shard) + "/" + std::to_string(o.shards)},
                                          {"rendered", done.rendered},
                                          {"complete_already", done.skipped},
                                          {"stats", nlohmann::ordered_json::parse(stats_json(stats, true))}};
        return put_stdout(j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
    }
    if (!o.quiet) {
        return put_stdout("sy-render: shard " + std::to_string(o.shard) + "/" + std::to_string(o.shards) + ": " +
                          std::to_string(done.rendered.size()) + " sequences rendered, " +
                          std::to_string(done.skipped.size()) + " complete already, in " + tree.train + "\n");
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
    take_recorded_outputs(o);
    DatasetRanges ranges;
    Scenario base;
    std::vector<PlannedSequence> plan;
    try {
        base = dataset_base(o, ranges);
        plan = plan_dataset(base, ranges, o.name, *o.dataset, o.outputs.seed);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_input;
    }
    const Tree tree = tree_of(o);
    if (o.list) {
        const int status = list_plan(o, plan);
        const int space = check_space(o, tree, need_of(o, tree, plan));
        return status != 0 ? status : std::max(space, 0);
    }
    // Stop signals end the run between files from here on.
    catch_stop_signals();
    // dataset.json without the stats until every sequence is whole.
    DatasetSummary summary{std::string("sy-render ") + version, arguments_json(o, base), ranges, &plan};
    summary.stats = false;
    DatasetText json_text;
    json_text.before_stats = dataset_json(summary);
    ShardDone done;
    const TreeState state = look_at(o, tree, plan, json_text);
    if (state.other) {
        return another_dataset(tree);
    }
    if (state.other_seqmap) {
        return another_seqmap(tree);
    }
    if (const int status = check_space(o, tree, need_of(o, tree, plan)); status >= 0) {
        return status;
    }
    if (state.complete && !state.stats_missing) {
        // Nothing to write: no directory, no lock.
        for (const PlannedSequence &p : plan) {
            if (in_shard(o, p)) {
                done.skipped.push_back(p.name);
            }
        }
        return print_summary(o, tree, done, plan);
    }
    std::optional<DatasetLock> lock;
    if (const int status = write_plan_files(o, tree, json_text, plan, lock); status >= 0) {
        return status;
    }
    if (const int status = render_shard(o, tree, plan, *lock, render, done); status >= 0) {
        return status;
    }
    if (const int status = complete_stats(o, tree, json_text, summary, plan, *lock); status >= 0) {
        return status;
    }
    if (stop_signal() != 0) {
        return stopped_message(o, static_cast<int32_t>(done.rendered.size()),
                               static_cast<int32_t>(done.skipped.size()));
    }
    if (o.outputs.coco) {
        if (const int status = write_dataset_coco(o, tree, plan); status >= 0) {
            return status;
        }
    }
    if (o.outputs.preview &&
        write_dataset_preview(tree.dir, tree.train, plan, [&](const std::string &path, const PlannedSequence &p) {
            return is_whole(path, shape_of(o, p));
        }) != 0) {
        return exit_output;
    }
    return print_summary(o, tree, done, plan);
}

} // namespace syr
