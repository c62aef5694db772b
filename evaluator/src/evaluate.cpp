// Finds the sequences and trackers of a tree (or one sequence and one
// tracker file), scores every pair, on as many threads as asked, and
// combines each tracker's sequences.
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>

#include "evaluator/evaluator.h"
#include "event_log.h"
#include "metrics.h"
#include "preprocess.h"
#include "readers.h"
#include "text_rows.h"

namespace fs = std::filesystem;

namespace sye {
namespace {

// One sequence to score, with its paths resolved and seqinfo.ini already parsed, so the worker
// threads only read it.
struct Sequence {
    std::string name;
    std::string gt_file;
    SeqInfo info;
};

// One tracker file against one sequence. The two indices lead to the slot in ev.trackers that
// takes the result.
struct Task {
    size_t tracker, sequence;
    std::string file;
};

// The error_code overload makes a missing or unreachable path answer false instead of throwing, so
// callers can raise their own InputError.
bool is_file(const fs::path &p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool is_dir(const fs::path &p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// The one benchmark whose seqmap for the split lies in seqmaps/.
std::string find_benchmark(const fs::path &seqmaps, const std::string &split) {
    std::vector<std::string> found;
    std::error_code ec;
    const std::string suffix = "-" + split + ".txt";
    // With split "train", "ABC-train.txt" yields "ABC"; a file named just "-train.txt" is passed
    // over because its benchmark would be empty. A folder that cannot be opened gives no entries
    // and ends in the error for no seqmap.
    for (const auto &entry : fs::directory_iterator(seqmaps, ec)) {
        std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            found.push_back(name.substr(0, name.size() - suffix.size()));
        }
    }
    if (found.size() != 1) {
        throw InputError(seqmaps.string(), 0,
                         found.empty() ? "holds no seqmap <BENCHMARK>-" + split + ".txt"
                                       : "holds seqmaps of several benchmarks; name one (--benchmark)");
    }
    return found[0];
}

// Reads, parses and preprocesses one pair. The last argument of the box parser and of the mask
// parser tells ground truth (true) from tracker output (false).
SequenceData score_input(const Options &o, const Sequence &s, const std::string &tracker_file,
                         const std::string &benchmark) {
    // Checked before reading, so that the message can name the sequence the file belongs to.
    if (!is_file(tracker_file)) {
        throw InputError(tracker_file, 0, "tracker file missing for sequence " + s.name);
    }
    const std::string gt_text = read_text_file(s.gt_file), tr_text = read_text_file(tracker_file);
    if (o.format == Format::mots) {
        return preprocess_masks(parse_mask_file(gt_text, s.gt_file, s.info, true),
                                parse_mask_file(tr_text, tracker_file, s.info, false));
    }
    return preprocess_boxes(parse_box_file(gt_text, s.gt_file, s.info.length, true),
                            parse_box_file(tr_text, tracker_file, s.info.length, false), benchmark);
}

} // namespace

// Resolves the paths first, then scores the pairs, then combines. ev.trackers and tracker_files
// grow in step, and each inner list of files follows the order of sequences; the tasks rely on
// both.
Evaluation evaluate(const Options &o) {
    Evaluation ev;
    ev.split = o.split;
    const char *gt_name = o.format == Format::mots ? "gt_mots.txt" : "gt.txt";
    std::vector<Sequence> sequences;
    std::vector<std::vector<std::string>> tracker_files; // per tracker, per sequence
    const fs::path gt_root(o.gt);
    // A seqinfo.ini directly in the folder decides for the single-sequence layout; otherwise a
    // dataset with seqmaps/ is expected.
    if (is_file(gt_root / "seqinfo.ini")) {
        // One sequence as sy-render writes it, and one tracker file.
        Sequence s;
        const std::string ini = (gt_root / "seqinfo.ini").string();
        s.info = parse_seqinfo(read_text_file(ini), ini);
        s.name = s.info.name.empty() ? fs::absolute(gt_root).lexically_normal().filename().string() : s.info.name;
        s.gt_file = (gt_root / "gt" / gt_name).string();
        sequences.push_back(s);
        if (is_dir(o.trackers)) {
            throw InputError(o.trackers, 0, "is a folder; a single sequence takes a tracker file");
        }
        TrackerResult t;
        t.name = fs::path(o.trackers).stem().string();
        // Without an output folder the results go beside the tracker file. A bare file name has an
        // empty parent path, which becomes "." below.
        t.output_dir = o.output_dir.empty() ? fs::path(o.trackers).parent_path().string() : o.output_dir;
        if (t.output_dir.empty()) {
            t.output_dir = ".";
        }
        ev.trackers.push_back(t);
        tracker_files.push_back({o.trackers});
    } else {
        const fs::path seqmaps = gt_root / "seqmaps";
        if (!is_dir(seqmaps)) {
            throw InputError(o.gt, 0, "holds neither seqinfo.ini (a sequence) nor seqmaps/ (a dataset)");
        }
        ev.benchmark = o.benchmark.empty() ? find_benchmark(seqmaps, o.split) : o.benchmark;
        const std::string set = ev.benchmark + "-" + o.split;
        const std::string seqmap = (seqmaps / (set + ".txt")).string();
        std::vector<SeqmapEntry> names = parse_seqmap(read_text_file(seqmap), seqmap);
        if (names.empty()) {
            throw InputError(seqmap, 0, "lists no sequence");
        }
        // TrackEval takes the sequences sorted by name.
        std::sort(names.begin(), names.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
        // Sorting has put equal names side by side, so comparing neighbours finds any duplicate.
        // The sort may leave the two in either order, hence the larger line number, which is the
        // repeated entry.
        for (size_t k = 1; k < names.size(); ++k) {
            if (names[k].name == names[k - 1].name) {
                throw InputError(seqmap, std::max(names[k].line, names[k - 1].line),
                                 "lists " + names[k].name + " twice");
            }
        }
        for (const SeqmapEntry &entry : names) {
            const std::string &name = entry.name;
            Sequence s;
            s.name = name;
            const fs::path dir = gt_root / set / name;
            const std::string ini = (dir / "seqinfo.ini").string();
            // Reported against the seqmap and its line, since that entry is what asks for the
            // sequence.
            if (!is_file(ini)) {
                std::string message = "sequence " + name;
                message += " is missing (no " + ini + ")";
                throw InputError(seqmap, entry.line, message);
            }
            s.info = parse_seqinfo(read_text_file(ini), ini);
            s.gt_file = (dir / "gt" / gt_name).string();
            sequences.push_back(s);
        }
        const fs::path tracker_root = fs::path(o.trackers) / set;
        std::vector<std::string> trackers = o.tracker_names;
        // Trackers named in the options keep their given order. Found ones are sorted, because a
        // directory is listed in no fixed order and the results should not depend on it.
        if (trackers.empty()) {
            std::error_code ec;
            for (const auto &entry : fs::directory_iterator(tracker_root, ec)) {
                if (is_dir(entry.path() / "data")) {
                    trackers.push_back(entry.path().filename().string());
                }
            }
            std::sort(trackers.begin(), trackers.end());
            if (trackers.empty()) {
                throw InputError(tracker_root.string(), 0, "holds no tracker (<tracker>/data/)");
            }
        }
        // Only builds the paths. A tracker file that does not exist comes to light in score_input,
        // when its task runs.
        for (const std::string &name : trackers) {
            TrackerResult t;
            t.name = name;
            t.output_dir =
                o.output_dir.empty() ? (tracker_root / name).string() : (fs::path(o.output_dir) / name).string();
            ev.trackers.push_back(t);
            std::vector<std::string> files;
            files.reserve(sequences.size());
            for (const Sequence &s : sequences) {
                files.push_back((tracker_root / name / "data" / (s.name + ".txt")).string());
            }
            tracker_files.push_back(files);
        }
    }

    // What the dataset's dataset.json says of the causes, read once.
    const DatasetFacts facts = o.events ? read_dataset_facts(o.gt, is_file(gt_root / "seqinfo.ini")) : DatasetFacts();
    std::vector<Task> tasks;
    for (size_t t = 0; t < ev.trackers.size(); ++t) {
        // Sized before any thread starts and not resized later, so references into it stay valid
        // and each task can write its own slot without the lock.
        ev.trackers[t].sequences.resize(sequences.size());
        for (size_t s = 0; s < sequences.size(); ++s) {
            tasks.push_back({t, s, tracker_files[t][s]});
        }
    }
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    // Starts one past the last task, so the first failure of any index is smaller and gets
    // recorded.
    size_t failed_task = tasks.size();
    std::mutex lock;
    // Each thread draws the next unclaimed index until none is left, so no task runs twice.
    // Exceptions are caught inside, since one leaving a thread would end the program. A failure
    // does not stop the other tasks, which is what lets the one with the lowest index win.
    auto work = [&] {
        for (size_t k = next.fetch_add(1); k < tasks.size(); k = next.fetch_add(1)) {
            try {
                const Task &task = tasks[k];
                SequenceResult &r = ev.trackers[task.tracker].sequences[task.sequence];
                r.name = sequences[task.sequence].name;
                const SequenceData data = score_input(o, sequences[task.sequence], task.file, ev.benchmark);
                if (!o.events) {
                    r.metrics = metrics_sequence(data);
                } else {
                    // Calls the four metrics one by one because the log needs what two of them
                    // give on the side: the HOTA rows and the CLEAR events.
                    const Sequence &s = sequences[task.sequence];
                    std::vector<ClearEvent> events;
                    r.metrics = {hota_sequence(data, &r.hota_rows), clear_sequence(data, &events),
                                 identity_sequence(data), count_sequence(data)};
                    // The pointer passed on leads into facts, which outlives the threads. They
                    // only look things up in it, so no lock is needed.
                    const auto looks = facts.looks.find(s.name);
                    const SequenceCauses causes =
                        o.format == Format::mot
                            ? SequenceCauses(s.gt_file, s.info, looks == facts.looks.end() ? nullptr : &looks->second)
                            : SequenceCauses();
                    // Mask sequences pass null, which leaves their cause columns empty.
                    r.events = event_log(data, events, o.format == Format::mot ? &causes : nullptr);
                    r.difficulty = facts.difficulty;
                }
            } catch (...) {
                // The first failure in task order, whatever the threads' timing.
                std::lock_guard<std::mutex> g(lock);
                if (k < failed_task) {
                    failed_task = k;
                    failure = std::current_exception();
                }
            }
        }
    };
    // The lower bound comes before the cast, as a negative jobs would turn into a huge unsigned
    // number. Eight jobs for three tasks start three threads; with one, the work runs on the
    // calling thread.
    const size_t threads = std::min<size_t>(static_cast<size_t>(std::max(1, o.jobs)), tasks.size());
    if (threads <= 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        for (size_t i = 0; i < threads; ++i) {
            // Each thread gets a copy of work, but the captures are references, so they share one
            // counter, one lock and one failure.
            pool.emplace_back(work);
        }
        for (std::thread &th : pool) {
            th.join();
        }
    }
    // Read without the lock, which is sound only because the threads have been joined.
    if (failure) {
        std::rethrow_exception(failure);
    }
    // Combining waits until all sequences are scored. The pointers lead into t.sequences, which
    // does not change while they are in use.
    for (TrackerResult &t : ev.trackers) {
        std::vector<const MetricResults *> all;
        for (const SequenceResult &s : t.sequences) {
            all.push_back(&s.metrics);
        }
        t.combined = metrics_combine(all);
    }
    return ev;
}

} // namespace sye
