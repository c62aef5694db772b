// The image colour conversions on a 1920x1080 frame, each beside its floor:
// a copy of three planes of the same size (lumo_pixop_copy_u8 into an image
// made beforehand), timed in the same iterations. The counter ratio_to_copy
// is the conversion's time over the copy's, "target" the ratio it is meant
// to stay under: 2 for the two colour-space conversions, 3 for the field
// conversion, whose contract is two passes per plane (a copy, then a
// look-up in place through the raster library). Since every
// conversion also makes its result, ratio_to_image_copy sets it beside
// ox_image_copy of a frame, which makes an image and fills its three planes.
// The parts that the field conversion is made of (making the result, the
// look-ups) are measured alone as well.
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "machine_context.h"
#include "platform/lumo.h"
#include "platform/vision.h"
#include "sy_color.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

using Clock = std::chrono::steady_clock;

// A frame of the given format with every plane that it has filled with a
// pattern that reaches every byte value.
ox_image *make_frame(int32_t format) {
    ox_image *image = ox_image_create(0, format, IMAGE_CREATE_FLAGS, kWidth, kHeight, nullptr);
    if (image == nullptr) {
        return nullptr;
    }
    for (int32_t p = 0; p < 3; ++p) {
        int32_t stride = 0;
        uint8_t *plane = ox_image_write_pixels_c(image, p, &stride);
        if (plane == nullptr) {
            continue;
        }
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                plane[static_cast<std::ptrdiff_t>(y) * stride + x] = static_cast<uint8_t>(x * 7 + y * 13 + p * 61);
            }
        }
    }
    return image;
}

struct Frames {
    ox_image *rgb = make_frame(IMAGE_FORMAT_RGB);
    ox_image *yc = make_frame(IMAGE_FORMAT_YC);
    ox_image *field = make_frame(IMAGE_FORMAT_FIELD);
    ox_image *copy_source = make_frame(IMAGE_FORMAT_RGB);
    ox_image *copy_target = make_frame(IMAGE_FORMAT_RGB);
    bool ok() const { return rgb && yc && field && copy_source && copy_target; }
};

Frames &frames() {
    static Frames f;
    return f;
}

// The floor: three 1920x1080 planes copied row by row into planes that exist.
void copy_three_planes(const ox_image *source, ox_image *target) {
    for (int32_t p = 0; p < 3; ++p) {
        int32_t in_stride = 0, out_stride = 0;
        const uint8_t *in = ox_image_read_pixels_c(source, p, &in_stride);
        uint8_t *out = ox_image_write_pixels_c(target, p, &out_stride);
        lumo_pixop_copy_u8(out, out_stride, in, in_stride, kWidth, kHeight);
    }
    benchmark::ClobberMemory();
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void run_beside_copy(benchmark::State &state, ox_image *(*convert)(const ox_image *), const ox_image *source,
                     double target) {
    Frames &f = frames();
    if (!f.ok()) {
        state.SkipWithError("the image library made no 1920x1080 frame");
        return;
    }
    double converting = 0.0, copying = 0.0, image_copying = 0.0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        ox_image *result = convert(source);
        benchmark::DoNotOptimize(result);
        const Clock::time_point t1 = Clock::now();
        ox_image_delete(result);
        const Clock::time_point t2 = Clock::now();
        copy_three_planes(f.copy_source, f.copy_target);
        const Clock::time_point t3 = Clock::now();
        ox_image *copy = ox_image_copy(f.copy_source, IMAGE_COPY_FLAGS, nullptr);
        benchmark::DoNotOptimize(copy);
        const Clock::time_point t4 = Clock::now();
        ox_image_delete(copy);
        if (result == nullptr || copy == nullptr) {
            state.SkipWithError("the conversion gave null");
            return;
        }
        converting += seconds(t1 - t0);
        copying += seconds(t3 - t2);
        image_copying += seconds(t4 - t3);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ratio_to_copy"] = copying > 0.0 ? converting / copying : 0.0;
    state.counters["ratio_to_image_copy"] = image_copying > 0.0 ? converting / image_copying : 0.0;
    state.counters["copy_ms"] = n > 0.0 ? copying / n * 1e3 : 0.0;
    state.counters["target"] = target;
    state.SetBytesProcessed(state.iterations() * int64_t{3} * kWidth * kHeight);
}

void BM_copy_three_planes(benchmark::State &state) {
    Frames &f = frames();
    if (!f.ok()) {
        state.SkipWithError("the image library made no 1920x1080 frame");
        return;
    }
    for (auto _ : state) {
        copy_three_planes(f.copy_source, f.copy_target);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{3} * kWidth * kHeight);
}

// Making (and releasing) the 1920x1080 RGB image that each conversion fills.
void BM_create_rgb_frame(benchmark::State &state) {
    for (auto _ : state) {
        ox_image *image = ox_image_create(0, IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, kWidth, kHeight, nullptr);
        benchmark::DoNotOptimize(image);
        ox_image_delete(image);
    }
}

// The table look-ups of the field conversion alone: three planes in place.
void BM_lut_three_planes(benchmark::State &state) {
    Frames &f = frames();
    if (!f.ok()) {
        state.SkipWithError("the image library made no 1920x1080 frame");
        return;
    }
    const uint8_t *const tables[3] = {lut_flag_r, lut_flag_g, lut_flag_b};
    for (auto _ : state) {
        for (int32_t p = 0; p < 3; ++p) {
            int32_t stride = 0;
            uint8_t *plane = ox_image_write_pixels_c(f.copy_target, p, &stride);
            lumo_pixop_lut_u8(plane, stride, kWidth, kHeight, tables[p]);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{3} * kWidth * kHeight);
}

void BM_rgb2yc(benchmark::State &state) {
    run_beside_copy(state, sy_color_rgb2yc, frames().rgb, 2.0);
}
void BM_yc2rgb(benchmark::State &state) {
    run_beside_copy(state, sy_color_yc2rgb, frames().yc, 2.0);
}
void BM_field2rgb(benchmark::State &state) {
    run_beside_copy(state, sy_color_field2rgb, frames().field, 3.0);
}

} // namespace

BENCHMARK(BM_copy_three_planes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_create_rgb_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lut_three_planes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rgb2yc)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_yc2rgb)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_field2rgb)->UseManualTime()->Unit(benchmark::kMillisecond);

SYBENCH_MAIN()
