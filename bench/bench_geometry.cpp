// The geometry library's hot calls beside Clipper doing the same job.
//
// Inside test: every pixel of a 200 x 200 box against a 36-vertex circle of
// radius 100, as a filled draw asks it once per pixel. The floor is
// ClipperLib::PointInPolygon on the same ring (its Path built once, outside
// the loop) over the same pixels; "ratio" is our time over Clipper's, target
// at most 0.5.
//
// Clipping: gm_clip_pp of two overlapping 36-vertex circles, pieces released
// as a caller does, beside ClipperLib's intersection of the same rings with
// the Paths built once; "ratio" target at most 1.2.
//
// Both benchmarks first check that the answers agree.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>
#include <polyclipping/clipper.hpp>

#include "machine_context.h"
#include "platform/geometry.h"

namespace {

using Clock = std::chrono::steady_clock;

// Pixels run from 0 to 199 on both axes, so one sweep makes 200 x 200 = 40,000 inside tests.
constexpr int kBox = 200;

// The ring is left open: the first vertex isn't repeated at the end, and the edge from last to
// first is implied. Coordinates are rounded to whole pixels, so for 36 vertices, radius 100 and
// centre (100, 100), vertex 0 is (200, 100) and vertex 1 is (198, 117). The centre plus the radius
// must fit in int16_t.
std::vector<sy_point> circle(int vertices, double radius, double cx, double cy) {
    std::vector<sy_point> r;
    for (int i = 0; i < vertices; ++i) {
        const double t = 2.0 * std::numbers::pi * i / vertices;
        r.push_back(sy_point{static_cast<int16_t>(std::lround(cx + radius * std::cos(t))),
                             static_cast<int16_t>(std::lround(cy + radius * std::sin(t)))});
    }
    return r;
}

// Keeps the vertex order, so both libraries work on the identical rounded ring and not on two
// approximations of a circle.
ClipperLib::Path to_path(const std::vector<sy_point> &ring) {
    ClipperLib::Path p;
    for (const sy_point &q : ring)
        p.emplace_back(q.x, q.y);
    return p;
}

// Returns the count so that the caller can hand it to DoNotOptimize; without a used result the
// compiler could drop the tests.
int64_t sweep_geometry(const std::vector<sy_point> &ring) {
    int64_t inside = 0;
    const int64_t n = static_cast<int64_t>(ring.size());
    for (int y = 0; y < kBox; ++y)
        for (int x = 0; x < kBox; ++x) {
            const sy_point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            inside += gm_inside_p(&p, ring.data(), n) == 1;
        }
    return inside;
}

// PointInPolygon gives 1 inside, 0 outside and -1 on an edge, so comparing with 1 leaves edge
// pixels out of the count.
int64_t sweep_clipper(const ClipperLib::Path &path) {
    int64_t inside = 0;
    for (int y = 0; y < kBox; ++y)
        for (int x = 0; x < kBox; ++x)
            inside += ClipperLib::PointInPolygon(ClipperLib::IntPoint(x, y), path) == 1;
    return inside;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_InsideCircle36(benchmark::State &state) {
    const std::vector<sy_point> ring = circle(36, 100.0, 100.0, 100.0);
    const ClipperLib::Path path = to_path(ring);
    // Agreement is checked pixel by pixel, since equal totals could hide differences that cancel.
    // Only "strictly inside or not" is compared, so an edge pixel and an outside pixel count as
    // the same answer.
    for (int y = 0; y < kBox; ++y)
        for (int x = 0; x < kBox; ++x) {
            const sy_point p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
            if ((gm_inside_p(&p, ring.data(), 36) == 1) != (ClipperLib::PointInPolygon({x, y}, path) == 1)) {
                state.SkipWithError("gm_inside_p and ClipperLib::PointInPolygon disagree");
                return;
            }
        }
    double ours = 0.0;
    double floor = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        benchmark::DoNotOptimize(sweep_geometry(ring));
        const Clock::time_point t1 = Clock::now();
        // Pausing keeps Clipper's sweep out of the time that the framework reports. The ratio
        // doesn't depend on this: it comes from the four clock readings, and t1 and t2 lie on
        // either side of the pause so that its cost falls in neither interval.
        state.PauseTiming();
        const Clock::time_point t2 = Clock::now();
        benchmark::DoNotOptimize(sweep_clipper(path));
        const Clock::time_point t3 = Clock::now();
        state.ResumeTiming();
        ours += seconds(t1 - t0);
        floor += seconds(t3 - t2);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBox * kBox);
    // With 0.4 s spent in Clipper over 100 iterations, this is 0.4e9 / (100 x 40,000) = 100 ns per
    // pixel.
    state.counters["clipper_ns_per_pixel"] = floor * 1e9 / (static_cast<double>(state.iterations()) * kBox * kBox);
    state.counters["ratio"] = ours / floor;
}
BENCHMARK(BM_InsideCircle36)->Unit(benchmark::kMicrosecond);

// Each piece is an allocation of its own, so the pieces must go before the array that holds their
// pointers. With n at 0 and both pointers null this does nothing.
void free_pieces(sy_point **pieces, int64_t *counts, int64_t n) {
    for (int64_t i = 0; i < n; ++i)
        std::free(pieces[i]);
    std::free(pieces);
    std::free(counts);
}

void BM_ClipCircles36(benchmark::State &state) {
    const std::vector<sy_point> a = circle(36, 100.0, 100.0, 100.0);
    // The centres lie (60, 30) apart, about 67 pixels against a radius of 100, so the circles
    // overlap in a single lens.
    const std::vector<sy_point> b = circle(36, 100.0, 160.0, 130.0);
    const ClipperLib::Paths pa{to_path(a)};
    const ClipperLib::Paths pb{to_path(b)};
    // Builds a new Clipper on each call, so its set-up and the loading of both rings are timed
    // along with the clipping.
    auto clipper = [&pa, &pb](ClipperLib::Paths &out) {
        ClipperLib::Clipper c;
        c.AddPaths(pa, ClipperLib::ptSubject, true);
        c.AddPaths(pb, ClipperLib::ptClip, true);
        c.Execute(ClipperLib::ctIntersection, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    };
    {
        ClipperLib::Paths want;
        clipper(want);
        sy_point **pieces = nullptr;
        int64_t *counts = nullptr;
        int64_t n = 0;
        gm_clip_pp(&pieces, &counts, &n, a.data(), 36, b.data(), 36, 0);
        // The piece count is compared first, then each vertex count, and "same" guards both loops,
        // so neither result is indexed past its end. Vertices are matched by position: the same
        // outline starting at another vertex would count as a disagreement.
        bool same = n == static_cast<int64_t>(want.size());
        for (int64_t i = 0; same && i < n; ++i) {
            same = counts[i] == static_cast<int64_t>(want[i].size());
            for (int64_t k = 0; same && k < counts[i]; ++k)
                same = pieces[i][k].x == want[i][k].X && pieces[i][k].y == want[i][k].Y;
        }
        // Released before the verdict, so the error return leaks nothing; n is passed by value and
        // can still be tested below.
        free_pieces(pieces, counts, n);
        if (!same || n != 1) {
            state.SkipWithError("gm_clip_pp and ClipperLib disagree");
            return;
        }
    }
    double ours = 0.0;
    double floor = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        sy_point **pieces = nullptr;
        int64_t *counts = nullptr;
        int64_t n = 0;
        gm_clip_pp(&pieces, &counts, &n, a.data(), 36, b.data(), 36, 0);
        benchmark::DoNotOptimize(pieces);
        free_pieces(pieces, counts, n);
        const Clock::time_point t1 = Clock::now();
        state.PauseTiming();
        const Clock::time_point t2 = Clock::now();
        {
            ClipperLib::Paths out; // released inside the timing, as the pieces are
            clipper(out);
            benchmark::DoNotOptimize(out.data());
        }
        // Read after the block closes, so that the destruction of "out" is counted, just as
        // free_pieces is counted before t1.
        const Clock::time_point t3 = Clock::now();
        state.ResumeTiming();
        ours += seconds(t1 - t0);
        floor += seconds(t3 - t2);
    }
    state.counters["clipper_us"] = floor * 1e6 / static_cast<double>(state.iterations());
    // A ratio of summed times, not a mean of per-iteration ratios, so one very short iteration
    // can't dominate it.
    state.counters["ratio"] = ours / floor;
}
BENCHMARK(BM_ClipCircles36)->Unit(benchmark::kMicrosecond);

} // namespace

SYBENCH_MAIN()
