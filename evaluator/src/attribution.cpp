// The attribution of a tracker's errors to their causes, read from its
// sequences' event logs (events.csv), the same text that a user reads.
#include <algorithm>
#include <array>
#include <cmath>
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
    std::string kind, gt, tracker, iou, previous, visibility, occluder, share, lookalike, crossing;
    int seen = -1, gap = -1;                           // -1: not stated
    double camera_shift = -1, border = -1, speed = -1; // the same
};

double optional_number(const std::string &field) {
    return field.empty() ? -1 : std::stod(field);
}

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
        f.resize(16);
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
        r.lookalike = f[11];
        r.crossing = f[12];
        r.camera_shift = optional_number(f[13]);
        r.border = optional_number(f[14]);
        r.speed = optional_number(f[15]);
        out.push_back(r);
    }
    return out;
}

// The bucket of v (-1: not stated) among ranges that start at bounds
// (each lower bound included).
int range_bucket(double v, std::initializer_list<double> bounds) {
    if (v < 0) {
        return -1;
    }
    int b = -1;
    for (double lower : bounds) {
        b += v >= lower ? 1 : 0;
    }
    return b;
}

int yes_no(const std::string &field) {
    return field.empty() ? -1 : field == "1" ? 1 : 0;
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
        // Only rows hidden most by another object whose look is known.
        {"occluder_lookalike", {"no", "yes"}, [](const EventRow &r) { return yes_no(r.lookalike); }},
        {"crossing", {"no", "yes"}, [](const EventRow &r) { return yes_no(r.crossing); }},
        {"camera_shift",
         {"0-1", "1-3", "3-6", "6+"},
         [](const EventRow &r) {
             return range_bucket(r.camera_shift, {0, 1, 3, 6});
         }},
        // At or across an edge, and then ranges above 0.
        {"border_distance",
         {"0", "0-10", "10-50", "50+"},
         [](const EventRow &r) {
             return r.border == 0 ? 0 : range_bucket(r.border, {-1, 0, 10, 50});
         }},
        {"speed_change",
         {"0-1", "1-3", "3+"},
         [](const EventRow &r) {
             return range_bucket(r.speed, {0, 1, 3});
         }},
    };
    return table;
}

// A bucket's counts, and at each HOTA threshold its rows matched and the
// sum of their association accuracies.
struct Counts {
    long rows = 0, misses = 0, switches = 0;
    double matched[kAlphas]{}, association[kAlphas]{};
    void add(const Counts &o) {
        rows += o.rows;
        misses += o.misses;
        switches += o.switches;
        for (int a = 0; a < kAlphas; ++a) {
            matched[a] += o.matched[a];
            association[a] += o.association[a];
        }
    }
    // HOTA, DetA and AssA of the bucket's ground-truth rows, in percent,
    // each the mean over the thresholds as HOTA's own are: a false positive
    // has no object and so no cause, so DetA here is TP / (TP + FN).
    std::array<double, 3> hota() const {
        double h = 0, det = 0, ass = 0;
        for (int a = 0; a < kAlphas; ++a) {
            const double d = matched[a] / std::max(1.0, static_cast<double>(rows));
            const double s = association[a] / std::max(1.0, matched[a]);
            h += std::sqrt(d * s);
            det += d;
            ass += s;
        }
        return {100 * h / kAlphas, 100 * det / kAlphas, 100 * ass / kAlphas};
    }
};

// Per cause, per bucket.
using Buckets = std::vector<std::vector<Counts>>;

Buckets empty_buckets() {
    Buckets out;
    for (const Cause &c : causes()) {
        out.emplace_back(c.buckets.size());
    }
    return out;
}

void add(Buckets &to, const Buckets &from) {
    for (size_t c = 0; c < to.size(); ++c) {
        for (size_t k = 0; k < to[c].size(); ++k) {
            to[c][k].add(from[c][k]);
        }
    }
}

