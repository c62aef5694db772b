#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "dataset_plan.h"
#include "sy_saver.h"

namespace syr {
namespace {

// A decimal integer that fills the whole text and lies in lo..hi.
// `what` names the part of the option's value, where it has several.
int64_t parse_int(const std::string &option, const std::string &text, int64_t lo, int64_t hi,
                  const std::string &what = "") {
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
        throw InputError(option + ": " + what + text + " is out of range (" + std::to_string(lo) + ".." +
                         std::to_string(hi) + ")");
    }
    return value;
}

// The benchmark name becomes directory and file names: a plain word.
void check_name(const std::string &name) {
    if (name.empty() || name.size() > 50) {
        throw InputError("--name: the name must have 1 to 50 characters");
    }
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) {
            throw InputError("--name: '" + name + "' may hold only letters, digits and '_'");
        }
    }
}

void check_dataset(const Options &o, bool out_given, bool shard_given, bool name_given) {
    if (!o.dataset) {
        for (const auto &[given, option] :
             {std::pair{shard_given, "--shard"}, std::pair{name_given, "--name"}, std::pair{o.list, "--list"}}) {
            if (given) {
                throw InputError(std::string(option) + " needs --dataset N");
            }
        }
        return;
    }
    if (o.objects) {
        throw InputError("--objects cannot be used with --dataset: the scenario's \"dataset\" section sets the "
                         "range \"objects\"");
    }
    if (out_given) {
        throw InputError("--out cannot be used with --dataset: give the dataset's directory as --out-dir DIR");
    }
    if (!o.out_dir && !o.list) {
        throw InputError("--dataset needs --out-dir DIR");
    }
    if (o.y4m_stdout) {
        throw InputError("--y4m - cannot be used with --dataset: each sequence writes its own sequence.y4m");
    }
}

} // namespace

const char *usage_text() {
    return "Usage: sy-render [options]\n"
           "Renders a synthetic image sequence with its ground truth, in the MOTChallenge\n"
           "layout, into a new directory <PREFIX><local time> (or exactly --out-dir DIR).\n"
           "\n"
           "  --frames N           number of frames (1..100000; default 100)\n"
           "  --size WxH           frame size in pixels (16..8192 each; default 640x480)\n"
           "  --fps N              frame rate of seqinfo.ini and the y4m (1..1000; default 25)\n"
           "  --seed S             seed of the random() stream (0..4294967295; default 1)\n"
           "  --format yc|luma     Y/Cb/Cr frames (default) or luma only\n"
           "  --objects N          a random scenario of N objects (1..1000) instead of the built-in one\n"
           "  --scenario FILE      a JSON scenario instead of the built-in one\n"
           "  --out PREFIX         prefix of the output directory, at most 50 characters (default ./)\n"
           "  --out-dir DIR        write exactly DIR, which must not exist\n"
           "  --image-format png|ppm  frames and overlays as PNG (default) or as the library's PPM/PGM\n"
           "  --no-overlay         do not write overlay/NNNNNN images\n"
           "  --detections         also write det/det.txt, detections derived from the ground truth\n"
           "  --y4m -              stream the y4m to standard output instead of sequence.y4m\n"
           "  --y4m-range limited|full  studio-range samples (default) or the library's full range\n"
           "  --no-y4m             do not write the y4m stream\n"
           "  --dataset N          N sequences with random scenes into DIR/<NAME>-train/ (needs --out-dir DIR)\n"
           "  --shard K/M          of the dataset, render only the sequences i with i mod M = K - 1\n"
           "  --name NAME          the dataset's benchmark name (default SYP)\n"
           "  --list               print the dataset's sequences (name, seed, shard) and render nothing\n"
           "  --jobs N             threads that render and write (1..1024; default: the number of\n"
           "                       cores); the output is the same for every N, 1 starts no thread\n"
           "  --json               print the summary as one JSON object\n"
           "  --quiet              no progress bar and no summary\n"
           "  --version            the version\n"
           "  --help               this text\n"
           "\n"
           "Writes seqinfo.ini, img1/NNNNNN.png, overlay/NNNNNN.png, gt/gt.txt (MOTChallenge:\n"
           "frame,id,bb_left,bb_top,bb_width,bb_height,1,1,visibility) and sequence.y4m\n"
           "(YUV4MPEG2: C444, or C420jpeg with neutral chroma for luma). Colours are\n"
           "BT.601, full range as in JFIF; the stream is written at limited range (studio\n"
           "swing) unless --y4m-range full. An interrupted or failed run leaves\n"
           "<name>.incomplete. --frames, --size, --format and --fps override a scenario file.\n"
           "Exit status: 0 done, 1 output failed, 2 bad input, 130/143 stopped by SIGINT/SIGTERM.\n";
}

