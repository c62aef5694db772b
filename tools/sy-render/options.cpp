/*
 * Turns the command line into an Options value, driven by one table that also supplies the text of
 * --help. parse_options looks an argument up in that table and calls the row's handler, which
 * converts the value and stores it in a Parsed. Once the last argument is read, check_conflicts
 * judges the combinations, so the order in which conflicting options are given does not matter.
 * Bad input leaves as an InputError that names the option, and no Options value is returned then.
 * Nothing here creates a file or a directory.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/datasets/dataset_plan.h"
#include "generator/datasets/difficulty.h"
#include "generator/datasets/sequence_dirs.h"
#include "generator/datasets/twins.h"
#include "generator/formats/outputs.h"
#include "generator/formats/y4m_range.h"
#include "generator/scene/detector_profiles.h"
#include "generator/scene/input_error.h"
#include "generator/scene/scenario.h"
#include "program_io.h"
#include "sy_saver.h"

namespace syr {
namespace {

// A decimal integer that fills the whole text and lies in lo..hi.
// `what` names the part of the option's value, where it has several.
int64_t parse_int(const std::string &option, const std::string &text, int64_t lo, int64_t hi,
                  const std::string &what = "") {
    // strtoll would skip leading blanks and take a '+', so the first character is checked by hand.
    // A '-' is let through so that a negative number gets the clearer out-of-range message; a lone
    // '-' converts nothing and fails at the test of *end.
    if (text.empty() || (text[0] != '-' && (text[0] < '0' || text[0] > '9'))) {
        throw InputError(option + ": '" + text + "' is not a number");
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good number.
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // end points at the first character that is not part of the number: for "12x" that is the 'x',
    // for "12" the closing null.
    if (*end != '\0') {
        throw InputError(option + ": '" + text + "' is not a number");
    }
    // On overflow strtoll returns the nearest long long, so errno is asked as well as the bounds.
    // With --frame-step 1001 the message reads "--frame-step: 1001 is out of range (1..1000)".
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
        // The ranges are spelled out instead of using isalnum, whose answer depends on the locale.
        // A letter outside ASCII is refused, as its UTF-8 bytes lie in none of them.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) {
            throw InputError("--name: '" + name + "' may hold only letters, digits and '_'");
        }
    }
}

// The options read so far, and which of those whose default is a value
// were given, for the checks of options that conflict.
struct Parsed {
    Options options;
    // Options.out holds a default prefix, so its text cannot tell whether --out was given.
    bool out_given = false;
    bool shard_given = false;
    bool name_given = false;
    // Kept apart from outputs.overlay, which --overlay leaves alone: if both --overlay and
    // --no-overlay are given, this is true while outputs.overlay is false, in whichever order they
    // came. That test relies on outputs.overlay starting out true.
    bool overlay_on = false; // --overlay
    // Like overlay_on, this remembers the positive choice, so that a later or earlier --no-y4m or
    // --y4m - can still be seen to contradict it.
    bool y4m_file = false;   // --y4m file
    bool provenance = false; // --provenance
    // A level equal to the default looks the same as none given, and the check against
    // --image-format ppm concerns just a level that was asked for.
    bool png_level_given = false;
};

// A row's handler: parses and checks the value (empty for an option that
// takes none) into the options. `option` is the name as given, for messages.
using OptionHandler = void (*)(Parsed &p, const std::string &option, const std::string &value);

// One option: how it is recognised, how --help shows it and what it does. The rows are
// compile-time constants, so the string views refer to literals and the handlers are plain
// functions or lambdas without captures. A new option needs a row here, and a check in
// check_conflicts if it depends on others.
struct OptionRow {
    std::string_view name;
    std::string_view alias; // a short name, or empty
    // Decides how parse_options reads the argument: true takes the text after '=' or else the next
    // argument, false refuses "--option=value".
    bool takes_value;
    // --help's line: the synopsis ("--frames N") and what it does, lines
    // after the first one ended by '\n'.
    std::string_view synopsis;
    // usage_text indents after each '\n', so the text itself must not contain leading blanks for
    // its further lines.
    std::string_view help;
    OptionHandler handle;
};

// One of the choices of an option such as --format yc|luma; `choices` ends
// the message ("is not yc or luma").
template <typename T, size_t N>
T pick(const std::string &option, const std::string &text, const std::pair<std::string_view, T> (&names)[N],
       const char *choices) {
    // The whole text must match, with case: neither "YC" nor "lum" is taken. N comes from the
    // array, so adding a choice means adding a pair and extending the message in `choices`.
    for (const auto &[name, choice] : names) {
        if (text == name) {
            return choice;
        }
    }
    throw InputError(option + ": '" + text + "' is not " + choices);
}

void set_size(Parsed &p, const std::string & /*option*/, const std::string &text) {
    // Splits at the first 'x': "640x480" gives 640 and 480. In "640x480x2" the rest, "480x2", goes
    // to the height and parse_int refuses it there; a missing side, as in "x480", is an empty text
    // and is refused too.
    const size_t x = text.find('x');
    if (x == std::string::npos) {
        throw InputError("--size: '" + text + "' is not WxH");
    }
    // "width " and "height " go before the number in the range message, since the option's name
    // alone would not say which side is wrong.
    p.options.width = static_cast<int32_t>(parse_int("--size", text.substr(0, x), min_side, max_side, "width "));
    p.options.height = static_cast<int32_t>(parse_int("--size", text.substr(x + 1), min_side, max_side, "height "));
}

