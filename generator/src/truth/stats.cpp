/*
 * Turns the rows of a sequence's ground truth into figures about its identities: births, deaths,
 * re-entries, crossings, occlusion events and mean visibility. Rows come from counted pixels or
 * from the written text; both become StatsRow, with visibility in whole millionths, and pass
 * through the same add(). Frames must be added one by one in ascending order, empty ones too,
 * because each is judged against what seen_ holds from earlier ones. Deaths and look-alike pairs
 * are worked out in result(), once the last frame is known.
 */
#include "generator/truth/stats.h"

#include "generator/scene/scenario.h"
#include <algorithm>
#include <charconv>
#include <climits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

namespace syr {
namespace {

// At least half of the object shows, as gt.txt states it.
bool half_visible(const StatsRow &t) {
    return t.visibility >= 500000;
}

// The whole number that text[at..] starts with, up to `end` (',' or the
// line's end); false when there is none.
bool read_number(const std::string &text, size_t &at, char end, int64_t &value) {
    const char *first = text.data() + at;
    const char *last = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(first, last, value);
    // The test for the end of the text comes before *stop is read, so a last line without its
    // newline is refused. On failure `at` stays where it was.
    if (ec != std::errc() || stop == first || stop == last || *stop != end) {
        return false;
    }
    at += static_cast<size_t>(stop - first) + 1;
    return true;
}

// "0.505051" (or "1.000000") at text[at..], up to the line's end, in
// millionths.
bool read_visibility(const std::string &text, size_t &at, int64_t &millionths) {
    int64_t whole = 0;
    int64_t part = 0;
    const size_t start = at;
    // Nine characters are one digit, the point, six digits and the newline: "0.505051" gives 0 and
    // 505051, so 505051 millionths.
    if (!read_number(text, at, '.', whole) || !read_number(text, at, '\n', part) || at - start != 9 || whole < 0 ||
        part < 0) {
        return false;
    }
    millionths = whole * 1000000 + part;
    return millionths <= 1000000;
}

// A polygon's ring moved so that its top-left is the origin: two objects
// whose rings differ only in where they are placed look the same.
std::vector<sy_point> placed_at_origin(const std::vector<sy_point> &ring) {
    int32_t x0 = INT32_MAX;
    int32_t y0 = INT32_MAX;
    for (const sy_point &p : ring) {
        x0 = std::min<int32_t>(x0, p.x);
        y0 = std::min<int32_t>(y0, p.y);
    }
    std::vector<sy_point> out = ring;
    for (sy_point &p : out) {
        p.x = static_cast<int16_t>(p.x - x0);
        p.y = static_cast<int16_t>(p.y - y0);
    }
    return out;
}

// Position and motion play no part. Vertices are compared in their order, so the same outline
// started from another vertex counts as a different look.
bool same_look(const Object &a, const Object &b) {
    if (a.shape != b.shape || a.width != b.width || a.height != b.height || a.radius != b.radius ||
        a.vertices.size() != b.vertices.size()) {
        return false;
    }
    for (int c = 0; c < 3; ++c) {
        if (a.color[c] != b.color[c]) {
            return false;
        }
    }
    // The sizes were found equal above, which std::equal needs, as it is given no end for the
    // second ring.
    const std::vector<sy_point> ra = placed_at_origin(a.vertices);
    const std::vector<sy_point> rb = placed_at_origin(b.vertices);
    return std::equal(ra.begin(), ra.end(), rb.begin(),
                      [](const sy_point &p, const sy_point &q) { return p.x == q.x && p.y == q.y; });
}

} // namespace

double SequenceStats::mean_visibility() const {
    if (rows <= 0) {
        return 0.0;
    }
    // Half up, in whole millionths.
    const int64_t millionths = (2 * visibility_millionths + rows) / (2 * rows);
    // Three rows that sum to 2000000 give (4000000 + 3) / 6 = 666667, returned as 0.666667.
    return static_cast<double>(millionths) / 1e6;
}

StatsRow stats_row(const Truth &t) {
    // As mot_line() writes it: fixed6 of the pixels that show.
    const int64_t shown = t.pixels > 0 ? std::clamp<int64_t>(t.visible_pixels, 0, t.pixels) : 0;
    // Adding half the divisor rounds to nearest: 65 of 81 pixels give 65000040 / 81 = 802469. An
    // object without pixels gets 0.
    return StatsRow{t.id,    t.left,   t.top,
                    t.width, t.height, t.pixels > 0 ? (shown * 1000000 + t.pixels / 2) / t.pixels : 0};
}

void StatsCounter::add(int32_t frame, const std::vector<Truth> &rows) {
    std::vector<StatsRow> out;
    out.reserve(rows.size());
    for (const Truth &t : rows) {
        out.push_back(stats_row(t));
    }
    add(frame, out);
}

void StatsCounter::add(int32_t frame, const std::vector<StatsRow> &rows) {
    if (stats_.frames == 0) {
        first_frame_ = frame;
    }
    ++stats_.frames;
    // Each row's box in the frame before, where the identity had one.
    std::vector<const Seen *> before(rows.size(), nullptr);
    // This must run before the last loop, which overwrites the boxes in seen_ with those of this
    // frame.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto it = seen_.find(rows[i].id);
        if (it != seen_.end() && it->second.last == frame - 1) {
            before[i] = &it->second;
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (before[i] == nullptr) {
            continue;
        }
        const StatsRow &a = rows[i];
        for (size_t j = i + 1; j < rows.size(); ++j) {
            if (before[j] == nullptr) {
                continue;
            }
            const StatsRow &b = rows[j];
            const Seen &pa = *before[i];
            const Seen &pb = *before[j];
            // A crossing is counted in the frame where two boxes begin to share a pixel, not while
            // they go on overlapping. Both tests agree although one uses widths and the other
            // inclusive edges: a box at 0 of width 10 ends at 9 and does not meet one that starts
            // at 10.
            const bool now = a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
                             b.top < a.top + a.height;
            const bool then = pa.left <= pb.right && pb.left <= pa.right && pa.top <= pb.bottom && pb.top <= pa.bottom;
            if (now && !then) {
                ++stats_.crossings;
            }
        }
    }
    for (const StatsRow &t : rows) {
        ++stats_.rows;
        stats_.visibility_millionths += t.visibility;
        const bool half = half_visible(t);
        const auto [it, fresh] = seen_.try_emplace(t.id);
        Seen &s = it->second;
        if (fresh) {
            ++stats_.ids;
            s.first = frame;
            // Identities already there in the first frame are not births.
            if (frame > first_frame_) {
                ++stats_.births;
            }
        } else {
            // Last seen in frame 3 and back in frame 5 is a re-entry, since 3 < 4; consecutive
            // frames are not.
            if (s.last < frame - 1) {
                ++stats_.re_entries;
            }
            // Only the drop below half counts, so an object that stays hidden adds one event until
            // it has shown by half again. The earlier state is that of its latest row, even across
            // a gap.
            if (s.half_visible && !half) {
                ++stats_.occlusion_events;
            }
        }
        s.last = frame;
        s.left = t.left;
        s.top = t.top;
        s.right = t.left + t.width - 1;
        s.bottom = t.top + t.height - 1;
        s.half_visible = half;
    }
    // Set for frames without rows as well, so that objects gone by then count as deaths.
    last_frame_ = frame;
}

SequenceStats StatsCounter::result(const Scenario &scenario) const {
    // Works on a copy, so asking for the result leaves the counter as it was and more frames can
    // follow.
    SequenceStats out = stats_;
    for (const auto &[id, s] : seen_) {
        if (s.last < last_frame_) {
            ++out.deaths;
        }
    }
    out.look_alike_pairs = look_alike_pairs(scenario);
    return out;
}

// Each unordered pair is compared once: three objects that look alike make three pairs.
int64_t look_alike_pairs(const Scenario &scenario) {
    const std::vector<Object> &objects = scenario.objects;
    int64_t pairs = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        for (size_t j = i + 1; j < objects.size(); ++j) {
            pairs += same_look(objects[i], objects[j]) ? 1 : 0;
        }
    }
    return pairs;
}

