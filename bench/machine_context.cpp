// The machine description of machine_context.h. The two path choices are
// the libraries' own rules (sy_cpu.cpp, lumo_cpu.cpp), built in here
// because neither library exports them.
#include "machine_context.h"

#include <string>

#include "lumo/lumo_cpu.h"
#include "sy_cpu_p.h"

namespace sybench {

namespace {

std::string cpu_features() {
    std::string out;
    auto add = [&out](const char *name) { out += out.empty() ? name : std::string(" ") + name; };
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) {
        add("avx2");
    }
    if (__builtin_cpu_supports("avx512bw")) {
        add("avx512bw");
    }
    if (__builtin_cpu_supports("avx512vbmi")) {
        add("avx512vbmi");
    }
#elif defined(__aarch64__)
    add("neon");
#endif
    return out.empty() ? "none" : out;
}

} // namespace

void describe_machine() {
    benchmark::AddCustomContext("cpu_features", cpu_features());
    benchmark::AddCustomContext("sypolygon_path", sy::cpu::path_name(sy::cpu::chosen_path()));
    benchmark::AddCustomContext("lumo_path", lumo_detail::path_name(lumo_detail::chosen_path()));
}

} // namespace sybench
