// The frames of sy-render's loop (turn at the borders, draw, count the
// ground truth, step) through the same core: the same bytes.
#include "sy_render_shim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "generator/generator.h"

namespace {

using namespace syr;

// A null buffer or a size of 0 drops the message; longer text is cut to size - 1 characters and
// still ends in a zero byte.
void say(char *error, size_t size, const std::string &text) {
    if (error != nullptr && size > 0) {
        std::snprintf(error, size, "%s", text.c_str());
    }
}

// scenario_json and scenario_file as syr_open() takes them; a random scene
// is drawn from the run's own state, as sy-render draws it after srandom().
Scenario make(const char *text, const char *file, const char *name, int32_t width, int32_t height, int32_t frames,
              int32_t objects, int32_t format, int32_t fps, RandomState &random) {
    Scenario s;
    const bool given = text != nullptr || file != nullptr;
    // The name that messages use: the file's path wins over name, and "<scenario>" stands in when
    // both are null.
    const std::string label = file != nullptr ? file : name != nullptr ? name : "<scenario>";
    if (given) {
        s = file != nullptr ? load_scenario(file) : parse_scenario(text, label);
        // Width alone decides whether the size is overridden: with width 320 and height -1 the
        // scenario gets height -1, and with width -1 the height is ignored.
        if (width >= 0) {
            s.width = width;
            s.height = height;
        }
        if (frames >= 0) {
            s.frames = frames;
        }
    } else {
        const int32_t w = width >= 0 ? width : 640;
        const int32_t h = width >= 0 ? height : 480;
        const int32_t n = frames >= 0 ? frames : 100;
        // Zero or negative objects gives the built-in scene. A random one draws under the run's
        // state, which therefore moves on before syr_open() builds the sequence.
        s = objects > 0 ? random.with([&] { return random_scenario(w, h, n, objects); }) : builtin_scenario(w, h, n);
    }
    if (format >= 0) {
        s.format = format == 1 ? Format::luma : Format::yc;
    }
    if (fps >= 0) {
        s.fps = fps;
    }
    try {
        // Checked after the overrides, so that the values in use are judged together and not just
        // those in the scenario. Staying an InputError when rethrown is what makes syr_open()
        // report -1.
        validate_scenario(s);
    } catch (const InputError &e) {
        throw InputError(given ? "scenario '" + label + "': " + e.what() : std::string(e.what()));
    }
    return s;
}

} // namespace

struct syr_run {
    explicit syr_run(uint32_t seed) : random(seed) {}
    // Seeded as sy-render seeds random() before it draws a random scene.
    RandomState random;
    Scenario scenario;
    std::optional<Sequence> sequence;
    std::optional<Detector> detector;
    sy::image frame;
    // The accessors hand out pointers into these buffers without copying, so a pointer lasts only
    // until the next syr_next() or syr_close().
    std::vector<syr_truth> rows;
    std::string lines;
    std::string detection_lines;
    // Frames finished so far, which is also the 1-based number of the current frame.
    int32_t done = 0;
    // The truth beyond boxes, where asked for.
    bool masks = false;
    bool flow = false;
    OutputFrame pixels;
    std::vector<float> uv;
    std::string mots;
    std::string coco = "[]";
};

