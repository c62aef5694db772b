// The PNG writer's compressor, chosen by measurement: every candidate on the
// same frames in one run, one thread.
//
// The frames: 8 frames of the built-in scenario (640x480 Y/Cb/Cr with its
// noise), 10 apart, converted by the library (yc2rgb) and interleaved, as
// sy-render writes them. Each benchmark turns every frame into a whole PNG
// file in memory, the row filter and the chunks included:
//
//   libpng_zlib       the former writer: libpng, zlib level 1, Huffman only, SUB
//   spng              libspng 0.7 at the same zlib settings
//   zlib/L            our filter and chunks around zlib (L 1: Huffman only)
//   libdeflate/L      ... around libdeflate 1.14 at level L
//   isal/L            ... around ISA-L's igzip at level L (zlib wrapper)
//   ours_huffman/F    ... around the core's Huffman-only deflate, filter F
//                     (none, sub, per frame whichever is the smaller, or
//                     per row as libpng's adaptive filter chooses)
//   core/L            the core's writer (encode_png) at --png-level L (0: stored,
//                     1: fast, 2: small)
//
// Counters: ms_per_frame; size_ratio, the PNG's bytes over the raw RGB's;
// size_vs_libpng, its bytes over the former writer's. The ISA-L and
// libdeflate rows are only built where their development packages are
// installed (they are candidates here, not dependencies).
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include "formats/huffman_deflate.h"
#include "formats/png_encode.h"
#include "generator/frames/sequence.h"
#include "generator/scene/scenario.h"
#include "libpng_writer.h"
#include "machine_context.h"
#include "platform/vision.h"
#include "sypolygon.hpp"

#ifdef SY_BENCH_CANDIDATES
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <spng.h>
#endif

namespace {

constexpr int32_t width = 640;
constexpr int32_t height = 480;
constexpr size_t row = static_cast<size_t>(width) * 3;
constexpr size_t raw = row * height;

std::vector<std::vector<uint8_t>> make_frames() {
    srandom(1);
    syr::Sequence sequence(syr::builtin_scenario(width, height, 100));
    std::vector<std::vector<uint8_t>> frames;
    for (int32_t f = 0; f < 80; ++f) {
        sequence.turn_at_borders();
        if (f % 10 == 0) {
            const sy::image rgb = sequence.render().yc2rgb();
            std::vector<uint8_t> pixels(raw);
            for (int32_t p = 0; p < 3; ++p) {
                int32_t stride = 0;
                const uint8_t *plane = rgb.read_pixels_c(p, stride);
                for (int32_t y = 0; y < height; ++y) {
                    for (int32_t x = 0; x < width; ++x) {
                        pixels[(static_cast<size_t>(y) * row) + (static_cast<size_t>(x) * 3) + p] =
                            plane[(static_cast<ptrdiff_t>(y) * stride) + x];
                    }
                }
            }
            frames.push_back(std::move(pixels));
        }
        sequence.step();
    }
    return frames;
}

const std::vector<std::vector<uint8_t>> &frames() {
    static const std::vector<std::vector<uint8_t>> made = make_frames();
    return made;
}

size_t libpng_bytes() {
    static const size_t total = [] {
        size_t sum = 0;
        for (const auto &f : frames()) {
            sum += sybench::libpng_encode(f.data(), row, width, height, 3).size();
        }
        return sum;
    }();
    return total;
}

enum Filter { none = 0, sub = 1, smaller = 2, per_row = 3 };

void filter_rows(const uint8_t *pixels, uint8_t filter, std::vector<uint8_t> &out) {
    out.resize((row + 1) * height);
    uint8_t *o = out.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = pixels + (static_cast<size_t>(y) * row);
        *o++ = filter;
        std::memcpy(o, in, 3);
        for (size_t i = 3; i < row; ++i) {
            o[i] = filter == 0 ? in[i] : static_cast<uint8_t>(in[i] - in[i - 3]);
        }
        o += row;
    }
}

