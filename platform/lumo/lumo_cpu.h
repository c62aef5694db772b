// Internal to liblumo: which vector path the plane kernels take, decided
// once per process from what the CPU has and lowered (never raised) by the
// environment variable SY_CPU, the same variable and names that
// libsypolygon reads, so that one setting moves both libraries.
#pragma once

#include <cstdint>

namespace lumo_detail {

// In increasing order. x86-64: portable, AVX2, AVX-512 (for the look-up:
// AVX-512BW with VBMI's two-table byte permute). aarch64: portable, NEON.
enum class Path : int32_t {
    portable = 0,
    avx2 = 1,
    avx512 = 2,
    neon = 3,
};

// The highest path this CPU can run.
Path machine_path() noexcept;

// The machine's path, or the lower one SY_CPU names ("portable", "avx2",
// "avx512", "neon"); a higher or unknown name gives the machine's path.
Path chosen_path() noexcept;

// The rule of chosen_path for a given SY_CPU value and machine path.
Path path_from_name(const char *name, Path machine) noexcept;

const char *path_name(Path path) noexcept;

} // namespace lumo_detail