SequenceStats count_gt_text(const std::string &text, const Scenario &scenario, const std::string &what) {
    StatsCounter counter;
    std::vector<StatsRow> rows;
    int32_t frame = 1;
    size_t line = 0;
    for (size_t at = 0; at < text.size();) {
        ++line;
        // frame,id,left,top,width,height,conf,class,visibility
        int64_t f[8] = {};
        StatsRow row;
        bool ok = true;
        for (int64_t &field : f) {
            ok = ok && read_number(text, at, ',', field);
        }
        // Rows must be sorted by frame, as `frame` only moves forward. The confidence and class
        // have to be numbers, but their values are not looked at.
        ok = ok && read_visibility(text, at, row.visibility) && f[0] >= frame && f[0] <= scenario.frames &&
             f[1] >= INT32_MIN && f[1] <= INT32_MAX;
        for (int k = 2; k < 6; ++k) {
            // The lowest value is left out so that taking 1 from left or top below still fits in
            // 32 bits.
            ok = ok && f[k] >= -INT32_MAX && f[k] <= INT32_MAX;
        }
        if (!ok) {
            throw std::runtime_error(what + ": line " + std::to_string(line) + " is not a row of the ground truth");
        }
        // A row of a later frame closes the ones before it: after rows of frame 1, a row of frame
        // 4 adds frame 1 with its rows, then 2 and 3 empty.
        for (; frame < f[0]; ++frame) {
            counter.add(frame, rows);
            rows.clear();
        }
        row.id = static_cast<int32_t>(f[1]);
        // The text counts columns and rows from 1, as mot_line() writes them; the boxes count from
        // 0.
        row.left = static_cast<int32_t>(f[2] - 1);
        row.top = static_cast<int32_t>(f[3] - 1);
        row.width = static_cast<int32_t>(f[4]);
        row.height = static_cast<int32_t>(f[5]);
        rows.push_back(row);
    }
    // Adds the last frame that has rows and then the empty ones up to the scenario's length;
    // without these, objects that left early would not count as deaths.
    for (; frame <= scenario.frames; ++frame) {
        counter.add(frame, rows);
        rows.clear();
    }
    return counter.result(scenario);
}

