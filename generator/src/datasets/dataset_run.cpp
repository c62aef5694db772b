#include "generator/datasets/dataset_run.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "generator/datasets/dataset_json.h"
#include "generator/datasets/dataset_lock.h"
#include "generator/datasets/sequence_dirs.h"
#include "generator/datasets/twins.h"
#include "generator/formats/whole_files.h"
#include "generator/truth/stats.h"

namespace syr {
namespace {

namespace fs = std::filesystem;

// Whether dir holds an entry that match() takes.
template <class Match> bool has_entry(const std::string &dir, const Match &match) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (match(it->path().filename().string())) {
            return true;
        }
    }
    return false;
}

// A file that every shard writes with the same bytes: written when missing
// or empty, kept when it says the same (same), else left alone: false.
bool agree_or_write(const std::string &path, const std::string &text,
                    const std::function<bool(const std::string &)> &same) {
    bool exists = false;
    const std::string old = read_text(path, exists);
    if (exists && same(old)) {
        return true;
    }
    if (exists && !old.empty()) {
        return false;
    }
    write_whole(path, text);
    return true;
}

} // namespace

RecordedOutputs recorded_outputs(const std::string &dir) {
    RecordedOutputs r;
    bool exists = false;
    const nlohmann::json j = nlohmann::json::parse(read_text(dir + "/dataset.json", exists), nullptr, false);
    if (j.is_object() && j.contains("arguments") && j["arguments"].is_object()) {
        const nlohmann::json &a = j["arguments"];
        r.overlay = !a.contains("overlay") || a["overlay"] == true;
        r.y4m = !a.contains("y4m") || a["y4m"] == true;
    }
    return r;
}

DatasetRun::DatasetRun(DatasetArgs args, const Scenario &base, const DatasetRanges &ranges) : args_(std::move(args)) {
    std::string dir = args_.dir;
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    tree_ = DatasetTree{dir, args_.name, dir + "/" + args_.name + "-train"};
    seqmaps_ = dir + "/seqmaps";
    seqmap_ = seqmaps_ + "/" + args_.name + "-train.txt";
    if (!at_default(ranges.frame_step, IntRange{1, 1})) {
        if (args_.outputs.flow || args_.outputs.camera_motion) {
            throw InputError(std::string(args_.outputs.flow ? "flow" : "camera_motion") +
                             " cannot be written where the frames step over world frames (dataset.frame_step): it "
                             "is the motion of one world frame");
        }
        // Each sequence states the time of its frames.
        args_.outputs.timestamps = true;
    }
    json_ = dir + "/dataset.json";
    plan_ = plan_dataset(base, ranges, args_.name, args_.count, args_.outputs.seed);
    std::vector<PlannedSequence> twins = plan_twins(plan_, base, ranges, args_.twins);
    plan_.insert(plan_.end(), std::make_move_iterator(twins.begin()), std::make_move_iterator(twins.end()));
    // The arguments that decide the bytes of the tree. The shard, the
    // directory and what is printed do not; a scenario file is recorded by
    // what it says (the ranges and every scenario), not by its path, so that
    // shards started from other directories or machines agree.
    nlohmann::ordered_json a;
    a["dataset"] = args_.count;
    a["name"] = args_.name;
    a["seed"] = args_.outputs.seed;
    a["frames"] = base.frames;
    a["size"] = {base.width, base.height};
    a["fps"] = base.fps;
    a["format"] = base.format == Format::luma ? "luma" : "yc";
    // Only where given, so that the trees made without it keep their bytes
    // (the ranges that it sets are recorded as "ranges" either way).
    if (args_.difficulty) {
        a["difficulty"] = *args_.difficulty;
    }
    if (!args_.twins.empty()) {
        a["twins"] = args_.twins;
    }
    // Then what each per-frame output records of its settings.
    std::string text = a.dump();
    text.pop_back();
    base_arguments_ = text + "," + output_arguments(args_.outputs) + "}";
    DatasetSummary summary{args_.generator, base_arguments_, ranges, &plan_};
    summary.stats = false;
    before_stats_ = dataset_json(summary);
    ranges_ = ranges;
    found_.assign(plan_.size(), -1);
}