void set_out(Parsed &p, const std::string & /*option*/, const std::string &text) {
    p.options.out = text;
    p.out_given = true;
    // The directory is made by the library, which takes prefixes of up to
    // SY_SAVER_MAX_PREFIX characters.
    if (text.size() > SY_SAVER_MAX_PREFIX) {
        throw InputError("--out: the prefix has " + std::to_string(text.size()) + " characters, at most " +
                         std::to_string(SY_SAVER_MAX_PREFIX) + " are allowed");
    }
}

void set_out_dir(Parsed &p, const std::string & /*option*/, const std::string &text) {
    // An empty name is refused here, as check_out_dir_names looks at lengths and would let it
    // pass.
    if (text.empty()) {
        throw InputError("--out-dir: the name is empty");
    }
    p.options.out_dir = text;
}

void set_y4m(Parsed &p, const std::string & /*option*/, const std::string &text) {
    if (text == "-") {
        // "-" and "file" set separate flags instead of overwriting each other, so that
        // check_conflicts can refuse the two together. "file" does not touch outputs.
        p.options.outputs.y4m_stdout = true;
    } else if (text == "file") {
        p.y4m_file = true;
    } else {
        throw InputError("--y4m: '" + text + "' is not - (standard output) or file (sequence.y4m)");
    }
    // Marks the choice as explicit. --no-y4m sets it too, because without either option the
    // default depends on whether a dataset is made.
    p.options.y4m_given = true;
}

void set_shard(Parsed &p, const std::string &option, const std::string &text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos) {
        throw InputError("--shard: '" + text + "' is not K/M");
    }
    // M is read first because it is the upper bound for K. "3/4" sets shards to 4 and then accepts
    // 3 within 1..4, while "5/4" fails with "K 5 is out of range (1..4)". Swapping the two lines
    // would check K against the old value of shards.
    p.options.shards = static_cast<int32_t>(parse_int(option, text.substr(slash + 1), 1, max_dataset, "M "));
    p.options.shard = static_cast<int32_t>(parse_int(option, text.substr(0, slash), 1, p.options.shards, "K "));
    p.shard_given = true;
}

// A share from 0 to 1: --gt-min-visibility, --drop.
double parse_share(const std::string &option, const std::string &text) {
    // Cleared for the same reason as in parse_int: the test below must see an error of this strtod
    // call and not an earlier one.
    errno = 0;
    char *end = nullptr;
    // strtod would skip leading blanks, so an empty or blank start does not reach it. In that case
    // end stays null, which the next test checks before it reads *end.
    const double v =
        text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0 ? -1.0 : std::strtod(text.c_str(), &end);
    // The range is written as a negated "inside" test so that a NaN, which strtod reads from
    // "nan", is refused: its comparisons are false, and v < 0.0 || v > 1.0 would let it through.
    // Both 0 and 1 are allowed.
    if (end == nullptr || *end != '\0' || errno == ERANGE || !(v >= 0.0 && v <= 1.0)) {
        throw InputError(option + ": '" + text + "' is not a number from 0 to 1");
    }
    return v;
}

