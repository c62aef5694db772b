// Internal to liblumo: the table look-up kernels, one per instruction set,
// so that a test can hold every kernel the machine runs against the others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumo_cpu.h"

namespace lumo_detail {

// Replaces every byte v of the width x height block by table[v], in place.
// The sizes are positive and stride >= width.
using LutKernel = void (*)(uint8_t *plane, std::ptrdiff_t stride, int32_t width, int32_t height,
                           const uint8_t *table) noexcept;

struct NamedKernel {
    const char *name; // the name of its path
    Path path;
    LutKernel kernel;
};

// Every kernel this machine can run, whatever SY_CPU says, the portable one
// first; at most 4.
int32_t lut_kernels(NamedKernel out[4]) noexcept;

// The kernel lumo_pixop_lut_u8 uses: the fastest of the chosen path.
LutKernel lut_kernel_in_use() noexcept;

} // namespace lumo_detail