std::string DatasetRun::list_text() const {
    std::string text;
    for (const PlannedSequence &p : plan_) {
        if (in_shard(p)) {
            text += p.name + " " + std::to_string(p.seed) + " " + std::to_string(p.index % args_.shards + 1) + "/" +
                    std::to_string(args_.shards) + "\n";
        }
    }
    return text;
}

std::string DatasetRun::seqmap_text() const {
    std::string text = "name\n";
    for (const PlannedSequence &p : plan_) {
        text += p.name + "\n";
    }
    return text;
}

bool DatasetRun::same_dataset(const std::string &text) const {
    return text == before_stats_ || without_stats(text) == before_stats_;
}

bool DatasetRun::has_stats(const std::string &text) const {
    return text != before_stats_ && same_dataset(text);
}

std::vector<std::string> DatasetRun::recorded() const {
    bool exists = false;
    const std::string text = read_text(json_, exists);
    if (!has_stats(text)) {
        return {};
    }
    std::vector<std::string> stats = recorded_stats(text);
    stats.resize(plan_.size());
    return stats;
}

bool DatasetRun::whole(const PlannedSequence &p, const std::vector<std::string> &recorded) const {
    const size_t i = static_cast<size_t>(p.index);
    if (i < found_.size() && found_[i] >= 0) {
        return found_[i] == 1;
    }
    SequenceOnDisk q;
    q.dir = tree_.train + "/" + p.name;
    q.scenario = &p.scenario;
    q.settings = args_.outputs;
    q.id = SequenceId{p.name, p.index};
    q.recorded_stats = i < recorded.size() && !recorded[i].empty() ? &recorded[i] : nullptr;
    const bool is = sequence_whole(q);
    if (i < found_.size()) {
        found_[i] = is ? 1 : 0;
    }
    return is;
}

bool DatasetRun::dataset_whole(const std::vector<std::string> &recorded) const {
    return std::all_of(plan_.begin(), plan_.end(), [&](const PlannedSequence &p) { return whole(p, recorded); });
}

bool DatasetRun::temporaries_left() const {
    if (has_entry(tree_.dir, [this](const std::string &e) { return is_temporary_of(e, json_); }) ||
        has_entry(seqmaps_, [this](const std::string &e) { return is_temporary_of(e, seqmap_); })) {
        return true;
    }
    for (const GatheredFile &g : gathered_files(args_.outputs, tree_)) {
        if (has_entry(parent_of(g.path), [&g](const std::string &e) { return g.temporary(e, g.path); })) {
            return true;
        }
    }
    return false;
}

bool DatasetRun::finished(const std::string &json_text) const {
    if (!has_stats(json_text)) {
        return false;
    }
    const std::vector<GatheredFile> files = gathered_files(args_.outputs, tree_);
    return std::all_of(files.begin(), files.end(), [](const GatheredFile &g) { return g.whole(g.path); });
}

DatasetNeed DatasetRun::need() const {
    DatasetNeed need;
    const std::vector<std::string> stats = args_.on_disk ? recorded() : std::vector<std::string>{};
    for (const PlannedSequence &p : plan_) {
        if (!in_shard(p)) {
            continue;
        }
        if (args_.on_disk && whole(p, stats)) {
            ++need.complete;
            continue;
        }
        ++need.sequences;
        need.bytes += estimated_bytes(p.scenario, args_.outputs) + estimated_gathered_bytes(p.scenario, args_.outputs);
    }
    return need;
}

