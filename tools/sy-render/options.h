// The command line of sy-render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scenario.h"

namespace syr {

struct Options {
    std::optional<int32_t> frames;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    uint32_t seed = 1;
    std::optional<Format> format;
    std::optional<int32_t> objects;
    std::optional<std::string> scenario;
    std::string out = "./";
    bool overlay = true;
    bool y4m = true;
    bool quiet = false;
    bool help = false;
};

// Parses argv; throws InputError naming the option at fault.
Options parse_options(int argc, char **argv);
const char *usage_text();

} // namespace syr
