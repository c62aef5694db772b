// sy-eval: scores trackers on a MOTChallenge or MOTS tree (or one sequence)
// with TrackEval's numbers, writes pedestrian_summary.txt and
// pedestrian_detailed.csv beside each tracker's data/ and prints the tables.
// Exit 0, 2 for bad input (one line naming file and line, and no summary
// files written), 1 where an output cannot be written.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "evaluator/evaluator.h"

namespace fs = std::filesystem;

namespace {

// Printed to standard output by --help; errors only point to it. The parsing in main is kept apart
// from this text, so a changed option or default has to be changed in both places.
constexpr const char *kUsage =
    "usage: sy-eval [options] GT TRACKERS\n"
    "  GT        a dataset's folder (seqmaps/ and <BENCHMARK>-<split>/<seq>/), or one sequence's (seqinfo.ini)\n"
    "  TRACKERS  the trackers' folder (<BENCHMARK>-<split>/<tracker>/data/<seq>.txt), or with one sequence\n"
    "            a tracker file\n"
    "options:\n"
    "  --mots             masks: gt/gt_mots.txt and tracker files in the MOTS format (ignore class 10)\n"
    "  --benchmark NAME   the benchmark (default: the one seqmap GT/seqmaps/*-<split>.txt); MOT20 adds class 6\n"
    "                     to the distractors, MOT15 has none\n"
    "  --split NAME       the split (default train)\n"
    "  --tracker NAME     score this tracker only (repeatable; default every one)\n"
    "  --output-dir DIR   write the summary files to DIR/<tracker>/ (one sequence: DIR/) instead\n"
    "  --no-files         write no summary files\n"
    "  --json FILE        also write every field of every sequence as one JSON file ('-': standard output)\n"
    "  --jobs N           score sequences on N threads (0: one per core; default 1)\n"
    "  --events           also write events/<seq>/events.csv beside the summary files: every matched pair,\n"
    "                     miss, false positive, id switch and fragmentation of CLEAR's matching, with causes,\n"
    "                     and events/attribution.json and .txt, the errors by cause\n"
    "  --perturb FAULT    write a tracker with a known fault instead: sy-eval --perturb FAULT SEQUENCE OUT.txt\n"
    "                     writes OUT.txt from the sequence's gt/gt.txt and OUT.expected.json, its CLEAR and\n"
    "                     Identity counts; FAULT: swap:A,B,F drop:ID,F,K split:ID,F fp:F,X,Y,W,H\n"
    "                     shift:ID,F,IOU\n"
    "  --quiet            print no tables\n"
    "  --version, --help\n";

// Shares exit status 2 with bad input. Because it never returns, the value lambda in main needs no
// return after calling it.
[[noreturn]] void usage_error(const std::string &message) {
    std::fprintf(stderr, "sy-eval: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Written whole or not at all: a temporary beside the target, renamed.
bool write_file(const fs::path &path, const std::string &text) {
    // The error code keeps the filesystem calls from throwing. A directory that could not be made
    // is not reported here; it shows when the temporary fails to open below.
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
    }
    // The temporary lies in the target's own directory, since a rename cannot cross file systems.
    // The process id keeps two runs apart: process 41 writes a.csv through a.csv.tmp-41.
    const fs::path tmp = path.string() + ".tmp-" + std::to_string(getpid());
    {
        // The inner block closes the stream before the rename, so the file is complete when it
        // takes its final name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Small texts may sit in the stream's buffer until this flush; testing the stream before
        // it would miss a full disk.
        out.flush();
        if (!out) {
            std::fprintf(stderr, "sy-eval: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            out.close();
            fs::remove(tmp, ec);
            return false;
        }
    }
    // The rename replaces an existing target in one step. Until it succeeds, an older file of that
    // name stays as it was.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "sy-eval: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    sye::Options options;
    std::vector<std::string> positional;
    std::string json_file;
    bool quiet = false, files = true;
    std::string perturb_spec;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // read it as an option: "--split --quiet" makes "--quiet" the split.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage_error(arg + " needs a value");
            }
            return argv[++i];
        };
        // Arguments act in the order given, so an unknown option before --help still ends the run
        // with status 2.
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("sy-eval %s\n", SY_EVAL_VERSION);
            return 0;
        }
        if (arg == "--mots") {
            options.format = sye::Format::mots;
        } else if (arg == "--benchmark") {
            options.benchmark = value();
        } else if (arg == "--split") {
            options.split = value();
        } else if (arg == "--tracker") {
            options.tracker_names.push_back(value());
        } else if (arg == "--output-dir") {
            options.output_dir = value();
        } else if (arg == "--no-files") {
            files = false;
        } else if (arg == "--json") {
            json_file = value();
        } else if (arg == "--jobs") {
            const std::string v = value();
            char *end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            // The empty string needs its own test: strtol gives 0 for it with end on the
            // terminator, which would pass for "one per core". "4x" fails on end, and a number too
            // large for long comes back clamped, so above 1024.
            if (v.empty() || *end != '\0' || n < 0 || n > 1024) {
                usage_error("--jobs takes 0..1024");
            }
            // hardware_concurrency may return 0 where the count is unknown; the maximum turns that
            // into one thread.
            options.jobs =
                n == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : static_cast<int>(n);
        } else if (arg == "--perturb") {
            perturb_spec = value();
        } else if (arg == "--events") {
            options.events = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            // A lone "-" is not an option and falls through to the positional arguments.
            usage_error("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        usage_error("takes GT and TRACKERS");
    }
    options.gt = positional[0];
    options.trackers = positional[1];
    // In this mode the two positional arguments are the sequence and the file to write, and the
    // run ends here without scoring anything.
    if (!perturb_spec.empty()) {
        sye::Perturbation p;
        try {
            p = sye::perturb(options.gt, perturb_spec);
        } catch (const sye::InputError &e) {
            std::fprintf(stderr, "sy-eval: %s\n", e.what());
            return 2;
        }
        // out/a.txt gives out/a.expected.json; a name without the ending .txt is kept whole, so
        // out/a gives the same.
        std::string stem = options.trackers;
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".txt") == 0) {
            stem.resize(stem.size() - 4);
        }
        return write_file(options.trackers, p.tracker) && write_file(stem + ".expected.json", p.expected) ? 0 : 1;
    }

    sye::Evaluation ev;
    std::vector<sye::TwinPair> twins;
    // All trackers are evaluated and the twins read before the first write, so an input error in
    // either leaves no output behind.
    try {
        ev = sye::evaluate(options);
        twins = sye::read_twins(options.gt);
    } catch (const sye::InputError &e) {
        std::fprintf(stderr, "sy-eval: %s\n", e.what());
        return 2;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "sy-eval: out of memory\n");
        return 1;
    }
    for (const sye::TrackerResult &t : ev.trackers) {
        if (!quiet) {
            // With "--json -" standard output carries the JSON alone, so the tables move to
            // standard error.
            std::fputs(sye::table_text(t).c_str(), json_file == "-" ? stderr : stdout);
        }
        // The first failed write ends the run; files already written, for this tracker or earlier
        // ones, stay.
        if (files && (!write_file(fs::path(t.output_dir) / "pedestrian_summary.txt", sye::summary_text(t)) ||
                      !write_file(fs::path(t.output_dir) / "pedestrian_detailed.csv", sye::detailed_text(t)))) {
            return 1;
        }
        for (const sye::SequenceResult &q : t.sequences) {
            // Depends on --events alone, so --no-files does not hold these files back.
            if (options.events && !write_file(fs::path(t.output_dir) / "events" / q.name / "events.csv", q.events)) {
                return 1;
            }
        }
        // The twins come from the ground truth, so one list serves every tracker; when it is
        // empty, neither the table nor twins.json is produced.
        if (!twins.empty()) {
            if (!quiet) {
                std::fputs(("\n" + sye::twin_costs_text(t, twins)).c_str(), json_file == "-" ? stderr : stdout);
            }
            if (files && !write_file(fs::path(t.output_dir) / "twins.json", sye::twin_costs_json(t, twins))) {
                return 1;
            }
        }
        if (options.events &&
            (!write_file(fs::path(t.output_dir) / "events" / "attribution.json", sye::attribution_json(t)) ||
             !write_file(fs::path(t.output_dir) / "events" / "attribution.txt", sye::attribution_text(t)))) {
            return 1;
        }
    }
    // Comes last, so a failed write for any tracker means no JSON. --no-files does not affect it.
    if (json_file == "-") {
        std::fputs(sye::json_text(ev).c_str(), stdout);
    } else if (!json_file.empty() && !write_file(json_file, sye::json_text(ev))) {
        return 1;
    }
    return 0;
}