SequenceStats operator+(const SequenceStats &a, const SequenceStats &b) {
    SequenceStats s;
    s.sequences = a.sequences + b.sequences;
    s.frames = a.frames + b.frames;
    s.ids = a.ids + b.ids;
    s.rows = a.rows + b.rows;
    s.births = a.births + b.births;
    s.deaths = a.deaths + b.deaths;
    s.re_entries = a.re_entries + b.re_entries;
    s.crossings = a.crossings + b.crossings;
    s.occlusion_events = a.occlusion_events + b.occlusion_events;
    // The sums are added, not the means, so the total's mean weighs each sequence by its rows.
    s.visibility_millionths = a.visibility_millionths + b.visibility_millionths;
    s.look_alike_pairs = a.look_alike_pairs + b.look_alike_pairs;
    return s;
}

std::string stats_json(const SequenceStats &s, bool totals) {
    // The ordered kind keeps the keys as inserted, so the order of the lines below is the order in
    // the output.
    nlohmann::ordered_json j;
    if (totals) {
        j["sequences"] = s.sequences;
    }
    j["frames"] = s.frames;
    j["ids"] = s.ids;
    j["rows"] = s.rows;
    j["births"] = s.births;
    j["deaths"] = s.deaths;
    j["re_entries"] = s.re_entries;
    j["crossings"] = s.crossings;
    j["occlusion_events"] = s.occlusion_events;
    j["mean_visibility"] = s.mean_visibility();
    j["look_alike_pairs"] = s.look_alike_pairs;
    return j.dump();
}

} // namespace syr
