// Internal: which vector path the library's kernels take, decided once per
// process from what the CPU has, and lowered (never raised) by the
// environment variable SY_CPU, so that every path can be run and compared
// on one machine.
#pragma once

#include <cstdint>

#include "sy_export_p.h"

namespace sy::cpu {

// The paths in increasing order. On x86-64: portable (the generic 16-bit
// lanes, SSE2 there), AVX2, AVX-512BW. On aarch64 the portable path already
// runs on NEON, which is baseline there, so there is nothing above it.
enum class Path : int32_t {
    portable = 0,
    avx2 = 1,
    avx512 = 2,
};

// The highest path this CPU (and its OS) can run.
SY_HIDDEN Path machine_path() noexcept;

// The path the kernels take: the machine's, or the lower one that SY_CPU
// names ("portable", "avx2", "avx512"). A name above the machine's path gives
// the machine's path; an unknown or empty name is ignored. Decided at load.
SY_HIDDEN Path chosen_path() noexcept;

// The path an SY_CPU value selects on a machine whose highest path is
// `machine` (the rule of chosen_path, apart from reading the environment).
SY_HIDDEN Path path_from_name(const char *name, Path machine) noexcept;

// "portable", "avx2" or "avx512".
SY_HIDDEN const char *path_name(Path path) noexcept;

} // namespace sy::cpu
