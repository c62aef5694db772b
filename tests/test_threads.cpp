// The library keeps no state of its own, so calls on different polygons and
// images may run at the same time. Each thread here runs a whole job (both
// renderers, the geometry queries and moves, the colour conversions) on its
// own polygons and images, over and over, and every run must give what the
// same job gives alone. All threads also read one shared polygon, since
// queries and draws only read theirs. The noise level is 0 throughout: the
// one random() stream is shared, and with noise the values would interleave.
// Run under ThreadSanitizer by scripts/check-tsan.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "image_fixture.h"
#include "platform/vision.h"
#include "sy_color.h"
#include "sy_polygon.h"
#include "sypolygon.hpp"

namespace {

// Everything a job produces: every plane of every image it drew or
// converted, and every number its geometry calls gave.
struct Outcome {
    std::vector<std::vector<uint8_t>> planes;
    std::vector<int64_t> numbers;
    bool operator==(const Outcome &) const = default;
};

void keep_planes(Outcome &out, const ox_image *image) {
    out.numbers.push_back(image != nullptr ? 1 : 0);
    for (int32_t plane = 0; plane < 3; ++plane) {
        out.planes.push_back(sytest::plane_samples(image, plane));
    }
}

void keep_box(Outcome &out, const sy_polygon *polygon) {
    const sy_box box = sy_polygon_get_box(polygon);
    out.numbers.insert(out.numbers.end(), {box.x, box.y, box.width, box.height});
}

// A pattern that differs from job to job and from plane to plane.
void fill_pattern(ox_image *image, int job) {
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t stride = 0;
        uint8_t *samples = ox_image_write_pixels_c(image, plane, &stride);
        if (samples == nullptr) {
            continue;
        }
        for (int32_t y = 0; y < ox_image_get_height(image); ++y) {
            for (int32_t x = 0; x < ox_image_get_width(image); ++x) {
                samples[static_cast<std::ptrdiff_t>(y) * stride + x] =
                    static_cast<uint8_t>(x * 7 + y * 3 + plane * 50 + job * 11);
            }
        }
    }
}

void style(sy_polygon *polygon, int job, float edge_smooth) {
    sy_polygon_set_color(polygon, 0.1f + 0.07f * static_cast<float>(job), 0.5f, 0.9f - 0.05f * static_cast<float>(job));
    sy_polygon_set_noise(polygon, 0.0f);
    sy_polygon_set_edge_smooth(polygon, edge_smooth);
}

