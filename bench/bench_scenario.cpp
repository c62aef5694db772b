// The scenario reader beside a plain parse of the same text, in the same run.
//
// BM_ReaderBesideParse/N: a scenario of five objects with N look keyframes
// each (N up to the cap of 10,000 a list may have), read by parse_scenario
// (the structure check, the tree, the fields' reading and their messages'
// names) and parsed by nlohmann::json::parse alone, timed alternately in the
// same iterations. The counter ratio_to_parse is the reader's time over the
// parse's: about 3.4 here, and the same for every N, since the reader is
// linear in the text; one that goes back over a list for each entry shows
// it growing with N (the parser's callback form, which the reader's
// structure check once used, gave 3.7 at N = 1,000 and 9.4 at 10,000).
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string scenario_text(int64_t keyframes) {
    std::string text = R"({"size": [64, 48], "frames": 2, "objects": [)";
    for (int object = 0; object < 5; ++object) {
        text += std::string(object == 0 ? "" : ", ") +
                R"({"shape": "rect", "position": [1, 1], "size": [4, 4], "keyframes": [)";
        for (int64_t k = 1; k <= keyframes; ++k) {
            text += (k == 1 ? "" : ", ") + std::string(R"({"frame": )") + std::to_string(k) + R"(, "noise": 0.5})";
        }
        text += "]}";
    }
    return text + "]}";
}

void BM_ReaderBesideParse(benchmark::State &state) {
    const std::string text = scenario_text(state.range(0));
    double reader_s = 0.0;
    double parse_s = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const syr::Scenario s = syr::parse_scenario(text, "bench.json");
        const auto t1 = Clock::now();
        const nlohmann::json tree = nlohmann::json::parse(text);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(s.objects.data());
        benchmark::DoNotOptimize(tree.size());
        reader_s += std::chrono::duration<double>(t1 - t0).count();
        parse_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && parse_s > 0.0) {
        state.counters["parse_ms"] = parse_s / n * 1e3;
        state.counters["ratio_to_parse"] = reader_s / parse_s;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReaderBesideParse)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