// The log's ground-truth rows (each match or miss, with HOTA's verdict on
// it) and its id switches, by cause.
Buckets count(const std::vector<EventRow> &rows, const std::vector<HotaRow> &verdicts) {
    std::map<std::pair<int, int>, const HotaRow *> verdict;
    for (const HotaRow &v : verdicts) {
        verdict[{v.frame, v.gt_id}] = &v;
    }
    Buckets out = empty_buckets();
    for (const EventRow &r : rows) {
        if (r.gt.empty() || r.kind == "frag") {
            continue;
        }
        const bool object_row = r.kind == "match" || r.kind == "miss";
        const auto v = object_row ? verdict.find({r.frame, std::stoi(r.gt)}) : verdict.end();
        for (size_t c = 0; c < causes().size(); ++c) {
            const int b = causes()[c].bucket(r);
            if (b < 0) {
                continue;
            }
            Counts &k = out[c][static_cast<size_t>(b)];
            k.rows += object_row ? 1 : 0;
            k.misses += r.kind == "miss" ? 1 : 0;
            k.switches += r.kind == "idsw" ? 1 : 0;
            if (v != verdict.end()) {
                for (int a = 0; a < kAlphas; ++a) {
                    const double score = v->second->score[a];
                    k.matched[a] += score >= 0 ? 1 : 0;
                    k.association[a] += score >= 0 ? score : 0;
                }
            }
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
    std::map<std::string, std::string> followed; // tracker -> the gt it was last matched to
    std::map<std::string, std::pair<std::string, std::string>> hidden_behind; // gt -> its occluder the last time
                                                                              // it was unseen, and whether alike
    std::string before; // the gt that the last match row's tracker had followed
    for (const EventRow &r : rows) {
        if (r.kind == "match") {
            before = followed.count(r.tracker) != 0 ? followed[r.tracker] : "";
            followed[r.tracker] = r.gt;
        }
        if (!r.gt.empty() && r.seen == 0 && !r.occluder.empty()) {
            hidden_behind[r.gt] = {r.occluder, r.lookalike};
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
                line += h->second.first == "0" ? " outside the image" : " behind gt " + h->second.first;
                line += h->second.second == "1" ? ", a look-alike" : "";
            }
        }
        out.push_back({sequence, r.frame, std::max(r.gap, 0), line});
    }
    return out;
}

struct Attribution {
    std::vector<std::pair<std::string, Buckets>> sequences;    // and COMBINED last
    std::vector<std::pair<std::string, Buckets>> difficulties; // by the level of their sequences' dataset
    std::vector<Switch> worst;
};

constexpr size_t worst_count = 10;

Attribution attribute(const TrackerResult &t) {
    Attribution a;
    Buckets all = empty_buckets();
    std::map<std::string, Buckets> levels;
    for (const SequenceResult &s : t.sequences) {
        const std::vector<EventRow> rows = parse_events(s.events);
        Buckets b = count(rows, s.hota_rows);
        add(all, b);
        if (!s.difficulty.empty()) {
            auto level = levels.try_emplace(s.difficulty, empty_buckets()).first;
            add(level->second, b);
        }
        a.sequences.emplace_back(s.name, std::move(b));
        std::vector<Switch> sw = explain(s.name, rows);
        a.worst.insert(a.worst.end(), sw.begin(), sw.end());
    }
    a.sequences.emplace_back("COMBINED", std::move(all));
    a.difficulties.assign(levels.begin(), levels.end());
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

nlohmann::ordered_json buckets_json(const Buckets &buckets) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (size_t c = 0; c < causes().size(); ++c) {
        nlohmann::ordered_json cause = nlohmann::ordered_json::object();
        for (size_t k = 0; k < buckets[c].size(); ++k) {
            const Counts &n = buckets[c][k];
            const auto [hota, det, ass] = n.hota();
            cause[causes()[c].buckets[k]] = {{"rows", n.rows},
                                             {"misses", n.misses},
                                             {"id_switches", n.switches},
                                             {"miss_rate", rate(n.misses, n.rows, 1.0)},
                                             {"id_switches_per_1000_rows", rate(n.switches, n.rows, 1000.0)},
                                             {"HOTA", hota},
                                             {"DetA", det},
                                             {"AssA", ass}};
        }
        out[causes()[c].name] = cause;
    }
    return out;
}

std::string buckets_text(const std::string &title, const Buckets &buckets) {
    std::string out = "\n" + title + "\n";
    char line[256];
    for (size_t c = 0; c < causes().size(); ++c) {
        std::snprintf(line, sizeof line, "  %-18s %-12s %8s %8s %9s %8s %10s %7s %7s %7s\n", causes()[c].name, "bucket",
                      "rows", "misses", "miss rate", "IDSW", "IDSW/1000", "HOTA", "DetA", "AssA");
        out += line;
        for (size_t k = 0; k < buckets[c].size(); ++k) {
            const Counts &n = buckets[c][k];
            const auto [hota, det, ass] = n.hota();
            std::snprintf(line, sizeof line, "  %-18s %-12s %8ld %8ld %9.4f %8ld %10.3f %7.3f %7.3f %7.3f\n", "",
                          causes()[c].buckets[k], n.rows, n.misses, rate(n.misses, n.rows, 1.0), n.switches,
                          rate(n.switches, n.rows, 1000.0), hota, det, ass);
            out += line;
        }
    }
    return out;
}

} // namespace

std::string attribution_json(const TrackerResult &t) {
    using nlohmann::ordered_json;
    const Attribution a = attribute(t);
    ordered_json root;
    root["tracker"] = t.name;
    ordered_json sequences = ordered_json::object();
    for (const auto &[name, buckets] : a.sequences) {
        sequences[name] = buckets_json(buckets);
    }
    root["sequences"] = sequences;
    ordered_json levels = ordered_json::object();
    for (const auto &[name, buckets] : a.difficulties) {
        levels[name] = buckets_json(buckets);
    }
    root["difficulties"] = levels;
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
    for (const auto &[name, buckets] : a.sequences) {
        out += buckets_text(name, buckets);
    }
    for (const auto &[name, buckets] : a.difficulties) {
        out += buckets_text("difficulty " + name, buckets);
    }
    out += "\nWorst id switches\n";
    for (const Switch &s : a.worst) {
        out += "  " + s.sequence + " " + s.line + "\n";
    }
    return out;
}

} // namespace sye