Outcome run_job(int job, const sy_polygon *shared) {
    Outcome out;
    const auto k = static_cast<int16_t>(job);

    sy::polygon circle(sy_polygon_create_as_circle(static_cast<int16_t>(4 + 3 * k), static_cast<int16_t>(6 + k),
                                                   static_cast<int16_t>(18 + k)));
    sy::polygon rect(sy_polygon_create_as_rect(static_cast<int16_t>(10 + k), 12, 40, static_cast<int16_t>(20 + 2 * k)));
    const sy_point star_points[] = {{static_cast<int16_t>(30 + k), 2},
                                    {38, static_cast<int16_t>(20 + k)},
                                    {60, 24},
                                    {42, 34},
                                    {static_cast<int16_t>(50 + k), 58},
                                    {30, 42},
                                    {8, 58},
                                    {18, 34},
                                    {-4, 24},
                                    {22, static_cast<int16_t>(20 - k)}};
    sy::polygon star(sy_polygon_create(star_points, 10));
    style(circle.get(), job, 0.75f);
    style(rect.get(), job, 0.0f);
    style(star.get(), job, 1.0f);
    sy_polygon_set_color_all(rect.get(), 0.25f + 0.05f * static_cast<float>(job));

    // Rendering into a Y/Cb/Cr image, a luma image and an RGB image.
    sytest::ImagePtr yc = sytest::make_image(IMAGE_FORMAT_YC, 70 + job, 64);
    sytest::ImagePtr luma = sytest::make_image(IMAGE_FORMAT_LUMA, 64, 61 + job);
    sytest::ImagePtr rgb = sytest::make_image(IMAGE_FORMAT_RGB, 66, 66);
    fill_pattern(yc.get(), job);
    fill_pattern(luma.get(), job);
    fill_pattern(rgb.get(), job);
    for (ox_image *image : {yc.get(), luma.get(), rgb.get()}) {
        out.numbers.push_back(sy_polygon_draw(circle.get(), image));
        out.numbers.push_back(sy_polygon_draw(star.get(), image));
        out.numbers.push_back(sy_polygon_draw_contour(rect.get(), image));
        out.numbers.push_back(sy_polygon_draw_contour(star.get(), image));
        out.numbers.push_back(sy_polygon_draw(shared, image));
        out.numbers.push_back(sy_polygon_draw_contour(shared, image));
    }

    // Geometry: queries, then moves and scales of the job's own polygons.
    const sy_polygon *const all[] = {circle.get(), rect.get(), star.get(), shared};
    for (const sy_polygon *a : all) {
        out.numbers.push_back(sy_polygon_get_area(a));
        keep_box(out, a);
        for (const sy_polygon *b : all) {
            out.numbers.push_back(sy_polygon_get_overlap_area(a, b));
            const float fraction = sy_polygon_get_overlap(a, b);
            uint32_t bits = 0;
            std::memcpy(&bits, &fraction, sizeof bits);
            out.numbers.push_back(bits);
            sy::polygon piece(sy_polygon_clip(a, b));
            out.numbers.push_back(piece ? sy_polygon_get_area(piece.get()) : -1);
            keep_box(out, piece.get());
        }
    }
    sy_polygon_set_speed(circle.get(), static_cast<int16_t>(3 - k), 2);
    sy_polygon_move(circle.get(), 5 + job);
    keep_box(out, circle.get());
    out.numbers.push_back(sy_polygon_scale(rect.get(), true, 1.5f + 0.25f * static_cast<float>(job)));
    keep_box(out, rect.get());
    out.numbers.push_back(sy_polygon_scale(star.get(), false, 0.5f));
    keep_box(out, star.get());
    sy_polygon_set_topleft(star.get(), static_cast<int16_t>(-k), 9);
    keep_box(out, star.get());
    out.numbers.push_back(sy_polygon_draw(star.get(), luma.get()));

    keep_planes(out, yc.get());
    keep_planes(out, luma.get());
    keep_planes(out, rgb.get());

    // Colour conversions of the job's images.
    sytest::ImagePtr to_yc(sy_color_rgb2yc(rgb.get()));
    sytest::ImagePtr to_rgb(sy_color_yc2rgb(yc.get()));
    sytest::ImagePtr field = sytest::make_image(IMAGE_FORMAT_FIELD, 50, 40 + job);
    fill_pattern(field.get(), job);
    sytest::ImagePtr painted(sy_color_field2rgb(field.get()));
    keep_planes(out, to_yc.get());
    keep_planes(out, to_rgb.get());
    keep_planes(out, painted.get());
    return out;
}

// Whether this process can start a thread at all. Under qemu-aarch64 with a
// dynamic loader and a libc from different glibc builds, creating a thread
// never returns, which would hang the test until CTest's timeout; a child
// process tries first, and the test fails at once when it does not come back.
bool threads_can_start() {
    const pid_t child = fork();
    if (child < 0) {
        return true; // no probe possible; let the test itself show it
    }
    if (child == 0) {
        std::thread probe([] {});
        probe.join();
        _exit(0);
    }
    for (int waited = 0; waited < 100; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        usleep(100 * 1000);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

constexpr int kThreads = 8;
constexpr int kRounds = 20;

TEST(Threads, ConcurrentJobsGiveTheirSingleThreadedResults) {
    ASSERT_TRUE(threads_can_start())
        << "no thread could be started in this process; under qemu-aarch64 the dynamic loader must come from the "
           "same glibc build as libc (see cmake/aarch64-linux-gnu.cmake)";
    const sy_point shared_points[] = {{-20, 30}, {50, -10}, {90, 40}, {35, 80}};
    sy::polygon shared(sy_polygon_create(shared_points, 4));
    sy_polygon_set_color(shared.get(), 0.6f, 0.3f, 0.2f);
    sy_polygon_set_edge_smooth(shared.get(), 0.5f);

    std::vector<Outcome> alone;
    for (int job = 0; job < kThreads; ++job) {
        alone.push_back(run_job(job, shared.get()));
    }
    // The jobs differ, so a result that leaked from one thread into another
    // would not pass for its own.
    for (int job = 1; job < kThreads; ++job) {
        ASSERT_FALSE(alone[job] == alone[0]) << "job " << job;
    }

    std::vector<int> mismatches(kThreads, 0);
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int job = 0; job < kThreads; ++job) {
        threads.emplace_back([&, job] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round) {
                if (!(run_job(job, shared.get()) == alone[job])) {
                    ++mismatches[job];
                }
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    for (int job = 0; job < kThreads; ++job) {
        EXPECT_EQ(mismatches[job], 0) << "job " << job;
    }
}

} // namespace