Options parse_options(int argc, char **argv) {
    Options o;
    bool out_given = false;
    bool shard_given = false;
    bool name_given = false;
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
            o.width = static_cast<int32_t>(parse_int("--size", text.substr(0, x), min_side, max_side, "width "));
            o.height = static_cast<int32_t>(parse_int("--size", text.substr(x + 1), min_side, max_side, "height "));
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
            out_given = true;
            // The directory is made by the library, which takes prefixes of
            // up to SY_SAVER_MAX_PREFIX characters.
            if (o.out.size() > SY_SAVER_MAX_PREFIX) {
                throw InputError("--out: the prefix has " + std::to_string(o.out.size()) + " characters, at most " +
                                 std::to_string(SY_SAVER_MAX_PREFIX) + " are allowed");
            }
        } else if (arg == "--out-dir") {
            o.out_dir = take();
            if (o.out_dir->empty()) {
                throw InputError("--out-dir: the name is empty");
            }
        } else if (arg == "--fps") {
            o.fps = static_cast<int32_t>(parse_int(arg, take(), 1, max_fps));
        } else if (arg == "--image-format") {
            const std::string text = take();
            if (text == "png") {
                o.image_format = ImageFormat::png;
            } else if (text == "ppm") {
                o.image_format = ImageFormat::ppm;
            } else {
                throw InputError("--image-format: '" + text + "' is not png or ppm");
            }
        } else if (arg == "--y4m") {
            const std::string text = take();
            if (text != "-") {
                throw InputError("--y4m: '" + text + "' is not - (standard output); the file is sequence.y4m");
            }
            o.y4m_stdout = true;
        } else if (arg == "--y4m-range") {
            const std::string text = take();
            if (text == "limited") {
                o.y4m_range = Y4mRange::limited;
            } else if (text == "full") {
                o.y4m_range = Y4mRange::full;
            } else {
                throw InputError("--y4m-range: '" + text + "' is not limited or full");
            }
        } else if (arg == "--jobs") {
            o.jobs = static_cast<int32_t>(parse_int(arg, take(), 1, max_jobs));
        } else if (arg == "--detections") {
            flag();
            o.detections = true;
        } else if (arg == "--json") {
            flag();
            o.json = true;
        } else if (arg == "--version") {
            flag();
            o.version = true;
        } else if (arg == "--no-overlay") {
            flag();
            o.overlay = false;
        } else if (arg == "--no-y4m") {
            flag();
            o.y4m = false;
        } else if (arg == "--dataset") {
            o.dataset = static_cast<int32_t>(parse_int(arg, take(), 1, max_dataset));
        } else if (arg == "--shard") {
            const std::string text = take();
            const size_t slash = text.find('/');
            if (slash == std::string::npos) {
                throw InputError("--shard: '" + text + "' is not K/M");
            }
            o.shards = static_cast<int32_t>(parse_int(arg, text.substr(slash + 1), 1, max_dataset, "M "));
            o.shard = static_cast<int32_t>(parse_int(arg, text.substr(0, slash), 1, o.shards, "K "));
            shard_given = true;
        } else if (arg == "--name") {
            o.name = take();
            name_given = true;
            check_name(o.name);
        } else if (arg == "--list") {
            flag();
            o.list = true;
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
    if (o.out_dir && out_given) {
        throw InputError("--out and --out-dir cannot be used together");
    }
    if (o.y4m_stdout && !o.y4m) {
        throw InputError("--y4m - and --no-y4m cannot be used together");
    }
    if (o.y4m_stdout && o.json) {
        throw InputError("--y4m - and --json cannot be used together: both write standard output");
    }
    check_dataset(o, out_given, shard_given, name_given);
    return o;
}

} // namespace syr
