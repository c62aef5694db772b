// The one choice of vector path for liblumo's plane kernels.
#include "lumo_cpu.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace lumo_detail {

namespace {

Path detect() noexcept {
#if defined(__x86_64__)
    // The checks also ask whether the OS saves the wide registers.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")) {
        return Path::avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return Path::avx2;
    }
    return Path::portable;
#elif defined(__aarch64__)
    return Path::neon; // baseline on aarch64
#else
    return Path::portable;
#endif
}

// Paths of one architecture compare by their order; the two families never
// meet on one machine, so "lower" is only asked within one.
bool runs_on(Path p, Path machine) noexcept {
    if (p == Path::portable) {
        return true;
    }
    if (machine == Path::neon) {
        return p == Path::neon;
    }
    return p != Path::neon && p <= machine;
}

} // namespace

Path machine_path() noexcept {
    static const Path machine = detect();
    return machine;
}

Path chosen_path() noexcept {
    static const Path path = path_from_name(std::getenv("SY_CPU"), machine_path());
    return path;
}

Path path_from_name(const char *name, Path machine) noexcept {
    if (name == nullptr) {
        return machine;
    }
    for (const Path p : {Path::portable, Path::avx2, Path::avx512, Path::neon}) {
        if (std::strcmp(name, path_name(p)) == 0) {
            return runs_on(p, machine) ? p : machine;
        }
    }
    return machine;
}

const char *path_name(Path path) noexcept {
    switch (path) {
    case Path::avx2:
        return "avx2";
    case Path::avx512:
        return "avx512";
    case Path::neon:
        return "neon";
    case Path::portable:
        break;
    }
    return "portable";
}

namespace {
// Made at load, while the process is starting up.
[[maybe_unused]] const Path chosen_at_load = chosen_path();
} // namespace

} // namespace lumo_detail
