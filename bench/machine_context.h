// What every benchmark prints in its context block, so a figure can be
// read with the machine it came from: the CPU's vector features and the
// paths that libsypolygon's and liblumo's kernels took in this run (both
// follow SY_CPU, which lowers them).
#pragma once

#include <benchmark/benchmark.h>

namespace sybench {

// Adds "cpu_features", "sypolygon_path" and "lumo_path" to the context.
void describe_machine();

} // namespace sybench

// BENCHMARK_MAIN with the machine described first.
#define SYBENCH_MAIN()                                                                                                 \
    int main(int argc, char **argv) {                                                                                  \
        sybench::describe_machine();                                                                                   \
        benchmark::Initialize(&argc, argv);                                                                            \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) {                                                      \
            return 1;                                                                                                  \
        }                                                                                                              \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
