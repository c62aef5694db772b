// The attribution of a tracker's errors to their causes, read from its
// sequences' event logs (events.csv), the same text that a user reads.
#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "evaluator/evaluator.h"

namespace sye {
namespace {

// One row of events.csv, by its columns.
struct EventRow {
    int frame = 0;
    std::string kind, gt, tracker, iou, previous, visibility, occluder, share;
    int seen = -1, gap = -1; // -1: not stated
};

std::vector<EventRow> parse_events(const std::string &text) {
    std::vector<EventRow> out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t at = 0;
        for (size_t end = line.find(','); end != std::string::npos; at = end + 1, end = line.find(',', at)) {
            f.push_back(line.substr(at, end - at));
        }
        f.push_back(line.substr(at));
        f.resize(11);
        EventRow r;
        r.frame = std::stoi(f[0]);
        r.kind = f[1];
        r.gt = f[2];
        r.tracker = f[3];
        r.iou = f[4];
        r.previous = f[5];
        r.visibility = f[6];
        r.occluder = f[7];
        r.share = f[8];
        r.seen = f[9].empty() ? -1 : std::stoi(f[9]);
        r.gap = f[10].empty() ? -1 : std::stoi(f[10]);
        out.push_back(r);
    }
    return out;
}

// A cause: its buckets, and the bucket of a ground-truth row (-1: none).
struct Cause {
    const char *name;
    std::vector<const char *> buckets;
    int (*bucket)(const EventRow &row);
};

const std::vector<Cause> &causes() {
    static const std::vector<Cause> table = {
        {"visibility",
         {"0-0.25", "0.25-0.5", "0.5-0.75", "0.75-1"},
         [](const EventRow &r) {
             if (r.visibility.empty()) {
                 return -1;
             }
             const double v = std::stod(r.visibility);
             return v < 0.25 ? 0 : v < 0.5 ? 1 : v < 0.75 ? 2 : 3;
         }},
        // Only rows of an object seen: the gap that it has come back from.
        {"gap_before",
         {"0", "1-5", "6-20", "21+"},
         [](const EventRow &r) {
             if (r.seen <= 0) {
                 return -1;
             }
             return r.gap == 0 ? 0 : r.gap <= 5 ? 1 : r.gap <= 20 ? 2 : 3;
         }},
        {"occluder",
         {"none", "image border", "object"},
         [](const EventRow &r) {
             if (r.visibility.empty()) {
                 return -1;
             }
             return r.occluder.empty() ? 0 : r.occluder == "0" ? 1 : 2;
         }},
    };
    return table;
}

struct Counts {
    long rows = 0, misses = 0, switches = 0;
    void add(const Counts &o) {
        rows += o.rows;
        misses += o.misses;
        switches += o.switches;
    }
};

// Per cause, per bucket.
using Buckets = std::vector<std::vector<Counts>>;

Buckets count(const std::vector<EventRow> &rows) {
    Buckets out;
    for (const Cause &c : causes()) {
        out.emplace_back(c.buckets.size());
    }
    for (const EventRow &r : rows) {
        if (r.gt.empty() || r.kind == "frag") {
            continue;
        }
        for (size_t c = 0; c < causes().size(); ++c) {
            const int b = causes()[c].bucket(r);
            if (b < 0) {
                continue;
            }
            Counts &k = out[c][static_cast<size_t>(b)];
            k.rows += r.kind == "match" || r.kind == "miss" ? 1 : 0;
            k.misses += r.kind == "miss" ? 1 : 0;
            k.switches += r.kind == "idsw" ? 1 : 0;
        }
    }
    return out;
}

struct Switch {
    std::string sequence;
    int frame = 0;
    int gap = 0;
    std::string line;
};

// Each id switch in one line, with what the log says of it.
std::vector<Switch> explain(const std::string &sequence, const std::vector<EventRow> &rows) {
    std::vector<Switch> out;
    std::map<std::string, std::string> followed;      // tracker -> the gt it was last matched to
    std::map<std::string, std::string> hidden_behind; // gt -> its occluder the last time it was unseen
    std::string before;                               // the gt that the last match row's tracker had followed
    for (const EventRow &r : rows) {
        if (r.kind == "match") {
            before = followed.count(r.tracker) != 0 ? followed[r.tracker] : "";
            followed[r.tracker] = r.gt;
        }
        if (!r.gt.empty() && r.seen == 0 && !r.occluder.empty()) {
            hidden_behind[r.gt] = r.occluder;
        }
        if (r.kind != "idsw") {
            continue;
        }
        std::string line = "frame " + std::to_string(r.frame) + ": gt " + r.gt + " took tracker " + r.tracker;
        line += before.empty() ? ", a new id" : before == r.gt ? "" : ", which had followed gt " + before;
        line += " (it had tracker " + r.previous + ")";
        // Seen since a gap, or without one.
        if (r.seen > 0) {
            line += ", seen for " + std::to_string(r.seen) + " frame" + (r.seen == 1 ? "" : "s") + " at visibility " +
                    r.visibility;
        }
        if (r.gap > 0) {
            line += " since its return after " + std::to_string(r.gap) + " frame" + (r.gap == 1 ? "" : "s") + " unseen";
            const auto h = hidden_behind.find(r.gt);
            if (h != hidden_behind.end()) {
                line += h->second == "0" ? " outside the image" : " behind gt " + h->second;
            }
        }
        out.push_back({sequence, r.frame, std::max(r.gap, 0), line});
    }
    return out;
}

struct Attribution {
    std::vector<std::pair<std::string, Buckets>> sequences; // and COMBINED last
    std::vector<Switch> worst;
};

constexpr size_t worst_count = 10;

Attribution attribute(const TrackerResult &t) {
    Attribution a;
    Buckets all;
    for (const Cause &c : causes()) {
        all.emplace_back(c.buckets.size());
    }
    for (const SequenceResult &s : t.sequences) {
        const std::vector<EventRow> rows = parse_events(s.events);
        Buckets b = count(rows);
        for (size_t c = 0; c < b.size(); ++c) {
            for (size_t k = 0; k < b[c].size(); ++k) {
                all[c][k].add(b[c][k]);
            }
        }
        a.sequences.emplace_back(s.name, std::move(b));
        std::vector<Switch> sw = explain(s.name, rows);
        a.worst.insert(a.worst.end(), sw.begin(), sw.end());
    }
    a.sequences.emplace_back("COMBINED", std::move(all));
    // Those of objects back from the longest gap first: the switches that
    // a tracker's memory should have prevented.
    std::stable_sort(a.worst.begin(), a.worst.end(), [](const Switch &x, const Switch &y) { return x.gap > y.gap; });
    if (a.worst.size() > worst_count) {
        a.worst.resize(worst_count);
    }
    return a;
}

double rate(long part, long rows, double scale) {
    return rows > 0 ? scale * static_cast<double>(part) / static_cast<double>(rows) : 0.0;
}

} // namespace