void set_min_visibility(Parsed &p, const std::string &option, const std::string &text) {
    p.options.outputs.gt_min_visibility = parse_share(option, text);
}

void set_name(Parsed &p, const std::string & /*option*/, const std::string &text) {
    check_name(text);
    p.options.name = text;
    p.name_given = true;
}

// Every option, in the order of --help, looked up by its name (or alias) as
// given. A row's handler checks only its own value; options that conflict
// are checked once all are read. The README's table of options names the
// same synopses (a test holds them together).
constexpr OptionRow option_table[] = {
    {"--frames", "", true, "--frames N", "number of frames (1..100000; default 100)",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.frames = static_cast<int32_t>(parse_int(option, text, 1, max_frames));
     }},
    {"--size", "", true, "--size WxH", "frame size in pixels (16..8192 each; default 640x480)", set_size},
    {"--fps", "", true, "--fps N", "frame rate of seqinfo.ini and the y4m (1..1000; default 25)",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.fps = static_cast<int32_t>(parse_int(option, text, 1, max_fps));
     }},
    {"--seed", "", true, "--seed S", "seed of the random() stream (0..4294967295; default 1)",
     [](Parsed &p, const std::string &option, const std::string &text) {
         // The largest seed, 4294967295, does not fit an int32_t; parse_int works in int64_t, so
         // the full unsigned range can be checked before the cast.
         p.options.outputs.seed = static_cast<uint32_t>(parse_int(option, text, 0, UINT32_MAX));
     }},
    {"--format", "", true, "--format yc|luma", "Y/Cb/Cr frames (default) or luma only",
     [](Parsed &p, const std::string &option, const std::string &text) {
         static constexpr std::pair<std::string_view, Format> names[] = {{"yc", Format::yc}, {"luma", Format::luma}};
         p.options.format = pick(option, text, names, "yc or luma");
     }},
    {"--objects", "", true, "--objects N", "a random scenario of N objects (1..1000) instead of the built-in one",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.objects = static_cast<int32_t>(parse_int(option, text, 1, max_objects));
     }},
    {"--events", "", false, "--events",
     "with --objects: objects that appear, leave, wrap round, follow paths,\nspeed up, walk at random and change depth",
     [](Parsed &p, const std::string &, const std::string &) { p.options.events = true; }},
    {"--camera", "", false, "--camera",
     "give the random scenario of --objects a camera: a pan, a shake and a\ngain change, drawn from a stream of "
     "their own seeded by --seed",
     [](Parsed &p, const std::string &, const std::string &) { p.options.camera = true; }},
    {"--scenario", "", true, "--scenario FILE", "a JSON scenario instead of the built-in one",
     [](Parsed &p, const std::string &, const std::string &text) { p.options.scenario = text; }},
    {"--difficulty", "", true, "--difficulty easy|medium|hard",
     "the level's dataset ranges: with --dataset, every\nsequence's; alone, the sequence's whose seed is --seed",
     [](Parsed &p, const std::string &option, const std::string &text) {
         // A null pointer means both an unknown level, refused at once, and no level given, which
         // is how check_conflicts reads it later.
         p.options.difficulty = find_difficulty(text);
         if (p.options.difficulty == nullptr) {
             throw InputError(option + ": '" + text + "' is not " + difficulty_choices());
         }
     }},
    {"--out", "", true, "--out PREFIX", "prefix of the output directory, at most 50 characters (default ./)", set_out},
    {"--out-dir", "", true, "--out-dir DIR", "write exactly DIR, which must not exist", set_out_dir},
    {"--image-format", "", true, "--image-format png|ppm",
     "frames and overlays as PNG (default) or as the library's PPM/PGM",
     [](Parsed &p, const std::string &option, const std::string &text) {
         static constexpr std::pair<std::string_view, ImageFormat> names[] = {{"png", ImageFormat::png},
                                                                              {"ppm", ImageFormat::ppm}};
         p.options.outputs.image_format = pick(option, text, names, "png or ppm");
     }},
    {"--png-level", "", true, "--png-level stored|fast|small",
     "PNG compression: stored (the fastest, the largest), fast (default:\na quarter smaller at little cost) "
     "or small (some 3 % smaller\nagain, at twenty times fast's time)",
     [](Parsed &p, const std::string &option, const std::string &text) {
         if (!png_level_from_name(text, p.options.outputs.png_level)) {
             throw InputError(option + ": '" + text + "' is not stored, fast or small");
         }
         p.png_level_given = true;
     }},
    {"--overlay", "", false, "--overlay", "write overlay/NNNNNN images (default, except with --dataset)",
     [](Parsed &p, const std::string &, const std::string &) {
         // outputs.overlay is deliberately not set to true here: doing so would undo an earlier
         // --no-overlay and hide the conflict.
         p.overlay_on = true;
         p.options.overlay_given = true;
     }},
    {"--no-overlay", "", false, "--no-overlay", "do not write overlay/NNNNNN images",
     [](Parsed &p, const std::string &, const std::string &) {
         p.options.outputs.overlay = false;
         p.options.overlay_given = true;
     }},
    {"--detections", "", false, "--detections", "also write det/det.txt, detections derived from the ground truth",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.detections = true; }},
    {"--detector", "", true, "--detector NAME",
     "also write det/NAME.txt, the detections of a named detector:\nideal, good, noisy, bursty or crowded "
     "(may be given more than once)",
     [](Parsed &p, const std::string &option, const std::string &text) {
         if (detector_profile(text) == nullptr) {
             throw InputError(option + ": '" + text + "' is not " + detector_profile_names());
         }
         std::vector<std::string> &names = p.options.outputs.detectors;
         // The name becomes the file name det/NAME.txt, so a second entry would mean the same file
         // again. The list keeps the order of the command line.
         if (std::find(names.begin(), names.end(), text) != names.end()) {
             throw InputError(option + ": '" + text + "' is given twice");
         }
         names.push_back(text);
     }},
    {"--provenance", "", false, "--provenance",
     "also write det/det_provenance.txt (and det/NAME_provenance.txt):\nwhere each detection comes from",
     [](Parsed &p, const std::string &, const std::string &) { p.provenance = true; }},
    {"--masks", "", false, "--masks", "also write gt/gt_mots.txt, each object's visible mask (MOTS, COCO RLE)",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.masks = true; }},
    {"--coco", "", false, "--coco",
     "also write annotations/instances.json (COCO instances with masks;\na dataset also "
     "DIR/annotations/<NAME>-train.json)",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.coco = true; }},
    {"--id-maps", "", false, "--id-maps", "also write ids/NNNNNN.png, the id of the object seen at each pixel",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.id_maps = true; }},
    {"--flow", "", false, "--flow", "also write flow/NNNNNN.flo, the optical flow to the next frame",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.flow = true; }},
    {"--camera-motion", "", false, "--camera-motion",
     "also write gt/camera_motion.txt, the background's exact motion\n(2x3 affine and 3x3 homography) from each frame "
     "to the next",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.camera_motion = true; }},
    {"--occlusion", "", false, "--occlusion",
     "also write gt/occlusion.txt: frame,id,occluder_id,hidden_pixels, the\npixels of each object that each other "
     "object covers (occluder 0: outside\nthe image)",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.occlusion = true; }},
    {"--kitti", "", false, "--kitti",
     "also write label_02/0000.txt and its seqmap (KITTI tracking; a\ndataset also DIR/kitti/)",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.kitti = true; }},
    {"--bdd100k", "", false, "--bdd100k",
     "also write bdd100k/labels.json (BDD100K box tracking, as Scalabel\nwrites it; a dataset also DIR/bdd100k/)",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.bdd100k = true; }},
    {"--vis", "", false, "--vis",
     "also write annotations/vis.json (YouTube-VIS instances with OVIS\nocclusion; a dataset also "
     "DIR/annotations/<NAME>-vis.json)",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.vis = true; }},
    {"--gt-min-visibility", "", true, "--gt-min-visibility V",
     "gt.txt rows less visible than V (0..1; default 0) get 0 as their\n\"consider\" flag, for evaluators to ignore",
     set_min_visibility},
    {"--frame-step", "", true, "--frame-step K",
     "show every K-th frame of the world (1..1000; default 1): --frames\ncounts world frames; also writes "
     "gt/timestamps.txt",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.frame_step = static_cast<int32_t>(parse_int(option, text, 1, 1000));
         // Set for any K given, so --frame-step 1 also asks for gt/timestamps.txt although it
         // skips no frame.
         p.options.outputs.timestamps = true;
     }},
    {"--drop", "", true, "--drop RATE",
     "lose each frame's detections with chance RATE (0..1), as a stalled\nstream does, listing those frames in "
     "det/dropped.txt; also writes gt/timestamps.txt",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.outputs.drop = parse_share(option, text);
         // A rate of 0 drops nothing but still asks for the timestamps; check_conflicts then does
         // not demand a detector, as it tests for a rate above 0.
         p.options.outputs.timestamps = true;
     }},
    {"--detect-every", "", true, "--detect-every K",
     "run the detectors on every K-th frame only (1..1000; default 1);\nalso writes gt/timestamps.txt",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.outputs.detect_every = static_cast<int32_t>(parse_int(option, text, 1, 1000));
         p.options.outputs.timestamps = true;
     }},
    {"--preview", "", false, "--preview", "also write preview.png, thumbnails of a dozen overlays of the run",
     [](Parsed &p, const std::string &, const std::string &) { p.options.outputs.preview = true; }},
    {"--y4m", "", true, "--y4m -|file",
     "stream the y4m to standard output instead of sequence.y4m (-),\nor write sequence.y4m (file; default, except "
     "with --dataset)",
     set_y4m},
    {"--y4m-range", "", true, "--y4m-range limited|full", "studio-range samples (default) or the library's full range",
     [](Parsed &p, const std::string &option, const std::string &text) {
         static constexpr std::pair<std::string_view, Y4mRange> names[] = {{"limited", Y4mRange::limited},
                                                                           {"full", Y4mRange::full}};
         p.options.outputs.y4m_range = pick(option, text, names, "limited or full");
     }},
    {"--no-y4m", "", false, "--no-y4m", "do not write the y4m stream",
     [](Parsed &p, const std::string &, const std::string &) {
         p.options.outputs.y4m = false;
         p.options.y4m_given = true;
     }},
    {"--dataset", "", true, "--dataset N",
     "N sequences with random scenes into DIR/<NAME>-train/ (needs --out-dir DIR)",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.dataset = static_cast<int32_t>(parse_int(option, text, 1, max_dataset));
     }},
    {"--twins", "", true, "--twins F,...",
     "also render each sequence's counterfactual twins, each without one\nfactor: lookalikes, camera, depth, events "
     "(below)",
     [](Parsed &p, const std::string &option, const std::string &text) {
         // The parser gets the option's name for its messages. Later a list that is not empty is
         // what tells check_conflicts that --twins was given.
         p.options.twins = parse_twins(option, text);
     }},
    {"--shard", "", true, "--shard K/M", "of the dataset, render only the sequences i with i mod M = K - 1", set_shard},
    {"--name", "", true, "--name NAME", "the dataset's benchmark name (default SYP)", set_name},
    {"--list", "", false, "--list", "print the dataset's sequences (name, seed, shard) and render nothing",
     [](Parsed &p, const std::string &, const std::string &) { p.options.list = true; }},
    {"--force", "", false, "--force", "start the dataset even where the disk seems too small for it",
     [](Parsed &p, const std::string &, const std::string &) { p.options.force = true; }},
    {"--jobs", "", true, "--jobs N",
     "threads that render and write (1..1024; default: the number of\ncores, and for a dataset the cores over the "
     "shards on one machine:\nM of --shard K/M, or SY_SHARDS_PER_HOST); the output is the same\nfor every N, 1 "
     "starts no thread",
     [](Parsed &p, const std::string &option, const std::string &text) {
         p.options.jobs = static_cast<int32_t>(parse_int(option, text, 1, max_jobs));
     }},
    {"--json", "", false, "--json", "print the summary as one JSON object",
     [](Parsed &p, const std::string &, const std::string &) { p.options.json = true; }},
    {"--quiet", "", false, "--quiet", "no progress bar, no summary, no estimate of a dataset's size",
     [](Parsed &p, const std::string &, const std::string &) { p.options.quiet = true; }},
    {"--version", "", false, "--version", "the version",
     [](Parsed &p, const std::string &, const std::string &) { p.options.version = true; }},
    {"--help", "-h", false, "--help", "this text",
     [](Parsed &p, const std::string &, const std::string &) { p.options.help = true; }},
};

