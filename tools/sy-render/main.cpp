// sy-render: renders a synthetic image sequence with its ground truth.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <sys/stat.h>

#include "ground_truth.h"
#include "options.h"
#include "platform/logger.h"
#include "progress.h"
#include "scenario.h"
#include "sequence.h"
#include "sypolygon.hpp"
#include "y4m.h"

namespace {

using namespace syr;

constexpr int exit_input = 2;  // bad options or scenario
constexpr int exit_output = 1; // the output could not be made or written

// A failure while writing; main() adds where the incomplete output lies.
struct OutputError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string errno_text() {
    return errno != 0 ? std::strerror(errno) : "unknown error";
}

// sy_saver_to_disk reports success once the file is open; a full disk only
// shows in the file's size, which is at least one byte per sample.
void check_saved(int32_t saved, const std::string &path, const Scenario &s) {
    const int64_t samples = static_cast<int64_t>(s.width) * s.height * (s.format == Format::luma ? 1 : 3);
    struct stat st {};
    if (saved != 1 || stat(path.c_str(), &st) != 0 || st.st_size < samples) {
        throw OutputError("cannot write '" + path + "': " + errno_text());
    }
}

Scenario make_scenario(const Options &o) {
    const int32_t width = o.width.value_or(640);
    const int32_t height = o.height.value_or(480);
    const int32_t frames = o.frames.value_or(100);
    Scenario s;
    if (o.scenario) {
        s = load_scenario(*o.scenario);
        if (o.width) {
            s.width = width;
            s.height = height;
        }
        if (o.frames) {
            s.frames = frames;
        }
    } else if (o.objects) {
        s = random_scenario(width, height, frames, *o.objects);
    } else {
        s = builtin_scenario(width, height, frames);
    }
    if (o.format) {
        s.format = *o.format;
    }
    try {
        validate_scenario(s);
    } catch (const InputError &e) {
        throw InputError(o.scenario ? "scenario '" + *o.scenario + "': " + e.what() : std::string(e.what()));
    }
    return s;
}

void render(const Scenario &s, const Options &o, const std::string &dir) {
    const bool luma = s.format == Format::luma;
    const char *ext = luma ? "pgm" : "ppm";
    Sequence sequence(s);

    const std::string gt_path = dir + "/gt.txt";
    std::FILE *gt = std::fopen(gt_path.c_str(), "w");
    if (gt == nullptr) {
        throw OutputError("cannot write '" + gt_path + "': " + errno_text());
    }
    Y4mWriter y4m;
    const std::string y4m_path = dir + "/sequence.y4m";
    if (o.y4m && !y4m.open(y4m_path, s.width, s.height, luma)) {
        std::fclose(gt);
        throw OutputError("cannot write '" + y4m_path + "': " + errno_text());
    }
    Progress progress(s.frames, !o.quiet);
    try {
        char name[64];
        for (int32_t f = 0; f < s.frames; ++f) {
            sequence.turn_at_borders();
            const sy::image frame = sequence.render();
            if (!frame) {
                throw OutputError("cannot make frame " + std::to_string(f + 1) + ": out of memory");
            }
            std::snprintf(name, sizeof name, "/frame_%04d.%s", f + 1, ext);
            const std::string frame_path = dir + name;
            errno = 0;
            check_saved(frame.to_disk(frame_path.c_str()), frame_path, s);

            const std::vector<Truth> truth = frame_truth(sequence);
            for (const Truth &t : truth) {
                if (std::fputs(mot_line(f + 1, t).c_str(), gt) < 0) {
                    throw OutputError("cannot write '" + gt_path + "': " + errno_text());
                }
            }
            if (o.y4m && !y4m.write(frame)) {
                throw OutputError("cannot write '" + y4m_path + "': " + errno_text());
            }
            if (o.overlay) {
                const sy::scene scene = truth_scene(truth, s.width, s.height);
                if (!scene) {
                    throw OutputError("cannot build the scene of frame " + std::to_string(f + 1));
                }
                std::snprintf(name, sizeof name, "/overlay_%04d.%s", f + 1, ext);
                const std::string overlay_path = dir + name;
                errno = 0;
                check_saved(frame.scene_to_disk(scene, overlay_path.c_str()), overlay_path, s);
            }
            sequence.step();
            progress.update(f + 1);
        }
    } catch (...) {
        progress.finish();
        std::fclose(gt);
        throw;
    }
    progress.finish();
    const bool gt_ok = std::ferror(gt) == 0;
    if (std::fclose(gt) != 0 || !gt_ok) {
        throw OutputError("cannot write '" + gt_path + "': " + errno_text());
    }
    if (!y4m.close()) {
        throw OutputError("cannot write '" + y4m_path + "': " + errno_text());
    }
}

} // namespace

int main(int argc, char **argv) {
    Options options;
    Scenario scenario;
    try {
        options = parse_options(argc, argv);
        if (options.help) {
            std::fputs(usage_text(), stdout);
            return 0;
        }
        // Before the random scenario: it draws from the same stream as the noise.
        srandom(options.seed);
        scenario = make_scenario(options);
    } catch (const InputError &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_input;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s\n", e.what());
        return exit_input;
    }

    // The library's own reports would repeat what is said here in one line.
    logger_level = -3;
    errno = 0;
    const sy::c_string dir = sy::saver_create_temp_dir(options.out.c_str());
    if (!dir) {
        // Names are made to the second: a run in the same second finds its directory taken.
        const bool taken = errno == EEXIST;
        std::fprintf(stderr, "sy-render: cannot make an output directory with the prefix '%s': %s%s\n",
                     options.out.c_str(), errno_text().c_str(), taken ? " (another run in the same second?)" : "");
        return exit_output;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        render(scenario, options, dir.get());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "sy-render: %s; the output in '%s' is incomplete\n", e.what(), dir.get());
        return exit_output;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!options.quiet) {
        const double seconds = took.count();
        std::printf("sy-render: %d frames of %dx%d %s in %s (%.1f frames/s)\n", scenario.frames, scenario.width,
                    scenario.height, scenario.format == Format::luma ? "luma" : "Y/Cb/Cr", dir.get(),
                    seconds > 0.0 ? scenario.frames / seconds : 0.0);
    }
    return 0;
}
