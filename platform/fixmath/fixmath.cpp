// libfixmath stand-in: the scale table that turns a fixed-point value with
// n fraction bits into a float by one multiplication.
#include "platform/fixmath.h"

// The header gives the table C linkage and default visibility. Written as
// hex literals so that every entry is exactly 2^-n, with no
// decimal rounding anywhere between the source and the binary.
const float fx_xtof_tab[32] = {
    0x1p-0f,  0x1p-1f,  0x1p-2f,  0x1p-3f,  0x1p-4f,  0x1p-5f,  0x1p-6f,  0x1p-7f,  0x1p-8f,  0x1p-9f,  0x1p-10f,
    0x1p-11f, 0x1p-12f, 0x1p-13f, 0x1p-14f, 0x1p-15f, 0x1p-16f, 0x1p-17f, 0x1p-18f, 0x1p-19f, 0x1p-20f, 0x1p-21f,
    0x1p-22f, 0x1p-23f, 0x1p-24f, 0x1p-25f, 0x1p-26f, 0x1p-27f, 0x1p-28f, 0x1p-29f, 0x1p-30f, 0x1p-31f,
};