const OptionRow *find_option(std::string_view name) {
    for (const OptionRow &row : option_table) {
        // Most rows have an empty alias. Without the test for that, an empty argument would match
        // the first such row and be taken for --frames.
        if (row.name == name || (!row.alias.empty() && row.alias == name)) {
            // The row lives in the static table, so the pointer stays valid for the whole program.
            return &row;
        }
    }
    return nullptr;
}

// Whether text is UTF-8, as a JSON string must be.
bool is_utf8(const std::string &text) {
    try {
        // Building the JSON string does not check its bytes; dump() does, and by default throws a
        // type_error at the first invalid sequence. The text it produces is not needed.
        static_cast<void>(nlohmann::json(text).dump());
        return true;
    } catch (const nlohmann::json::type_error &) {
        return false;
    }
}

// Each name in --out-dir's path must be one that a file system takes, and
// a single run's own name leaves room for the names made beside it
// (program_io.h): refused here as bad input, before anything is made,
// rather than by the system half-way. NAME_MAX is Linux's limit for every
// common file system.
void check_out_dir_names(const std::string &path, bool single_run) {
    const std::string_view all = path;
    size_t end = all.size();
    // Trailing slashes are dropped so that in "runs/a/" the last name is "a" and not an empty one.
    // A path of just "/" keeps its slash and passes as a name of 0 bytes.
    while (end > 1 && all[end - 1] == '/') {
        --end;
    }
    bool last = true;
    // Goes through the names from the back, with end just past the current one. For "a/bc" the
    // first round has start 2 and end 4, so 2 bytes; then end becomes 1, and the second round
    // measures "a" and stops. A double slash gives an empty name, which passes.
    while (end > 0) {
        const size_t slash = all.rfind('/', end - 1);
        const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        const size_t bytes = end - start;
        // Just the final name of a single run has to leave room for beside_target_bytes; its
        // parents, and all names of a dataset's path, may use the full NAME_MAX. Lengths are in
        // bytes, so a letter outside ASCII counts more than once.
        const size_t most = last && single_run ? NAME_MAX - beside_target_bytes : NAME_MAX;
        if (bytes > most) {
            throw InputError("--out-dir: " + std::string(last ? "the directory's name" : "a name in its path") +
                             " has " + std::to_string(bytes) + " bytes, at most " + std::to_string(most) +
                             " are allowed" +
                             (most < NAME_MAX ? " (the run's working directory beside it takes " +
                                                    std::to_string(beside_target_bytes) + " more of the " +
                                                    std::to_string(NAME_MAX) + " of a file name)"
                                              : ""));
        }
        last = false;
        // Steps over the slash before this name. At the start of the path end becomes 0, which
        // ends the loop and keeps start - 1 from wrapping round.
        end = start == 0 ? 0 : start - 1;
    }
}