extern "C" {

syr_run *syr_open(const char *scenario_json, const char *scenario_file, const char *name, int32_t width, int32_t height,
                  int32_t frames, int32_t objects, int32_t format, int32_t fps, uint32_t seed, int32_t detections,
                  char *error, size_t error_size, int32_t *bad_input) noexcept {
    if (bad_input != nullptr) {
        *bad_input = 0;
    }
    try {
        auto run = std::make_unique<syr_run>(seed);
        // The scene must come before the sequence: both draw from the same state, and swapping
        // them would change the bytes of a random scene.
        run->scenario =
            make(scenario_json, scenario_file, name, width, height, frames, objects, format, fps, run->random);
        // The background's noise.
        run->random.with([&] { run->sequence.emplace(run->scenario); });
        if (detections != 0) {
            // The detector gets the seed itself and is built outside random.with(), so asking for
            // detections does not take the run's state here.
            run->detector.emplace(run->scenario.detections, seed, run->scenario.width, run->scenario.height);
        }
        return run.release();
    } catch (const ScenarioFileError &e) {
        if (bad_input != nullptr) {
            *bad_input = e.error;
        }
        say(error, error_size, e.what());
    } catch (const InputError &e) {
        if (bad_input != nullptr) {
            *bad_input = -1;
        }
        say(error, error_size, e.what());
    } catch (const std::bad_alloc &) {
        say(error, error_size, "out of memory");
    } catch (const std::exception &e) {
        say(error, error_size, e.what());
    }
    return nullptr;
}

void syr_describe(const syr_run *run, int32_t out[5]) noexcept {
    const Scenario &s = run->scenario;
    out[0] = s.width;
    out[1] = s.height;
    out[2] = s.frames;
    out[3] = s.fps;
    out[4] = s.format == Format::luma ? 1 : 0;
}

int32_t syr_next(syr_run *run, char *error, size_t error_size) noexcept {
    // Past the end the last frame's rows and lines stay as they are, and error is not written.
    if (run->done >= run->scenario.frames) {
        return 0;
    }
    try {
        Sequence &sequence = *run->sequence;
        // Only the drawing takes the state (and the lock every run shares);
        // the ground truth draws nothing.
        run->frame = run->random.with([&] {
            // The step comes before a frame, not after it, so frame 1 shows the starting
            // positions. For 3 frames there are 2 steps.
            if (run->done > 0) {
                sequence.step();
            }
            sequence.turn_at_borders();
            return sequence.render();
        });
        if (!run->frame) {
            say(error, error_size, "cannot make the frame: out of memory");
            return -1;
        }
        const int32_t number = run->done + 1;
        OutputFrame &f = run->pixels;
        // Needs the objects as just drawn, after the step and the turn. The flags limit the work
        // to what syr_want() asked for; plain rows need none.
        fill_truth(f, sequence.objects(), (run->masks ? need_masks | need_amodal : 0u) | (run->flow ? need_steps : 0u));
        const std::vector<Truth> &truth = f.truth;
        const Scenario &s = run->scenario;
        if (run->masks) {
            run->mots = mots_lines(number, f.masks, s.width, s.height);
            run->coco = "[" + coco_annotations(s, number, truth, f.masks, f.amodal) + "]";
        }
        // Emptied first because an empty uv is how syr_flow() knows to return null. In a run of 10
        // frames, frame 10 has no next one and stays empty.
        run->uv.clear();
        if (run->flow && number < s.frames) {
            frame_flow(f.labels, f.steps, f.camera_now, f.camera_next, run->uv);
        }
        run->rows.clear();
        run->lines.clear();
        for (const Truth &t : truth) {
            run->rows.push_back({t.id, t.left, t.top, t.width, t.height, t.pixels, t.visible_pixels});
            run->lines += mot_line(number, t);
        }
        run->detection_lines = run->detector ? run->detector->frame_lines(number, truth) : "";
        // Counted only once every output is in place, so a failed call does not count as a frame.
        run->done = number;
        return 1;
    } catch (const std::bad_alloc &) {
        say(error, error_size, "out of memory");
    } catch (const std::exception &e) {
        say(error, error_size, e.what());
    }
    return -1;
}

ox_image *syr_take_frame(syr_run *run) noexcept {
    return run->frame.release();
}

const syr_truth *syr_truth_rows(const syr_run *run, int64_t *count) noexcept {
    *count = static_cast<int64_t>(run->rows.size());
    // With no rows the pointer may or may not be null, so callers must go by count.
    return run->rows.data();
}

const char *syr_truth_lines(const syr_run *run) noexcept {
    return run->lines.c_str();
}

const char *syr_detection_lines(const syr_run *run) noexcept {
    return run->detection_lines.c_str();
}

void syr_want(syr_run *run, int32_t masks, int32_t flow) noexcept {
    // Read by syr_next(), so a change takes effect with the next frame and computes nothing for
    // the current one.
    run->masks = masks != 0;
    run->flow = flow != 0;
}

const uint16_t *syr_id_map(const syr_run *run) noexcept {
    // The flag is tested as well as the ids, since flow also works from the labels and must not
    // expose a map by itself.
    return run->masks && !run->pixels.labels.ids.empty() ? run->pixels.labels.ids.data() : nullptr;
}

const float *syr_flow(const syr_run *run) noexcept {
    return run->uv.empty() ? nullptr : run->uv.data();
}

const char *syr_mots_lines(const syr_run *run) noexcept {
    return run->mots.c_str();
}

const char *syr_coco_annotations(const syr_run *run) noexcept {
    return run->coco.c_str();
}

void syr_close(syr_run *run) noexcept {
    // Null is accepted. A frame already taken belongs to the caller and outlives the run.
    delete run;
}

} // extern "C"
