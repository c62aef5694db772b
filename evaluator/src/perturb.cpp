// Trackers with known faults: a sequence's ground truth as a tracker, with
// one enumerated fault, and the CLEAR and Identity counts that follow from
// the ground truth's rows in closed form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "evaluator/evaluator.h"
#include "preprocess.h"
#include "readers.h"
#include "text_rows.h"

namespace sye {
namespace {

struct Fault {
    std::string kind;
    std::vector<double> args;
};

Fault parse_fault(const std::string &fault_text) {
    const size_t colon = fault_text.find(':');
    Fault f;
    f.kind = fault_text.substr(0, colon);
    const std::map<std::string, size_t> arity = {{"swap", 3}, {"drop", 3}, {"split", 2}, {"fp", 5}, {"shift", 3}};
    const auto a = arity.find(f.kind);
    if (a == arity.end() || colon == std::string::npos) {
        throw InputError("--perturb", 0,
                         "'" + fault_text +
                             "' is not swap:A,B,F, drop:ID,F,K, split:ID,F, fp:F,X,Y,W,H or shift:ID,F,IOU");
    }
    std::istringstream in(fault_text.substr(colon + 1));
    for (std::string v; std::getline(in, v, ',');) {
        char *end = nullptr;
        const double x = std::strtod(v.c_str(), &end);
        if (v.empty() || *end != '\0') {
            throw InputError("--perturb", 0, "'" + v + "' is not a number");
        }
        f.args.push_back(x);
    }
    if (f.args.size() != a->second) {
        throw InputError("--perturb", 0, f.kind + " takes " + std::to_string(a->second) + " numbers");
    }
    return f;
}

std::string row_text(int frame, int id, const BoxRow &r) {
    char text[160];
    std::snprintf(text, sizeof text, "%d,%d,%.17g,%.17g,%.17g,%.17g,1,-1,-1,-1\n", frame, id, r.x, r.y, r.w, r.h);
    return text;
}

} // namespace

Perturbation perturb(const std::string &sequence, const std::string &fault_text) {
    const Fault fault = parse_fault(fault_text);
    const std::string ini = sequence + "/seqinfo.ini";
    const SeqInfo info = parse_seqinfo(read_text_file(ini), ini);
    const std::string gt_file = sequence + "/gt/gt.txt";
    const std::vector<std::vector<BoxRow>> gt = parse_box_file(read_text_file(gt_file), gt_file, info.length, true);
    const int frames = static_cast<int>(gt.size());
    int max_id = 0;
    for (const auto &rows : gt) {
        for (const BoxRow &r : rows) {
            if (r.zero_marked == 0 || r.cls != 1) {
                throw InputError(gt_file, r.line,
                                 "a fault's counts follow in closed form only where every row is a "
                                 "considered pedestrian (1 in columns 7 and 8)");
            }
            max_id = std::max(max_id, r.id);
        }
    }
    // Per frame (0-based), the tracker's rows: (id, box); and per ground-
    // truth id and frame, whether a tracker box lies on it.
    std::vector<std::vector<std::pair<int, BoxRow>>> tracker(static_cast<size_t>(frames));
    std::map<int, std::set<int>> matched; // gt id -> frames
    const int a = static_cast<int>(fault.args[0]);
    const int from = fault.kind == "fp" ? 0 : static_cast<int>(fault.args[fault.kind == "swap" ? 2 : 1]) - 1;
    const int b = fault.kind == "swap" ? static_cast<int>(fault.args[1]) : -1;
    const int drop_end = fault.kind == "drop" ? from + static_cast<int>(fault.args[2]) : -1;
    const auto present = [&](int id, int lo, int hi) {
        int n = 0;
        for (int f = std::max(lo, 0); f < std::min(hi, frames); ++f) {
            n += static_cast<int>(std::count_if(gt[static_cast<size_t>(f)].begin(), gt[static_cast<size_t>(f)].end(),
                                                [&](const BoxRow &r) { return r.id == id; }));
        }
        return n;
    };
    if (fault.kind != "fp" && present(a, 0, frames) == 0) {
        throw InputError("--perturb", 0, "id " + std::to_string(a) + " has no row");
    }
    if (b >= 0 && (b == a || present(b, 0, frames) == 0)) {
        throw InputError("--perturb", 0, "id " + std::to_string(b) + " has no row or is the other id");
    }
    // A shifted box moves right by d = w (1 - q) / (1 + q): its overlap with
    // the object's box is (w - d) h of a union (w + d) h, IoU q. It is
    // matched where q reaches the matching threshold 0.5; a q so near 0.5
    // that rounding decides has no closed form.
    const double q = fault.kind == "shift" ? fault.args[2] : 1.0;
    const bool shift_kept = q >= 0.5;
    if (fault.kind == "shift") {
        if (!(q >= 0.0 && q <= 1.0) || std::abs(q - 0.5) < 1e-6) {
            throw InputError("--perturb", 0, "a shift's IoU must lie in 0..1, not within 1e-6 of 0.5");
        }
        if (present(a, from, from + 1) == 0) {
            throw InputError("--perturb", 0,
                             "id " + std::to_string(a) + " has no row in frame " + std::to_string(from + 1));
        }
    }
    const auto shifted = [q](BoxRow r) {
        r.x += r.w * (1.0 - q) / (1.0 + q);
        return r;
    };
    long long n = 0;
    for (int f = 0; f < frames; ++f) {
        const auto &rows = gt[static_cast<size_t>(f)];
        for (size_t i = 0; i < rows.size(); ++i) {
            for (size_t j = 0; j < rows.size(); ++j) {
                const BoxRow &r = rows[i];
                const BoxRow &s = rows[j];
                if (i < j && r.x == s.x && r.y == s.y && r.w == s.w && r.h == s.h) {
                    throw InputError(gt_file, s.line, "two rows of a frame have the same box");
                }
                // A swapped id must not overlap another object enough to be
                // matched to it (it keeps its tracker where it may).
                if (i != j && (r.id == a || r.id == b) && fault.kind == "swap" &&
                    box_iou({r}, {s})(0, 0) >= 0.5 - 1e-9) {
                    throw InputError(gt_file, r.line,
                                     "id " + std::to_string(r.id) + " overlaps id " + std::to_string(s.id) +
                                         " at IoU 0.5 or more");
                }
                // Nor may a shifted object, or its shifted box, be matched to
                // another object.
                if (i != j && r.id == a && f == from && fault.kind == "shift" &&
                    (box_iou({r}, {s})(0, 0) >= 0.5 - 1e-9 || box_iou({shifted(r)}, {s})(0, 0) >= 0.5 - 1e-9)) {
                    throw InputError(gt_file, r.line,
                                     "id " + std::to_string(r.id) + " or its shifted box overlaps id " +
                                         std::to_string(s.id) + " at IoU 0.5 or more");
                }
            }
        }
        for (const BoxRow &r : rows) {
            ++n;
            int id = r.id;
            if (fault.kind == "swap" && f >= from && (id == a || id == b)) {
                id = id == a ? b : a;
            } else if (fault.kind == "split" && id == a && f >= from) {
                id = max_id + 1;
            } else if (fault.kind == "drop" && id == a && f >= from && f < drop_end) {
                continue;
            } else if (fault.kind == "shift" && id == a && f == from) {
                tracker[static_cast<size_t>(f)].emplace_back(id, shifted(r));
                if (shift_kept) {
                    matched[r.id].insert(f);
                }
                continue;
            }
            tracker[static_cast<size_t>(f)].emplace_back(id, r);
            matched[r.id].insert(f);
        }
    }
    // An unmatched shifted box is one miss and one false positive.
    const long long shift_missed = fault.kind == "shift" && !shift_kept ? 1 : 0;
    long long fp = shift_missed;
    if (fault.kind == "fp") {
        const int f = a - 1;
        if (f < 0 || f >= frames) {
            throw InputError("--perturb", 0, "frame " + std::to_string(a) + " is not in 1.." + std::to_string(frames));
        }
        BoxRow box{0, max_id + 1, fault.args[1], fault.args[2], fault.args[3], fault.args[4], 1, 1};
        if (box.w <= 0 || box.h <= 0) {
            throw InputError("--perturb", 0, "a false positive needs a width and a height above 0");
        }
        for (const BoxRow &r : gt[static_cast<size_t>(f)]) {
            if (box_iou({r}, {box})(0, 0) >= 0.5 - 1e-9) {
                throw InputError("--perturb", 0,
                                 "the false positive overlaps id " + std::to_string(r.id) + " at IoU 0.5 or more");
            }
        }
        tracker[static_cast<size_t>(f)].emplace_back(box.id, box);
        fp = 1;
    }
    // CLEAR's fragments: a ground-truth object's tracked stretches after
    // the first, where a frame with no ground truth or no tracker box at all
    // breaks no stretch.
    long long frag = 0;
    for (const auto &[id, on] : matched) {
        bool in_run = false;
        long long starts = 0;
        for (int f = 0; f < frames; ++f) {
            if (gt[static_cast<size_t>(f)].empty() || tracker[static_cast<size_t>(f)].empty()) {
                continue;
            }
            const bool now = on.count(f) != 0;
            starts += now && !in_run ? 1 : 0;
            in_run = now;
        }
        frag += std::max(starts - 1, 0LL);
    }
    const long long dropped = fault.kind == "drop" ? present(a, from, drop_end) : shift_missed;
    long long switches = 0;
    long long lost = 0; // Identity's rows that no single tracker id can keep
    if (fault.kind == "split" || fault.kind == "swap") {
        const long long a0 = present(a, 0, from), a1 = present(a, from, frames);
        switches += a0 > 0 && a1 > 0 ? 1 : 0;
        if (fault.kind == "split") {
            lost = std::min(a0, a1);
        } else {
            const long long b0 = present(b, 0, from), b1 = present(b, from, frames);
            switches += b0 > 0 && b1 > 0 ? 1 : 0;
            lost = a0 + a1 + b0 + b1 - std::max(a0 + b0, a1 + b1);
        }
    }
    Perturbation out;
    for (int f = 0; f < frames; ++f) {
        for (const auto &[id, r] : tracker[static_cast<size_t>(f)]) {
            out.tracker += row_text(f + 1, id, r);
        }
    }
    nlohmann::ordered_json e;
    e["fault"] = fault_text;
    e["CLEAR"] = {{"CLR_TP", n - dropped}, {"CLR_FN", dropped}, {"CLR_FP", fp}, {"IDSW", switches}, {"Frag", frag}};
    e["Identity"] = {{"IDTP", n - dropped - lost}, {"IDFN", dropped + lost}, {"IDFP", fp + lost}};
    out.expected = e.dump(1) + "\n";
    return out;
}

} // namespace sye
