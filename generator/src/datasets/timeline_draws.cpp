// The timelines of a drawn scenario's objects (dataset_plan.h has the rule).
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <variant>
#include <vector>

#include "generator/datasets/dataset_plan.h"
#include "generator/scene/shapes.h"
#include "generator/scene/splitmix64.h"

namespace syr {
namespace {

// The random source of the timelines: equal seeds give equal draws, so a scenario can be drawn
// again from its seed alone.
class Draws : public SplitMix64 {
public:
    explicit Draws(uint32_t seed) : SplitMix64((uint64_t{seed} << 32) ^ 0x13198a2e03707344ULL) {}

    using SplitMix64::whole;
    // The using-declaration above keeps the base's two-argument whole() visible, which this
    // overload would otherwise hide.
    int32_t whole(IntRange r) { return whole(r.lo, r.hi); }
    double real(RealRange r) { return r.lo + (r.hi - r.lo) * unit(); }
};

// The box's extent of an object at scale 1.
void extent(const Object &o, int32_t &w, int32_t &h) {
    int64_t ex = 0;
    int64_t ey = 0;
    shape_extent(o, ex, ey);
    w = static_cast<int32_t>(ex);
    h = static_cast<int32_t>(ey);
}

// Draws n waypoints, but no more than there are frames, so that each gets a frame of its own. None
// are drawn for n = 0, which the caller takes as no path.
std::vector<Waypoint> draw_path(Draws &d, const Scenario &s, const Object &o, int32_t n, double pause) {
    int32_t w = 0;
    int32_t h = 0;
    extent(o, w, h);
    n = std::min(n, s.frames);
    std::vector<Waypoint> path;
    for (int32_t j = 0; j < n; ++j) {
        Waypoint p;
        // Keeps the box inside the frame: a width of 64 and a box of 10 give x up to 53. A box as
        // large as the frame or larger leaves only 0.
        p.x = d.whole(0, std::max(s.width - w, 1) - 1);
        p.y = d.whole(0, std::max(s.height - h, 1) - 1);
        // Spreads the waypoints evenly from the first frame to the last: 100 frames and n = 4 give
        // 0, 33, 66 and 99. The product is taken in 64 bits, and n == 1 would divide by zero.
        p.frame = n == 1 ? 0 : static_cast<int32_t>(int64_t{s.frames - 1} * j / (n - 1));
        // A pause repeats the previous position. The chance is drawn before j is tested, so the
        // first waypoint uses up a draw as the others do.
        if (d.unit() < pause && j > 0) {
            p.x = path.back().x;
            p.y = path.back().y;
        }
        path.push_back(p);
    }
    return path;
}

// Just off the left or the right border, heading in.
void start_outside(const Scenario &s, Object &o, SpeedMotion &m, int32_t side) {
    int32_t w = 0;
    int32_t h = 0;
    extent(o, w, h);
    // A speed of 0 becomes 1, or the object would never come into view.
    const int32_t speed = std::max(std::abs(m.speed_x), 1);
    o.x = side == 0 ? -w - 1 : s.width;
    m.speed_x = side == 0 ? speed : -speed;
}

void draw_depth(Draws &d, const Scenario &s, Object &o, const DatasetRanges &r) {
    // m changes make m + 1 stretches of equal length: 90 frames and m = 2 start them at 0, 30 and
    // 60. The limit of frames - 1 keeps the starts distinct.
    const int32_t m = std::min(d.whole(r.depth_changes), s.frames - 1);
    for (int32_t j = 0; j <= m; ++j) {
        const int32_t depth = d.whole(r.depth);
        // A single depth of 0 is left out, so an object that stays at depth 0 has an empty depth
        // timeline.
        if (m > 0 || depth != 0) {
            o.timeline.depth.push_back({static_cast<int32_t>(int64_t{s.frames} * j / (m + 1)), depth});
        }
    }
}

} // namespace

// Looks only at the ranges that shape timelines; a changed speed range, for one, does not count.
bool timeline_ranges_default(const DatasetRanges &r) {
    const DatasetRanges d = dataset_defaults(16, 16);
    const auto same = [](auto a, auto b) { return a.lo == b.lo && a.hi == b.hi; };
    return same(r.appear, d.appear) && same(r.life, d.life) && same(r.exit, d.exit) && same(r.wrap, d.wrap) &&
           same(r.outside, d.outside) && same(r.path, d.path) && same(r.pause, d.pause) && same(r.accel, d.accel) &&
           same(r.accel_every, d.accel_every) && same(r.walk_jitter, d.walk_jitter) &&
           same(r.walk_every, d.walk_every) && same(r.depth, d.depth) && same(r.depth_changes, d.depth_changes);
}

DatasetRanges events_ranges(int32_t width, int32_t height, int32_t frames) {
    DatasetRanges r = dataset_defaults(width, height);
    // Counted from 1, while draw_timelines() stores it from 0: 90 frames give 1 to 31 here, and 0
    // to 30 in the timeline.
    r.appear = {1, frames / 3 + 1};
    r.life = {0, frames};
    // Equal ends make a fixed chance. With exit and wrap at 0.2 each, the remaining 0.6 is left to
    // bounce.
    r.exit = {0.2, 0.2};
    r.wrap = {0.2, 0.2};
    r.outside = {0.2, 0.2};
    r.path = {0, 3};
    r.pause = {0.3, 0.3};
    r.accel = {-1, 1};
    r.accel_every = {10, 30};
    r.walk_jitter = {0, 1};
    r.walk_every = {4, 12};
    r.depth = {-2, 2};
    r.depth_changes = {0, 2};
    return r;
}

// The order of the draws is part of the result: moving, adding or dropping one changes the
// scenarios that existing seeds give. Values are therefore drawn before the test that may discard
// them.
void draw_timelines(Scenario &s, const DatasetRanges &r, uint32_t seed) {
    Draws d(seed);
    // These four chances are drawn once and shared by all objects of the scenario.
    const double exit = d.real(r.exit);
    const double wrap = d.real(r.wrap);
    const double outside = d.real(r.outside);
    const double pause = d.real(r.pause);
    const int32_t walk_max = std::max({std::abs(r.speed.lo), std::abs(r.speed.hi), 1});
    for (Object &o : s.objects) {
        Timeline &t = o.timeline;
        // Every object is drawn at its speed (plan_dataset); a path takes
        // its place below.
        SpeedMotion m = std::get<SpeedMotion>(o.motion);
        t.appear = d.whole(r.appear) - 1;
        // A life of 0 sets no end. Otherwise a first frame of 4 and a life of 10 give disappear =
        // 14, capped at max_frames.
        const int32_t life = d.whole(r.life);
        if (life > 0) {
            t.disappear = static_cast<int32_t>(std::min<int64_t>(int64_t{t.appear} + life, max_frames));
        }
        const double u = d.unit();
        // One draw decides among three: with both chances at 0.2, u = 0.1 exits, 0.3 wraps and 0.7
        // bounces.
        m.border = u < exit ? Border::exit : u < exit + wrap ? Border::wrap : Border::bounce;
        const bool off = d.unit() < outside;
        const int32_t side = d.whole(0, 1);
        if (off) {
            start_outside(s, o, m, side);
        }
        std::vector<Waypoint> path = draw_path(d, s, o, d.whole(r.path), pause);
        const int32_t ax = d.whole(r.accel);
        const int32_t ay = d.whole(r.accel);
        const int32_t every = d.whole(r.accel_every);
        if (ax != 0 || ay != 0) {
            m.accel = Acceleration{ax, ay, every};
        }
        const int32_t jitter = d.whole(r.walk_jitter);
        const int32_t walk_every = d.whole(r.walk_every);
        const auto walk_seed = static_cast<uint32_t>(d.next() >> 32);
        if (jitter > 0) {
            m.walk = RandomWalk{walk_every, jitter, walk_max, walk_seed};
        }
        draw_depth(d, s, o, r);
        // A path discards the border, acceleration and walk drawn above, and its first waypoint
        // replaces a start outside; appearance, life and depth still hold.
        if (path.empty()) {
            o.motion = m;
        } else {
            // The path is the whole motion.
            o.x = path.front().x;
            o.y = path.front().y;
            o.motion = PathMotion{std::move(path)};
        }
    }
}

} // namespace syr