bool DatasetRun::complete() const {
    bool json_exists = false;
    bool seqmap_exists = false;
    const std::string json = read_text(json_, json_exists);
    const std::string seqmap = read_text(seqmap_, seqmap_exists);
    // An empty file is one that a shard is about to write.
    if (json_exists && !json.empty() && !same_dataset(json)) {
        throw DatasetRefused("--out-dir: '" + tree_.dir +
                             "' holds another dataset: its dataset.json differs from this run's (other arguments, "
                             "ranges or version); use another directory");
    }
    if (seqmap_exists && !seqmap.empty() && seqmap != seqmap_text()) {
        throw DatasetRefused("--out-dir: '" + seqmap_ + "' differs from this run's sequences");
    }
    // Leftovers of killed runs are removed under the lock, so they count as
    // work; so do the temporary files of the dataset's own files.
    if (!same_dataset(json) || seqmap != seqmap_text() || temporaries_left()) {
        return false;
    }
    const std::vector<std::string> stats = has_stats(json) ? recorded() : std::vector<std::string>{};
    for (const PlannedSequence &p : plan_) {
        if (!in_shard(p)) {
            continue;
        }
        const auto partial = [&p](const std::string &entry) { return is_partial_of(entry, p.name); };
        if (has_entry(tree_.train, partial) || !whole(p, stats)) {
            return false;
        }
    }
    // A whole dataset whose own files are not all whole (its last shard
    // stopped before it finished them, or a tree from before dataset.json
    // held stats) gets them, where this run may write; where it may not (a
    // read-only copy), it stays as it is and is complete all the same.
    return finished(json) || access(tree_.dir.c_str(), W_OK) != 0 || !dataset_whole(stats);
}

ShardDone DatasetRun::nothing_to_do() const {
    ShardDone done;
    for (const PlannedSequence &p : plan_) {
        if (in_shard(p)) {
            done.skipped.push_back(p.name);
        }
    }
    return done;
}

void DatasetRun::write_plan_files(DatasetLock &lock) {
    if (lock.works()) {
        clear_temporaries(json_);
        clear_temporaries(seqmap_);
        for (const GatheredFile &g : gathered_files(args_.outputs, tree_)) {
            std::error_code ec;
            std::vector<fs::path> found;
            for (fs::directory_iterator it(parent_of(g.path), ec), end; !ec && it != end; it.increment(ec)) {
                if (g.temporary(it->path().filename().string(), g.path)) {
                    found.push_back(it->path());
                }
            }
            for (const fs::path &f : found) {
                fs::remove_all(f, ec);
            }
        }
    }
    if (!agree_or_write(json_, before_stats_, [this](const std::string &old) { return same_dataset(old); })) {
        throw DatasetRefused("--out-dir: '" + tree_.dir +
                             "' holds another dataset: its dataset.json differs from this run's (other arguments, "
                             "ranges or version); use another directory");
    }
    const std::string seqmap = seqmap_text();
    if (!agree_or_write(seqmap_, seqmap, [&seqmap](const std::string &old) { return old == seqmap; })) {
        throw DatasetRefused("--out-dir: '" + seqmap_ + "' differs from this run's sequences");
    }
}

void DatasetRun::render_shard(DatasetLock &lock, const Renderer &render, const std::function<bool()> &stopped,
                              ShardDone &done) {
    const std::vector<std::string> stats = recorded();
    for (const PlannedSequence &p : plan_) {
        if (!in_shard(p)) {
            continue;
        }
        // One process at a time on a sequence: a second shard given the same
        // sequence by mistake waits, then finds it whole.
        if (stopped() || !lock.lock(p.index + 1L)) {
            done.stopped = true;
            return;
        }
        const std::string target = tree_.train + "/" + p.name;
        // What killed runs left of it goes, beside a whole copy too.
        clear_partials(target);
        if (whole(p, stats)) {
            done.skipped.push_back(p.name);
            lock.unlock(p.index + 1L);
            continue;
        }
        // Whatever else has its name (a directory made by hand, a copy cut
        // short, another run) is not the sequence: it goes, and the
        // sequence is rendered.
        struct stat st {};
        if (lstat(target.c_str(), &st) == 0) {
            remove_aside(target);
        }
        srandom(p.seed);
        const int status = render(p, target);
        lock.unlock(p.index + 1L);
        if (status != 0) {
            done.failed = status;
            return;
        }
        done.rendered.push_back(p.name);
    }
}

