#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace syr {
namespace {

// A decimal integer that fills the whole text and lies in lo..hi.
int64_t parse_int(const std::string &option, const std::string &text, int64_t lo, int64_t hi) {
    if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9'))) {
        throw InputError(option + ": '" + text + "' is not a number");
    }
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0') {
        throw InputError(option + ": '" + text + "' is not a number");
    }
    if (errno == ERANGE || value < lo || value > hi) {
        throw InputError(option + ": " + text + " is out of range (" + std::to_string(lo) + ".." + std::to_string(hi) +
                         ")");
    }
    return value;
}

} // namespace

const char *usage_text() {
    return "Usage: sy-render [options]\n"
           "Renders a synthetic image sequence with its ground truth into a new time-stamped\n"
           "directory <PREFIX><local time>.\n"
           "\n"
           "  --frames N        number of frames (1..100000; default 100)\n"
           "  --size WxH        frame size in pixels (16..8192 each; default 640x480)\n"
           "  --seed S          seed of the random() stream (0..4294967295; default 1)\n"
           "  --format yc|luma  Y/Cb/Cr frames (default) or luma only\n"
           "  --objects N       a random scenario of N objects (1..1000) instead of the built-in one\n"
           "  --scenario FILE   a JSON scenario instead of the built-in one\n"
           "  --out PREFIX      prefix of the output directory, at most 50 characters (default ./)\n"
           "  --no-overlay      do not write overlay_NNNN images\n"
           "  --no-y4m          do not write sequence.y4m\n"
           "  --quiet           no progress bar and no summary line\n"
           "  --help            this text\n"
           "\n"
           "Writes frame_NNNN.ppm (.pgm for luma), overlay_NNNN.ppm, gt.txt (MOTChallenge:\n"
           "frame,id,bb_left,bb_top,bb_width,bb_height,1,1,visibility) and sequence.y4m.\n"
           "--frames, --size and --format override the values of a scenario file.\n";
}

Options parse_options(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            has_value = true;
        }
        const auto take = [&]() -> std::string {
            if (has_value) {
                return value;
            }
            if (i + 1 >= argc) {
                throw InputError(arg + ": missing value");
            }
            return argv[++i];
        };
        const auto flag = [&]() {
            if (has_value) {
                throw InputError(arg + ": takes no value");
            }
        };
        if (arg == "--help" || arg == "-h") {
            flag();
            o.help = true;
        } else if (arg == "--frames") {
            o.frames = static_cast<int32_t>(parse_int(arg, take(), 1, max_frames));
        } else if (arg == "--size") {
            const std::string text = take();
            const size_t x = text.find('x');
            if (x == std::string::npos) {
                throw InputError("--size: '" + text + "' is not WxH");
            }
            o.width = static_cast<int32_t>(parse_int("--size", text.substr(0, x), min_side, max_side));
            o.height = static_cast<int32_t>(parse_int("--size", text.substr(x + 1), min_side, max_side));
        } else if (arg == "--seed") {
            o.seed = static_cast<uint32_t>(parse_int(arg, take(), 0, UINT32_MAX));
        } else if (arg == "--format") {
            const std::string text = take();
            if (text == "yc") {
                o.format = Format::yc;
            } else if (text == "luma") {
                o.format = Format::luma;
            } else {
                throw InputError("--format: '" + text + "' is not yc or luma");
            }
        } else if (arg == "--objects") {
            o.objects = static_cast<int32_t>(parse_int(arg, take(), 1, max_objects));
        } else if (arg == "--scenario") {
            o.scenario = take();
        } else if (arg == "--out") {
            o.out = take();
            // The directory is made by the library, which takes prefixes of
            // up to 50 characters.
            if (o.out.size() > 50) {
                throw InputError("--out: the prefix has " + std::to_string(o.out.size()) +
                                 " characters, at most 50 are allowed");
            }
        } else if (arg == "--no-overlay") {
            flag();
            o.overlay = false;
        } else if (arg == "--no-y4m") {
            flag();
            o.y4m = false;
        } else if (arg == "--quiet") {
            flag();
            o.quiet = true;
        } else if (arg.rfind('-', 0) == 0) {
            throw InputError("unknown option '" + arg + "' (see --help)");
        } else {
            throw InputError("unexpected argument '" + arg + "' (see --help)");
        }
    }
    if (o.objects && o.scenario) {
        throw InputError("--objects and --scenario cannot be used together");
    }
    return o;
}

} // namespace syr