// Each row's filter chosen as libpng chooses it: of the five, the one whose
// bytes, read as signed, have the least sum of magnitudes.
void adaptive_rows(const uint8_t *pixels, std::vector<uint8_t> &out) {
    out.resize((row + 1) * height);
    std::vector<uint8_t> zero(row, 0);
    std::vector<uint8_t> tried[5];
    uint8_t *o = out.data();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t *in = pixels + (static_cast<size_t>(y) * row);
        const uint8_t *up = y > 0 ? in - row : zero.data();
        uint64_t best_sum = ~uint64_t{0};
        int best = 0;
        for (int k = 0; k < 5; ++k) {
            tried[k].resize(row);
            uint64_t sum = 0;
            for (size_t i = 0; i < row; ++i) {
                const int a = i >= 3 ? in[i - 3] : 0;
                const int b = up[i];
                const int c = i >= 3 ? up[i - 3] : 0;
                int predicted = 0;
                if (k == 1) {
                    predicted = a;
                } else if (k == 2) {
                    predicted = b;
                } else if (k == 3) {
                    predicted = (a + b) / 2;
                } else if (k == 4) {
                    const int p = a + b - c;
                    const int pa = std::abs(p - a);
                    const int pb = std::abs(p - b);
                    const int pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                const auto v = static_cast<uint8_t>(in[i] - predicted);
                tried[k][i] = v;
                sum += v < 128 ? v : 256 - v;
            }
            if (sum < best_sum) {
                best_sum = sum;
                best = k;
            }
        }
        *o++ = static_cast<uint8_t>(best);
        std::memcpy(o, tried[best].data(), row);
        o += row;
    }
}

// The chunks around a zlib stream, as the core frames them: signature,
// IHDR and IEND (25 + 12 + 12 bytes) and one IDAT of the stream, with
// their CRCs computed.
size_t framed(const uint8_t *stream, size_t size) {
    benchmark::DoNotOptimize(crc32_z(0, stream, size));
    return 8 + 25 + 12 + size + 12;
}

using Deflate = size_t (*)(const std::vector<uint8_t> &filtered, int level, std::vector<uint8_t> &out);

size_t zlib_stream(const std::vector<uint8_t> &in, int level, std::vector<uint8_t> &out) {
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, level == 1 ? Z_HUFFMAN_ONLY : Z_DEFAULT_STRATEGY);
    out.resize(deflateBound(&z, in.size()));
    z.next_in = const_cast<Bytef *>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    const size_t n = z.total_out;
    deflateEnd(&z);
    return n;
}

size_t ours_stream(const std::vector<uint8_t> &in, int /*level*/, std::vector<uint8_t> &out) {
    out.resize(syr::zlib_bound(in.size()));
    return syr::zlib_huffman(in.data(), in.size(), out.data());
}

#ifdef SY_BENCH_CANDIDATES
size_t libdeflate_stream(const std::vector<uint8_t> &in, int level, std::vector<uint8_t> &out) {
    libdeflate_compressor *c = libdeflate_alloc_compressor(level);
    out.resize(libdeflate_zlib_compress_bound(c, in.size()));
    const size_t n = libdeflate_zlib_compress(c, in.data(), in.size(), out.data(), out.size());
    libdeflate_free_compressor(c);
    return n;
}

size_t isal_stream(const std::vector<uint8_t> &in, int level, std::vector<uint8_t> &out) {
    static std::vector<uint8_t> level_buf(ISAL_DEF_LVL3_DEFAULT);
    isal_zstream z{};
    isal_deflate_init(&z);
    z.level = static_cast<uint32_t>(level);
    z.level_buf = level_buf.data();
    z.level_buf_size = static_cast<uint32_t>(level_buf.size());
    z.gzip_flag = IGZIP_ZLIB;
    z.end_of_stream = 1;
    z.flush = NO_FLUSH;
    out.resize(in.size() + (in.size() / 8) + 1024);
    z.next_in = const_cast<uint8_t *>(in.data());
    z.avail_in = static_cast<uint32_t>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uint32_t>(out.size());
    return isal_deflate(&z) == COMP_OK ? z.total_out : 0;
}

