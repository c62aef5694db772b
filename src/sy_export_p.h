// Internal: the library's two visibility marks. SY_EXPORT goes on the
// definitions of the API; SY_HIDDEN on the declarations of internal
// routines in the _p.h headers, which the internal test build reaches
// through the static archive. The whole library is also compiled with hidden
// visibility, and the linker version script (exports.map) keeps the exported
// set to the API as a second fence: SY_HIDDEN says so where it is declared.
#pragma once

#define SY_EXPORT extern "C" __attribute__((visibility("default")))
#define SY_HIDDEN __attribute__((visibility("hidden")))
