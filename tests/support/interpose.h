// Interposing a sibling library's function in a test: the test program
// defines the function (extern "C", default visibility; test programs are
// built with exported symbols, so the library's calls land there) and
// forwards to the real one found with next_definition.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace sytest {

// The next definition of name after the test program's own. A library that
// nothing else in the program needs may have been dropped by the linker:
// then there is no next definition, and the test stops with a message
// (reference another function of that library to keep it).
template <class Fn> Fn next_definition(const char *name) {
    void *symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) {
        std::fprintf(stderr, "interposed %s: no next definition to forward to\n", name);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

} // namespace sytest