size_t spng_file(const uint8_t *pixels) {
    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx, SPNG_IMG_COMPRESSION_STRATEGY, Z_HUFFMAN_ONLY);
    spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_SUB);
    spng_ihdr ihdr{};
    ihdr.width = width;
    ihdr.height = height;
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(ctx, &ihdr);
    size_t n = 0;
    if (spng_encode_image(ctx, pixels, raw, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        int error = 0;
        void *png = spng_get_png_buffer(ctx, &n, &error);
        std::free(png);
    }
    spng_ctx_free(ctx);
    return n;
}
#endif

void report(benchmark::State &state, size_t bytes, double seconds) {
    const double n = static_cast<double>(state.iterations() * frames().size());
    state.counters["ms_per_frame"] = seconds / n * 1e3;
    const double per_frame = static_cast<double>(bytes) / static_cast<double>(frames().size());
    state.counters["size_ratio"] = per_frame / static_cast<double>(raw);
    state.counters["size_vs_libpng"] = static_cast<double>(bytes) / static_cast<double>(libpng_bytes());
}

template <typename Encode> void timed(benchmark::State &state, Encode encode) {
    frames();
    libpng_bytes();
    size_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        bytes = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (const auto &f : frames()) {
            bytes += encode(f.data());
        }
        const auto t1 = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    report(state, bytes, seconds);
}

void BM_Stream(benchmark::State &state, Deflate deflate, int level, Filter filter) {
    std::vector<uint8_t> filtered;
    std::vector<uint8_t> other;
    std::vector<uint8_t> out;
    std::vector<uint8_t> out2;
    timed(state, [&](const uint8_t *pixels) {
        if (filter == per_row) {
            adaptive_rows(pixels, filtered);
        } else {
            filter_rows(pixels, filter == none ? 0 : 1, filtered);
        }
        size_t n = deflate(filtered, level, out);
        if (filter == smaller) {
            filter_rows(pixels, 0, other);
            const size_t m = deflate(other, level, out2);
            n = std::min(n, m);
        }
        return framed(out.data(), n);
    });
}

void BM_LibpngZlib(benchmark::State &state) {
    timed(state, [](const uint8_t *pixels) { return sybench::libpng_encode(pixels, row, width, height, 3).size(); });
}

void BM_Core(benchmark::State &state) {
    const auto level = static_cast<syr::PngLevel>(state.range(0));
    timed(state, [level](const uint8_t *pixels) {
        syr::PngBytes png;
        return syr::encode_png(pixels, row, width, height, 3, level, png) ? png.size : 0;
    });
}

const int registered = [] {
    auto add = [](const std::string &name, auto &&fn) {
        benchmark::RegisterBenchmark(name.c_str(), fn)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    add("libpng_zlib", BM_LibpngZlib);
    add("zlib/1", [](benchmark::State &s) { BM_Stream(s, zlib_stream, 1, sub); });
    add("zlib/6", [](benchmark::State &s) { BM_Stream(s, zlib_stream, 6, sub); });
    add("zlib/9", [](benchmark::State &s) { BM_Stream(s, zlib_stream, 9, sub); });
#ifdef SY_BENCH_CANDIDATES
    add("spng", [](benchmark::State &s) { timed(s, spng_file); });
    for (const int level : {1, 6, 12}) {
        add("libdeflate/" + std::to_string(level),
            [level](benchmark::State &s) { BM_Stream(s, libdeflate_stream, level, sub); });
    }
    for (const int level : {0, 1, 3}) {
        add("isal/" + std::to_string(level), [level](benchmark::State &s) { BM_Stream(s, isal_stream, level, sub); });
    }
#endif
    add("ours_huffman/none", [](benchmark::State &s) { BM_Stream(s, ours_stream, 1, none); });
    add("ours_huffman/sub", [](benchmark::State &s) { BM_Stream(s, ours_stream, 1, sub); });
    add("ours_huffman/per_row", [](benchmark::State &s) { BM_Stream(s, ours_stream, 1, per_row); });
    add("zlib/9/per_row", [](benchmark::State &s) { BM_Stream(s, zlib_stream, 9, per_row); });
    add("ours_huffman/smaller", [](benchmark::State &s) { BM_Stream(s, ours_stream, 1, smaller); });
    benchmark::RegisterBenchmark("core", BM_Core)
        ->DenseRange(0, 2)
        ->ArgName("level")
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace

SYBENCH_MAIN();
