// Internal: marks the definitions of the API. Everything else in the
// library is built with hidden visibility, and the linker version script
// (exports.map) keeps the exported set to the API as a second fence.
#pragma once

#define SY_EXPORT extern "C" __attribute__((visibility("default")))