namespace {

// A whole sequence's stats, from its gt.txt and its scenario, as a single
// run of it counts them; throws std::runtime_error.
SequenceStats stats_on_disk(const DatasetTree &tree, const PlannedSequence &p) {
    const std::string path = tree.train + "/" + p.name + "/gt/gt.txt";
    bool exists = false;
    const std::string text = read_text(path, exists);
    if (!exists) {
        throw std::runtime_error("cannot read '" + path + "'");
    }
    return count_gt_text(text, p.scenario, "'" + path + "'");
}

} // namespace

// Under the dataset's lock, every shard that gets here writing the same
// bytes: the gathered files from the sequences, then, once every sequence
// is whole, dataset.json's stats, counted from the sequences' rows. The
// stats come last, so that a dataset.json with them says that every other
// file was finished; each gathered file is checked all the same, and
// written again where it is not whole.
void DatasetRun::finish_dataset(DatasetLock &lock, bool rendered) {
    if (!lock.lock(0)) {
        return; // stopped: the caller says so
    }
    struct Unlock {
        DatasetLock &lock;
        ~Unlock() { lock.unlock(0); }
    } unlock{lock};
    bool exists = false;
    const std::string json = read_text(json_, exists);
    const bool stats_there = has_stats(json);
    const std::vector<std::string> stats = stats_there ? recorded() : std::vector<std::string>{};
    const bool all_whole = dataset_whole(stats);
    std::vector<GatheredSequence> sequences;
    for (const PlannedSequence &p : plan_) {
        GatheredSequence q{SequenceId{p.name, p.index}, tree_.train + "/" + p.name, &p.scenario, nullptr};
        q.whole = all_whole ? std::function<bool()>([] { return true; })
                            : std::function<bool()>([this, &p, &stats] { return whole(p, stats); });
        sequences.push_back(std::move(q));
    }
    for (const GatheredFile &g : gathered_files(args_.outputs, tree_)) {
        if (all_whole ? !stats_there || rendered || !g.whole(g.path) : !g.needs_every_sequence) {
            g.gather(g.path, tree_, sequences, args_.outputs);
        }
    }
    if (all_whole && !stats_there) {
        try {
            for (PlannedSequence &p : plan_) {
                p.stats = stats_on_disk(tree_, p);
            }
        } catch (const std::exception &e) {
            throw std::runtime_error(std::string("the dataset's stats: ") + e.what());
        }
        DatasetSummary summary{args_.generator, base_arguments_, ranges_, &plan_};
        write_whole(json_, dataset_json(summary));
    }
}

ShardDone DatasetRun::run(const Renderer &render, const std::function<bool()> &stopped) {
    ShardDone done;
    found_.clear();
    make_dir(tree_.dir);
    make_dir(tree_.train);
    make_dir(seqmaps_);
    DatasetLock lock(tree_.dir, stopped);
    if (!lock.lock(0)) {
        done.stopped = true;
        return done;
    }
    {
        struct Unlock {
            DatasetLock &lock;
            ~Unlock() { lock.unlock(0); }
        } unlock{lock};
        write_plan_files(lock);
    }
    render_shard(lock, render, stopped, done);
    if (done.stopped || done.failed != 0 || stopped()) {
        done.stopped = done.stopped || done.failed == 0;
        return done;
    }
    finish_dataset(lock, !done.rendered.empty());
    done.stopped = stopped();
    return done;
}

SequenceStats DatasetRun::shard_stats() const {
    SequenceStats stats;
    stats.sequences = 0;
    for (const PlannedSequence &p : plan_) {
        if (in_shard(p)) {
            stats = stats + stats_on_disk(tree_, p);
        }
    }
    return stats;
}

} // namespace syr
