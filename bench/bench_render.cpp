// The renderers beside their floors: the least work that the same picture
// needs (the inside tests and noise samples that the draw cannot do without),
// timed in the same iteration. The counter "ratio" is draw time over floor
// time; "target" is the ratio the renderer is meant to stay under.
//
//   fill, noisy (three differing components): one inside test per box pixel
//       in the image plus one sy_noise_get_rand per painted pixel and plane;
//   fill, noise-free: one inside test per box pixel in the image;
//   outline, noisy: one sy_noise_get_rand per painted pixel and plane.
//
// All on a 36-vertex circle of radius 100 centred on a 640x480 Y/Cb/Cr
// image, made from a ring the benchmark keeps, so that the floor replays the
// inside tests on the very vertices the polygon holds (through the API alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "machine_context.h"
#include "platform/geometry.h"
#include "platform/lumo.h"
#include "platform/vision.h"
#include "sy_noise.h"
#include "sy_polygon.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int16_t kRadius = 100;
constexpr int kRingSteps = 36;

std::vector<sy_point> circle_ring() {
    std::vector<sy_point> ring;
    for (int k = 0; k < kRingSteps; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / kRingSteps;
        ring.push_back({static_cast<int16_t>(kWidth / 2 + std::lround(kRadius * std::cos(angle))),
                        static_cast<int16_t>(kHeight / 2 + std::lround(kRadius * std::sin(angle)))});
    }
    return ring;
}

struct Scene {
    ox_image *image = nullptr;
    std::vector<sy_point> ring = circle_ring(); // the polygon's vertices, in its order
    sy_polygon *circle = nullptr;
    sy_box box{};
    std::vector<sy_point> box_pixels; // the box's pixels inside the image, in scan order
    int64_t fill_pixels = 0;          // how many of them the inside test accepts
    int64_t outline_pixels = 0;       // pixels one plane of the outline paints

    Scene() {
        image = ox_image_create(0, IMAGE_FORMAT_YC, IMAGE_CREATE_FLAGS, kWidth, kHeight, nullptr);
        circle = sy_polygon_create(ring.data(), static_cast<int32_t>(ring.size()));
        box = sy_polygon_get_box(circle);
        for (int32_t j = std::max(box.y, 0); j <= std::min(box.y + box.height, kHeight - 1); ++j) {
            for (int32_t i = std::max(box.x, 0); i <= std::min(box.x + box.width, kWidth - 1); ++i) {
                const sy_point p{static_cast<int16_t>(i), static_cast<int16_t>(j)};
                box_pixels.push_back(p);
                fill_pixels += gm_inside_p(&p, ring.data(), static_cast<int64_t>(ring.size())) == 1 ? 1 : 0;
            }
        }
        // The circle lies wholly inside the image: every chain pixel is painted.
        std::vector<char> chain;
        for (size_t k = 0; k < ring.size(); ++k) {
            const sy_point a = ring[k];
            const sy_point b = ring[(k + 1) % ring.size()];
            chain.resize(static_cast<size_t>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) + 1));
            const int32_t n = lumo_rasterize_8conn(chain.data(), a.x, a.y, b.x, b.y);
            outline_pixels += n > 0 ? n + 1 : 0;
        }
    }
    ~Scene() {
        sy_polygon_delete(circle);
        ox_image_delete(image);
    }
    Scene(const Scene &) = delete;
    Scene &operator=(const Scene &) = delete;

    void inside_tests() const {
        int accepted = 0;
        for (const sy_point &p : box_pixels) {
            accepted += gm_inside_p(&p, ring.data(), static_cast<int64_t>(ring.size())) == 1 ? 1 : 0;
        }
        benchmark::DoNotOptimize(accepted);
    }
    void noise_samples(int64_t count, const float color[3], float noise) const {
        float sum = 0.0f;
        for (int64_t k = 0; k < count; ++k) {
            sum += sy_noise_get_rand(color[k % 3], 0.0f, 1.0f, noise);
        }
        benchmark::DoNotOptimize(sum);
    }
};

using Clock = std::chrono::steady_clock;

// Times subject and floor alternately within each iteration, so both see the
// same machine state; the benchmark's own time is the subject's.
template <class Subject, class Floor>
void beside_floor(benchmark::State &state, double target, Subject &&subject, Floor &&floor) {
    double subject_seconds = 0.0;
    double floor_seconds = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        subject();
        const auto t1 = Clock::now();
        floor();
        const auto t2 = Clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        subject_seconds += s;
        floor_seconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(s);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["floor_us"] = floor_seconds / iterations * 1e6;
    state.counters["ratio"] = floor_seconds > 0.0 ? subject_seconds / floor_seconds : 0.0;
    state.counters["target"] = target;
}

const float kColor[3] = {0.2f, 0.5f, 0.8f};

void BM_FillNoisy(benchmark::State &state) {
    Scene scene;
    sy_polygon_set_color(scene.circle, kColor[0], kColor[1], kColor[2]);
    sy_polygon_set_noise(scene.circle, 0.05f);
    beside_floor(
        state, 1.15, [&] { benchmark::DoNotOptimize(sy_polygon_draw(scene.circle, scene.image)); },
        [&] {
            scene.inside_tests();
            scene.noise_samples(3 * scene.fill_pixels, kColor, 0.05f);
        });
    state.counters["pixels"] = static_cast<double>(scene.fill_pixels);
}

void BM_FillNoiseFree(benchmark::State &state) {
    Scene scene;
    sy_polygon_set_color(scene.circle, kColor[0], kColor[1], kColor[2]);
    beside_floor(
        state, 1.3, [&] { benchmark::DoNotOptimize(sy_polygon_draw(scene.circle, scene.image)); },
        [&] { scene.inside_tests(); });
    state.counters["pixels"] = static_cast<double>(scene.fill_pixels);
}

void BM_OutlineNoisy(benchmark::State &state) {
    Scene scene;
    sy_polygon_set_color(scene.circle, kColor[0], kColor[1], kColor[2]);
    sy_polygon_set_noise(scene.circle, 0.05f);
    beside_floor(
        state, 1.2, [&] { benchmark::DoNotOptimize(sy_polygon_draw_contour(scene.circle, scene.image)); },
        [&] { scene.noise_samples(3 * scene.outline_pixels, kColor, 0.05f); });
    state.counters["pixels"] = static_cast<double>(3 * scene.outline_pixels);
}

BENCHMARK(BM_FillNoisy)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FillNoiseFree)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OutlineNoisy)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

SYBENCH_MAIN()