std::string attribution_json(const TrackerResult &t) {
    using nlohmann::ordered_json;
    const Attribution a = attribute(t);
    ordered_json root;
    root["tracker"] = t.name;
    ordered_json sequences = ordered_json::object();
    for (const auto &[name, buckets] : a.sequences) {
        ordered_json seq = ordered_json::object();
        for (size_t c = 0; c < causes().size(); ++c) {
            ordered_json cause = ordered_json::object();
            for (size_t k = 0; k < buckets[c].size(); ++k) {
                const Counts &n = buckets[c][k];
                cause[causes()[c].buckets[k]] = {{"rows", n.rows},
                                                 {"misses", n.misses},
                                                 {"id_switches", n.switches},
                                                 {"miss_rate", rate(n.misses, n.rows, 1.0)},
                                                 {"id_switches_per_1000_rows", rate(n.switches, n.rows, 1000.0)}};
            }
            seq[causes()[c].name] = cause;
        }
        sequences[name] = seq;
    }
    root["sequences"] = sequences;
    ordered_json worst = ordered_json::array();
    for (const Switch &s : a.worst) {
        worst.push_back({{"sequence", s.sequence}, {"frame", s.frame}, {"gap_before", s.gap}, {"text", s.line}});
    }
    root["worst_id_switches"] = worst;
    return root.dump(1) + "\n";
}

std::string attribution_text(const TrackerResult &t) {
    const Attribution a = attribute(t);
    std::string out = "Errors by cause, tracker " + t.name + "\n";
    char line[256];
    for (const auto &[name, buckets] : a.sequences) {
        out += "\n" + name + "\n";
        for (size_t c = 0; c < causes().size(); ++c) {
            std::snprintf(line, sizeof line, "  %-12s %-14s %8s %8s %9s %8s %12s\n", causes()[c].name, "bucket", "rows",
                          "misses", "miss rate", "IDSW", "IDSW/1000");
            out += line;
            for (size_t k = 0; k < buckets[c].size(); ++k) {
                const Counts &n = buckets[c][k];
                std::snprintf(line, sizeof line, "  %-12s %-14s %8ld %8ld %9.4f %8ld %12.3f\n", "",
                              causes()[c].buckets[k], n.rows, n.misses, rate(n.misses, n.rows, 1.0), n.switches,
                              rate(n.switches, n.rows, 1000.0));
                out += line;
            }
        }
    }
    out += "\nWorst id switches\n";
    for (const Switch &s : a.worst) {
        out += "  " + s.sequence + " " + s.line + "\n";
    }
    return out;
}

} // namespace sye
