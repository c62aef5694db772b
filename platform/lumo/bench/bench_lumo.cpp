// The plane operations on a 1920x1080 frame, each against the floor of a
// plain plane copy (counter "ratio_to_copy"). The context names the CPU's
// vector features and the look-up path taken (SY_CPU lowers it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "machine_context.h"
#include "platform/lumo.h"
#include "platform/vision.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// Since 37 is odd, i * 37 + 11 modulo 256 hits each byte value once, so the table is a
// permutation. Entry 7, for example, is 270 - 256 = 14.
std::vector<uint8_t> table() {
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) {
        t[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
    }
    return t;
}

// Owns both images: the labelled field is the source of the copies, and plane 0 of the RGB image
// is their destination.
struct Frame {
    ox_image *field = ox_image_create(0, IMAGE_FORMAT_FIELD, IMAGE_CREATE_FLAGS, kWidth, kHeight, nullptr);
    ox_image *rgb = ox_image_create(0, IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, kWidth, kHeight, nullptr);
    Frame() {
        int32_t stride = 0;
        uint8_t *labels = ox_image_write_pixels_c(field, 1, &stride);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // Blocks of 40 by 30 samples share a label from 0 to 16; x = 80, y = 30 gives (2 +
                // 1) % 17 = 3. Rows are stepped by the reported stride, which need not equal the
                // width.
                labels[y * stride + x] = static_cast<uint8_t>((x / 40 + y / 30) % 17);
            }
        }
    }
    ~Frame() {
        ox_image_delete(field);
        ox_image_delete(rgb);
    }
    // A copy would delete the same two images a second time.
    Frame(const Frame &) = delete;
    Frame &operator=(const Frame &) = delete;
};

using Clock = std::chrono::steady_clock;

// The steady clock never runs backwards, so a change of system time cannot make an interval
// negative.
double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The floor: one plane copied into another.
double copy_plane(Frame &f) {
    int32_t ss = 0, ds = 0;
    const uint8_t *src = ox_image_read_pixels_c(f.field, 1, &ss);
    uint8_t *dst = ox_image_write_pixels_c(f.rgb, 0, &ds);
    // The pointers are fetched before the clock starts, which leaves only the copy in the
    // measurement.
    const auto start = Clock::now();
    lumo_pixop_copy_u8(dst, ds, src, ss, kWidth, kHeight);
    // Makes the compiler treat the written samples as used, so the stores are not dropped or moved
    // past the clock reading.
    benchmark::ClobberMemory();
    return seconds_since(start);
}

void BM_PlaneCopy(benchmark::State &state) {
    Frame f;
    for (auto _ : state) {
        state.SetIterationTime(copy_plane(f));
    }
    // One byte per sample, so 1920 * 1080 = 2073600 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_PlaneCopy)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlaneLut(benchmark::State &state) {
    Frame f;
    const std::vector<uint8_t> t = table();
    int32_t stride = 0;
    uint8_t *plane = ox_image_write_pixels_c(f.rgb, 0, &stride);
    double lut = 0, copy = 0;
    for (auto _ : state) {
        // Besides measuring the floor, this refills the plane with labels. The look-up works in
        // place and would otherwise start from its own previous result.
        copy += copy_plane(f);
        const auto start = Clock::now();
        lumo_pixop_lut_u8(plane, stride, kWidth, kHeight, t.data());
        benchmark::ClobberMemory();
        const double s = seconds_since(start);
        lut += s;
        // Only the look-up is reported as iteration time; the copy enters the ratio alone.
        state.SetIterationTime(s);
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
    // A ratio of summed times: 1.5 would mean that the look-up takes half as long again as the
    // copy.
    state.counters["ratio_to_copy"] = lut / copy;
}
BENCHMARK(BM_PlaneLut)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the field-to-RGB conversion asks of the two libraries: a new RGB
// image, its three planes cleared, then the labels copied and looked up in
// each. The floor is three plane copies.
void BM_FieldToRgbSteps(benchmark::State &state) {
    Frame f;
    const std::vector<uint8_t> t = table();
    double steps = 0, copy = 0;
    for (auto _ : state) {
        // All three copies write plane 0 of the same RGB image; their times add up to the floor.
        copy += copy_plane(f) + copy_plane(f) + copy_plane(f);
        const auto start = Clock::now();
        // Creating the image, and deleting it below, falls inside the timed span and so counts as
        // part of the conversion.
        ox_image *out = ox_image_create(0, IMAGE_FORMAT_RGB, IMAGE_CREATE_FLAGS, kWidth, kHeight, nullptr);
        int32_t ss = 0;
        const uint8_t *labels = ox_image_read_pixels_c(f.field, 1, &ss);
        for (int32_t c = 0; c < 3; ++c) {
            ox_logic_single(out, c, OX_LOGIC_CLEAR);
        }
        for (int32_t c = 0; c < 3; ++c) {
            int32_t ds = 0;
            uint8_t *plane = ox_image_write_pixels_c(out, c, &ds);
            lumo_pixop_copy_u8(plane, ds, labels, ss, kWidth, kHeight);
            // Runs in place on the labels just copied, so it has to follow the copy.
            lumo_pixop_lut_u8(plane, ds, kWidth, kHeight, t.data());
        }
        benchmark::ClobberMemory();
        ox_image_delete(out);
        const double s = seconds_since(start);
        steps += s;
        state.SetIterationTime(s);
    }
    state.counters["ratio_to_copy"] = steps / copy;
}
BENCHMARK(BM_FieldToRgbSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

SYBENCH_MAIN();
