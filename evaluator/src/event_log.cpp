#include "event_log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "evaluator/evaluator.h"
#include "text_rows.h"

namespace fs = std::filesystem;

namespace sye {
namespace {

const char *const kind_names[] = {"match", "miss", "fp", "idsw", "frag"};

std::string fixed6(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// The comma-separated fields of a line.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> out;
    for (size_t at = 0;;) {
        const size_t end = line.find(',', at);
        out.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) {
            return out;
        }
        at = end + 1;
    }
}

template <typename Each> void each_line(const std::string &text, Each &&each) {
    long number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        ++number;
        if (!line.empty()) {
            each(line, number);
        }
        at = end + 1;
    }
}

int whole(std::string_view field, const std::string &file, long line) {
    const std::string text(field);
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') {
        throw InputError(file, line, "'" + text + "' is not a number");
    }
    return static_cast<int>(v);
}

} // namespace

const char *const event_columns = "frame,kind,gt_id,tracker_id,iou,previous_tracker_id,visibility,occluder_id,"
                                  "occluder_share,frames_seen,gap_before";

SequenceCauses::SequenceCauses(const std::string &gt_file) {
    each_line(read_text_file(gt_file), [&](std::string_view line, long number) {
        const auto f = split(line);
        if (f.size() < 9) {
            return; // no visibility column: nothing to say
        }
        Row r;
        r.frame = whole(f[0], gt_file, number);
        r.id = whole(f[1], gt_file, number);
        r.visibility = std::string(f[8]);
        r.seen = std::strtod(r.visibility.c_str(), nullptr);
        rows_.push_back(std::move(r));
    });
    std::sort(rows_.begin(), rows_.end(),
              [](const Row &a, const Row &b) { return a.id != b.id ? a.id < b.id : a.frame < b.frame; });
    const fs::path occlusion = fs::path(gt_file).parent_path() / "occlusion.txt";
    std::error_code ec;
    if (!fs::is_regular_file(occlusion, ec)) {
        return;
    }
    occlusion_ = true;
    const std::string name = occlusion.string();
    each_line(read_text_file(name), [&](std::string_view line, long number) {
        const auto f = split(line);
        if (f.size() != 4) {
            throw InputError(name, number, "has " + std::to_string(f.size()) + " fields, not 4");
        }
        hidden_.push_back({whole(f[0], name, number), whole(f[1], name, number), whole(f[2], name, number),
                           static_cast<long long>(std::strtoll(std::string(f[3]).c_str(), nullptr, 10))});
    });
    std::sort(hidden_.begin(), hidden_.end(), [](const Hidden &a, const Hidden &b) {
        return a.frame != b.frame ? a.frame < b.frame : a.id != b.id ? a.id < b.id : a.occluder < b.occluder;
    });
}

std::string SequenceCauses::fields(int frame, int id) const {
    const auto row = std::lower_bound(rows_.begin(), rows_.end(), std::pair{id, frame}, [](const Row &r, auto key) {
        return r.id != key.first ? r.id < key.first : r.frame < key.second;
    });
    if (row == rows_.end() || row->id != id || row->frame != frame) {
        return ",,,,";
    }
    std::string out = row->visibility + ",";
    if (occlusion_) {
        // The occluder that hides the most, the lowest id among equals.
        long long total = 0, most = 0;
        int occluder = -1;
        auto h = std::lower_bound(hidden_.begin(), hidden_.end(), std::pair{frame, id}, [](const Hidden &x, auto key) {
            return x.frame != key.first ? x.frame < key.first : x.id < key.second;
        });
        for (; h != hidden_.end() && h->frame == frame && h->id == id; ++h) {
            total += h->pixels;
            if (h->pixels > most) {
                most = h->pixels;
                occluder = h->occluder;
            }
        }
        if (occluder >= 0) {
            out += std::to_string(occluder) + "," + fixed6(static_cast<double>(most) / static_cast<double>(total));
        } else {
            out += ",";
        }
    } else {
        out += ",";
    }
    // Seen: a row with visibility above 0. The run of frames seen up to this
    // one, and the frames unseen (hidden or without a row) before that run.
    int seen = 0;
    auto r = row;
    int expect = frame;
    while (r->id == id && r->frame == expect && r->seen > 0) {
        ++seen;
        --expect;
        if (r == rows_.begin()) {
            break;
        }
        --r;
    }
    int gap = 0;
    if (seen > 0) {
        // The latest frame seen before the run, if any.
        const int start = frame - seen + 1;
        int before = 0;
        for (auto q = row; q->id == id; --q) {
            if (q->frame < start && q->seen > 0) {
                before = q->frame;
                break;
            }
            if (q == rows_.begin()) {
                break;
            }
        }
        gap = before > 0 ? start - before - 1 : 0;
    }
    return out + "," + std::to_string(seen) + "," + std::to_string(gap);
}

std::string event_log(const SequenceData &d, const std::vector<ClearEvent> &events, const SequenceCauses *causes) {
    std::string out = std::string(event_columns) + "\n";
    const auto label = [](const std::vector<int> &labels, int id) {
        return id < 0 ? std::string() : std::to_string(labels[static_cast<size_t>(id)]);
    };
    for (const ClearEvent &e : events) {
        const bool paired = e.kind != ClearEvent::miss && e.kind != ClearEvent::false_positive;
        out += std::to_string(e.frame + 1) + "," + kind_names[e.kind] + "," + label(d.gt_labels, e.gt) + "," +
               label(d.tracker_labels, e.tracker) + "," + (paired ? fixed6(e.iou) : "") + "," +
               label(d.tracker_labels, e.previous) + ",";
        out += causes != nullptr && e.gt >= 0 ? causes->fields(e.frame + 1, d.gt_labels[static_cast<size_t>(e.gt)])
                                              : ",,,,";
        out += "\n";
    }
    return out;
}

} // namespace sye
