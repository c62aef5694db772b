// The one choice of vector path for the library's kernels.
#include "sy_cpu_p.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace sy::cpu {

namespace {

Path detect() noexcept {
#if defined(__x86_64__)
    // GCC's and Clang's checks also ask the OS whether it saves the wide
    // registers, so a CPU with the instructions under an OS without that
    // support gets a lower path.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) {
        return Path::avx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return Path::avx2;
    }
#endif
    return Path::portable;
}

Path choose() noexcept {
    const Path machine = machine_path();
    return path_from_name(std::getenv("SY_CPU"), machine);
}

} // namespace

Path machine_path() noexcept {
    static const Path machine = detect();
    return machine;
}

Path chosen_path() noexcept {
    static const Path path = choose();
    return path;
}

Path path_from_name(const char *name, Path machine) noexcept {
    if (name == nullptr) {
        return machine;
    }
    for (const Path p : {Path::portable, Path::avx2, Path::avx512}) {
        if (std::strcmp(name, path_name(p)) == 0) {
            return p < machine ? p : machine;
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
    case Path::portable:
        break;
    }
    return "portable";
}

namespace {
// Made at load, before any caller can run a kernel, so that the environment
// is read while the process is still starting up.
[[maybe_unused]] const Path chosen_at_load = chosen_path();
} // namespace

} // namespace sy::cpu