// The checks of options that conflict, once every option is read.
void check_conflicts(const Parsed &p) {
    // The first rule broken is the one reported, so the order here decides which message a user
    // with several conflicts sees.
    const Options &o = p.options;
    // --json names the output directory, and JSON text carries no other
    // bytes: a name that is not UTF-8 could only be written altered.
    if (o.json) {
        // Both branches build the same type, a pair with its own copy of the name, and binding it
        // to a const reference keeps that temporary alive for the block. --out-dir goes first
        // because it replaces the prefix.
        const auto &[option, name] = o.out_dir ? std::pair{"--out-dir", *o.out_dir} : std::pair{"--out", o.out};
        if (!is_utf8(name)) {
            throw InputError(std::string(option) + ": '" + name + "' is not UTF-8, which --json cannot name");
        }
    }
    if (o.objects && o.scenario) {
        throw InputError("--objects and --scenario cannot be used together");
    }
    if (o.objects && o.difficulty != nullptr) {
        throw InputError("--objects and --difficulty cannot be used together: the level sets the range \"objects\"");
    }
    if (o.events && !o.objects) {
        throw InputError("--events needs --objects N: a scenario file or a dataset sets these for itself");
    }
    if (o.camera && !o.objects) {
        throw InputError("--camera needs --objects N: a scenario file has its own \"camera\" field");
    }
    // Provenance describes detection files, so at least one must be asked for: det.txt by
    // --detections or a named one by --detector.
    if (p.provenance && !o.outputs.detections && o.outputs.detectors.empty()) {
        throw InputError("--provenance needs --detections or --detector NAME");
    }
    // A step of 1 is fine, as shown frames are then neighbours in the world. With both outputs
    // given, the message names --flow.
    if (o.frame_step > 1 && (o.outputs.flow || o.outputs.camera_motion)) {
        throw InputError(std::string(o.outputs.flow ? "--flow" : "--camera-motion") +
                         " cannot be used with --frame-step: it is the motion of one world frame");
    }
    // Tests the values and not whether the options were given: --drop 0 and --detect-every 1
    // change no detections and so need none.
    if ((o.outputs.drop > 0.0 || o.outputs.detect_every > 1) && !o.outputs.detections && o.outputs.detectors.empty()) {
        throw InputError(std::string(o.outputs.drop > 0.0 ? "--drop" : "--detect-every") +
                         " needs --detections or --detector NAME");
    }
    if (p.png_level_given && o.outputs.image_format != ImageFormat::png) {
        throw InputError("--png-level needs --image-format png: the library's PPM/PGM are not compressed");
    }
    if (o.out_dir && p.out_given) {
        throw InputError("--out and --out-dir cannot be used together");
    }
    if (o.out_dir) {
        // Without --dataset, DIR itself is the run's directory, so its name gets the stricter
        // limit.
        check_out_dir_names(*o.out_dir, !o.dataset);
    }
    if (p.overlay_on && !o.outputs.overlay) {
        throw InputError("--overlay and --no-overlay cannot be used together");
    }
    if (o.outputs.y4m_stdout && p.y4m_file) {
        throw InputError("--y4m - and --y4m file cannot be used together");
    }
    // --no-y4m alone is fine; it conflicts when a place for the stream was also named.
    if ((o.outputs.y4m_stdout || p.y4m_file) && !o.outputs.y4m) {
        throw InputError(std::string(o.outputs.y4m_stdout ? "--y4m -" : "--y4m file") +
                         " and --no-y4m cannot be used together");
    }
    if (o.outputs.y4m_stdout && o.json) {
        throw InputError("--y4m - and --json cannot be used together: both write standard output");
    }
    // These options have a meaning only within a dataset. The early return ends the checks for a
    // single run, so what follows may assume --dataset.
    if (!o.dataset) {
        for (const auto &[given, option] :
             {std::pair{p.shard_given, "--shard"}, std::pair{p.name_given, "--name"}, std::pair{o.list, "--list"},
              std::pair{o.force, "--force"}, std::pair{!o.twins.empty(), "--twins"}}) {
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
    if (p.out_given) {
        throw InputError("--out cannot be used with --dataset: give the dataset's directory as --out-dir DIR");
    }
    // --list renders nothing, so it is the one use of --dataset that needs no directory.
    if (!o.out_dir && !o.list) {
        throw InputError("--dataset needs --out-dir DIR");
    }
    if (o.outputs.y4m_stdout) {
        throw InputError("--y4m - cannot be used with --dataset: each sequence writes its own sequence.y4m");
    }
}

} // namespace

std::string usage_text() {
    std::string text = "Usage: sy-render [options]\n"
                       "Renders a synthetic image sequence with its ground truth, in the MOTChallenge\n"
                       "layout, into a new directory <PREFIX><local time> (or exactly --out-dir DIR).\n"
                       "\n";
    // The descriptions line up after the synopses; a longer synopsis keeps
    // two blanks before its description.
    constexpr size_t column = 21;
    for (const OptionRow &row : option_table) {
        std::string line = "  " + std::string(row.synopsis);
        // Pads to a common column: "--frames N" has 10 characters and gets 11 blanks, so with the
        // two leading ones its description starts after 23. A synopsis of 20 characters or more no
        // longer fits and gets 2 blanks, which also keeps column - size from wrapping round.
        line += std::string(row.synopsis.size() + 2 <= column ? column - row.synopsis.size() : 2, ' ');
        for (const char c : row.help) {
            line += c;
            if (c == '\n') {
                // Further lines of a description start after 23 blanks, the column plus the two
                // leading blanks, even where a long synopsis pushed the first line further right.
                line += std::string(column + 2, ' ');
            }
        }
        text += line + "\n";
    }
    return text + "\n"
                  "Writes seqinfo.ini, img1/NNNNNN.png, overlay/NNNNNN.png, gt/gt.txt (MOTChallenge:\n"
                  "frame,id,bb_left,bb_top,bb_width,bb_height,1,1,visibility) and sequence.y4m\n"
                  "(YUV4MPEG2: C444, or C420jpeg with neutral chroma for luma). Colours are\n"
                  "BT.601, full range as in JFIF; the stream is written at limited range (studio\n"
                  "swing) unless --y4m-range full. An interrupted or failed run leaves\n"
                  "<name>.incomplete. --frames, --size, --format and --fps override a scenario file.\n"
                  "A dataset writes no overlays and no stream unless --overlay or --y4m file (a\n"
                  "tree resumed keeps what its dataset.json records).\n"
                  "Exit status: 0 done, 1 output failed, 2 bad input, 130/143 stopped by SIGINT/SIGTERM.\n";
}

// Returns copies in the order of the table, so the list matches the rows that usage_text prints.
std::vector<std::string> option_synopses() {
    std::vector<std::string> out;
    for (const OptionRow &row : option_table) {
        out.emplace_back(row.synopsis);
    }
    return out;
}

// Reads the arguments from left to right, then checks them as a whole. --help and --version just
// set a flag like other options, so an error elsewhere on the line still throws. The caller gets
// the Options; the notes in Parsed end with this call.
Options parse_options(int argc, char **argv) {
    Parsed p;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool has_value = false;
        // Splits at the first '=', so "--out=a=b" gives the value "a=b". An argument that does not
        // begin with "--" is left whole: "-h=x" is looked up as it stands and is unknown.
        if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            // An empty value cannot stand for a missing one: "--out=" gives an empty value, while
            // a bare "--out" takes the next argument.
            has_value = true;
        }
        const OptionRow *row = find_option(arg);
        if (row == nullptr) {
            // Anything that begins with '-' is reported as an option, other text as a stray
            // argument.
            if (arg.rfind('-', 0) == 0) {
                throw InputError("unknown option '" + arg + "' (see --help)");
            }
            throw InputError("unexpected argument '" + arg + "' (see --help)");
        }
        if (row->takes_value && !has_value) {
            if (i + 1 >= argc) {
                throw InputError(arg + ": missing value");
            }
            // The next argument is taken whatever it looks like, and ++i keeps it from being read
            // as an option. This is what lets "--y4m -" work and "--seed -1" reach the range
            // check; it also means that "--out --json" uses "--json" as the prefix.
            value = argv[++i];
        } else if (!row->takes_value && has_value) {
            throw InputError(arg + ": takes no value");
        }
        // For an option with a single value a repeat overwrites the earlier one: "--frames 5
        // --frames 7" leaves 7. --detector adds to its list instead.
        row->handle(p, arg, value);
    }
    check_conflicts(p);
    // The provenance of every detection file of the run.
    if (p.provenance) {
        if (p.options.outputs.detections) {
            p.options.outputs.provenance.emplace_back("det");
        }
        for (const std::string &name : p.options.outputs.detectors) {
            p.options.outputs.provenance.push_back(name);
        }
    }
    return p.options;
}

} // namespace syr
