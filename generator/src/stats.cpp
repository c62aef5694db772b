/*
 * Counts what happens to identities over a sequence: births, deaths, re-entries, crossings and
 * drops in visibility. StatsCounter takes the truth rows frame by frame in add() and remembers
 * each id's last frame, box and visibility; result() adds what can only be known at the end.
 * Frames must come in order without gaps, empty ones included, or ids would seem to leave and
 * return. count_stats() feeds a counter from an unpainted sequence, and count_stats_each() shares
 * scenarios out among threads.
 */
#include "generator/stats.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>
#include <thread>

#include "generator/sequence.h"

namespace syr {
namespace {

// At least half of the object shows, in whole numbers.
bool half_visible(const Truth &t) {
    // Doubling avoids a division that would round: 4 of 9 pixels gives 8 >= 9, which is false.
    return 2 * t.visible_pixels >= t.pixels;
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
    const std::vector<sy_point> ra = placed_at_origin(a.vertices);
    const std::vector<sy_point> rb = placed_at_origin(b.vertices);
    // The three-iterator form relies on the equal lengths tested above. Points are compared in
    // order, so the same outline begun at another vertex counts as a different look.
    return std::equal(ra.begin(), ra.end(), rb.begin(),
                      [](const sy_point &p, const sy_point &q) { return p.x == q.x && p.y == q.y; });
}

} // namespace

double SequenceStats::mean_visibility() const {
    if (rows <= 0) {
        return 0.0;
    }
    return std::round(visibility_sum / static_cast<double>(rows) * 1e6) / 1e6;
}

void StatsCounter::add(int32_t frame, const std::vector<Truth> &rows) {
    // Must come before the increment below, which ends the only state in which the first frame can
    // be recognised.
    if (stats_.frames == 0) {
        first_frame_ = frame;
    }
    ++stats_.frames;
    // Each row's box in the frame before, where the identity had one.
    std::vector<const Seen *> before(rows.size(), nullptr);
    // Gathered before the last loop overwrites the stored boxes with this frame's.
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
        const Truth &a = rows[i];
        for (size_t j = i + 1; j < rows.size(); ++j) {
            if (before[j] == nullptr) {
                continue;
            }
            const Truth &b = rows[j];
            const Seen &pa = *before[i];
            const Seen &pb = *before[j];
            // The strict test on left + width and the inclusive one on right agree: a box at 10 of
            // width 5 ends at 14 and doesn't touch one starting at 15 in either form.
            const bool now = a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
                             b.top < a.top + a.height;
            const bool then = pa.left <= pb.right && pb.left <= pa.right && pa.top <= pb.bottom && pb.top <= pa.bottom;
            // Only the start of an overlap counts, so boxes that stay together for ten frames make
            // one crossing. Both ids must have been present in the previous frame, so an object
            // that appears on top of another makes none.
            if (now && !then) {
                ++stats_.crossings;
            }
        }
    }
    for (const Truth &t : rows) {
        ++stats_.rows;
        stats_.visibility_sum += t.visibility();
        const bool half = half_visible(t);
        const auto [it, fresh] = seen_.try_emplace(t.id);
        Seen &s = it->second;
        if (fresh) {
            ++stats_.ids;
            s.first = frame;
            // Ids present in the first frame added are not births.
            if (frame > first_frame_) {
                ++stats_.births;
            }
        } else {
            // An id last seen in frame 5 and back in frame 8 gives 5 < 7, a re-entry however long
            // the gap.
            if (s.last < frame - 1) {
                ++stats_.re_entries;
            }
            // Compares with the state when the id was last seen, even across a gap; staying mostly
            // hidden counts no further events.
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
    last_frame_ = frame;
}

SequenceStats StatsCounter::result(const Scenario &scenario) const {
    SequenceStats out = stats_;
    // Deaths wait until here because an absent id may still return. They are counted into a copy,
    // so calling this again doesn't count them twice.
    for (const auto &[id, s] : seen_) {
        if (s.last < last_frame_) {
            ++out.deaths;
        }
    }
    out.look_alike_pairs = look_alike_pairs(scenario);
    return out;
}

int64_t look_alike_pairs(const Scenario &scenario) {
    const std::vector<Object> &objects = scenario.objects;
    int64_t pairs = 0;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Each unordered pair is taken once, so three identical objects give 3 pairs.
        for (size_t j = i + 1; j < objects.size(); ++j) {
            pairs += same_look(objects[i], objects[j]) ? 1 : 0;
        }
    }
    return pairs;
}

SequenceStats count_stats(const Scenario &scenario, StopAsked stop) {
    // The moves of a run, frame for frame (turn, count, step), without the
    // painting.
    Sequence sequence(scenario, Sequence::TruthOnly{});
    StatsCounter counter;
    for (int32_t f = 0; f < scenario.frames; ++f) {
        // A stop leaves the figures for the frames counted so far, with deaths judged against the
        // last of them. count_stats_each() hands the same callback to all its threads, so it must
        // bear concurrent calls.
        if (stop != nullptr && stop()) {
            break;
        }
        sequence.turn_at_borders();
        counter.add(f + 1, frame_truth(sequence));
        sequence.step();
    }
    return counter.result(scenario);
}

std::vector<SequenceStats> count_stats_each(const std::vector<const Scenario *> &scenarios, int32_t jobs,
                                            StopAsked stop) {
    // Sized up front, so that each thread writes to its own element without the lock.
    std::vector<SequenceStats> out(scenarios.size());
    std::mutex lock;
    size_t next = 0;
    std::exception_ptr failure;
    const auto work = [&] {
        for (;;) {
            size_t k = 0;
            {
                const std::lock_guard<std::mutex> hold(lock);
                // After a failure no further scenario is begun, though those already running
                // finish.
                if (next >= scenarios.size() || failure) {
                    return;
                }
                k = next++;
            }
            // An exception that left a helper thread would end the program, so the first one is
            // kept for the caller.
            try {
                out[k] = count_stats(*scenarios[k], stop);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(lock);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
        }
    };
    // A jobs value of zero or less means one thread, and there are never more threads than
    // scenarios.
    const size_t threads = std::min<size_t>(static_cast<size_t>(std::max(jobs, 1)), scenarios.size());
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread does a share itself; with no helpers at all it does
    // the whole work.
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error &) {
            // Fewer threads count the same, more slowly.
            break;
        }
    }
    work();
    // Every helper must be joined before failure is read without the lock, and before the locals
    // that work() refers to go away.
    for (std::thread &t : helpers) {
        t.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return out;
}

// Adds the visibility sums and not the means, so the combined mean is weighted by rows: one row at
// 1.0 and three at 0.0 give 0.25.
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
    s.visibility_sum = a.visibility_sum + b.visibility_sum;
    s.look_alike_pairs = a.look_alike_pairs + b.look_alike_pairs;
    return s;
}

std::string stats_json(const SequenceStats &s, bool totals) {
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
