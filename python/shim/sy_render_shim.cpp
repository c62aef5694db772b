// sy-render's frames and outputs through the same core: one producer, one
// frame pipeline and the same output records, read from memory.
#include "sy_render_shim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "generator/datasets/dataset_plan.h"
#include "generator/datasets/difficulty.h"
#include "generator/formats/frame_pipeline.h"
#include "generator/frames/random_state.h"
#include "generator/scene/input_error.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_file.h"
#include "generator/scene/scenario_json.h"
#include "generator/scene/shapes.h"

namespace {

using namespace syr;

// Cuts the text to the buffer and ends it with a null; without a buffer the message is lost and
// only the return value tells of the failure.
void say(char *error, size_t size, const std::string &text) {
    if (error != nullptr && size > 0) {
        std::snprintf(error, size, "%s", text.c_str());
    }
}

// Either option alone is enough. A difficulty with a negative sequence still draws a dataset
// scene, but from the plain seed, as run_seed shows.
bool from_dataset(const syr_options &o) {
    return o.difficulty != nullptr || o.sequence >= 0;
}

// The seed that the run renders with: a dataset sequence's own, or --seed.
uint32_t run_seed(const syr_options &o) {
    // The random state, the dataset draw and the output settings all take their seed from here, so
    // they agree on one value.
    return o.sequence >= 0 ? sequence_seed(o.seed, static_cast<uint32_t>(o.sequence)) : o.seed;
}

// The scene of a dataset's sequence of that seed, drawn as sy-render's
// --dataset and --difficulty draw it, the scenario giving only what the
// sequences share.
Scenario draw_from_dataset(const syr_options &o, uint32_t seed) {
    // The label serves the messages and the parser: a file's path wins over a given name.
    const bool given = o.scenario_json != nullptr || o.scenario_file != nullptr;
    const std::string label = o.scenario_file != nullptr ? o.scenario_file : o.name != nullptr ? o.name : "<scenario>";
    if (o.objects > 0) {
        throw InputError("objects: a dataset's sequence draws its own objects");
    }
    if (o.sequence >= max_dataset) {
        throw InputError("sequence: " + std::to_string(o.sequence) + " is beyond a dataset's " +
                         std::to_string(max_dataset) + " sequences");
    }
    const DifficultyLevel *level = nullptr;
    if (o.difficulty != nullptr) {
        level = find_difficulty(o.difficulty);
        if (level == nullptr) {
            throw InputError("difficulty: '" + std::string(o.difficulty) + "' is not a level (" + difficulty_choices() +
                             ")");
        }
    }
    // Without a scenario the base keeps its default values and the section stays empty; the
    // overrides below apply either way.
    Scenario base;
    std::string section;
    if (given) {
        base = o.scenario_file != nullptr ? load_scenario(o.scenario_file, &section)
                                          : parse_scenario(o.scenario_json, label, &section);
    }
    // The width decides for both: a negative width leaves the height alone as well. Zero counts as
    // given and is left to validation.
    if (o.width >= 0) {
        base.width = o.width;
        base.height = o.height;
    }
    if (o.frames >= 0) {
        base.frames = o.frames;
    }
    if (o.format >= 0) {
        base.format = o.format == 1 ? Format::luma : Format::yc;
    }
    if (o.fps >= 0) {
        base.fps = o.fps;
    }
    DatasetRanges ranges;
    try {
        // The base is checked with its overrides in place, before ranges are built from it.
        validate_scenario(base);
        ranges = dataset_ranges(base, level, section);
        // A step of 4 becomes the range {4, 4}, which leaves one value. The ranges are checked
        // again because this changes them after dataset_ranges made them.
        if (o.frame_step > 1) {
            // As --frame-step sets it for every sequence.
            ranges.frame_step = {o.frame_step, o.frame_step};
            validate_ranges(ranges);
        }
    } catch (const InputError &e) {
        throw InputError(given ? "scenario '" + label + "': " + e.what() : std::string(e.what()));
    }
    Scenario s = draw_scenario(base, ranges, seed);
    try {
        // Valid ranges can still combine into a scene that fails, so the drawn one is checked too.
        // The message gives the sequence's derived seed, not its number.
        validate_scenario(s);
    } catch (const InputError &e) {
        throw InputError("dataset: the sequence of seed " + std::to_string(seed) + ": " + e.what() +
                         "; narrow the dataset ranges");
    }
    return s;
}

// The scenario of the options; a random scene is drawn from the run's own
// state, as sy-render draws it after srandom().
Scenario make(const syr_options &o, RandomState &random) {
    // A dataset scene is drawn from the seed and leaves the run's random state untouched at this
    // point.
    if (from_dataset(o)) {
        return draw_from_dataset(o, run_seed(o));
    }
    Scenario s;
    const bool given = o.scenario_json != nullptr || o.scenario_file != nullptr;
    const std::string label = o.scenario_file != nullptr ? o.scenario_file : o.name != nullptr ? o.name : "<scenario>";
    if (given) {
        s = o.scenario_file != nullptr ? load_scenario(o.scenario_file) : parse_scenario(o.scenario_json, label);
        if (o.width >= 0) {
            s.width = o.width;
            s.height = o.height;
        }
        if (o.frames >= 0) {
            s.frames = o.frames;
        }
    } else {
        // The default size is 640 by 480 as a pair: a height given without a width is not used.
        const int32_t w = o.width >= 0 ? o.width : 640;
        const int32_t h = o.width >= 0 ? o.height : 480;
        const int32_t n = o.frames >= 0 ? o.frames : 100;
        // The random scene must be drawn inside with(), which puts the run's own state in place
        // for the call. The object count matters only here, where no scenario was given.
        s = o.objects > 0 ? random.with([&] { return random_scenario(w, h, n, o.objects); })
                          : builtin_scenario(w, h, n);
    }
    if (o.format >= 0) {
        s.format = o.format == 1 ? Format::luma : Format::yc;
    }
    if (o.fps >= 0) {
        s.fps = o.fps;
    }
    // Frames so far count the world's frames, so this comes after the override. The division
    // rounds up: 10 frames at step 4 give 9 / 4 + 1 = 3, the world frames 0, 4 and 8.
    if (o.frame_step > 1) {
        // The world as drawn; every frame_step-th of its frames is given.
        s.frame_step = o.frame_step;
        s.frames = ((s.frames - 1) / o.frame_step) + 1;
    }
    // Checked last, once every override and the frame step are in.
    try {
        validate_scenario(s);
    } catch (const InputError &e) {
        throw InputError(given ? "scenario '" + label + "': " + e.what() : std::string(e.what()));
    }
    return s;
}

// The kinds of options.outputs, in their order.
std::vector<std::string> kinds_of(const char *outputs) {
    std::vector<std::string> out;
    const std::string text = outputs != nullptr ? outputs : "";
    // At the last kind find gives npos, which min turns into the text's length. "a,b" gives two
    // kinds, a trailing comma adds none, and "a,,b" gives an empty kind in the middle, which is
    // passed on like the others.
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(',', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The outputs that the options ask for, made in memory; throws InputError
// for a kind that the run cannot give.
std::vector<std::unique_ptr<FrameOutput>> products_of(const Scenario &s, const syr_options &o) {
    OutputSettings settings;
    settings.seed = run_seed(o);
    const std::vector<std::string> kinds = kinds_of(o.outputs);
    // All kinds are gathered into the settings first, since the frame_step check and make_products
    // need the full set.
    for (const std::string &kind : kinds) {
        ask_for(settings, kind);
    }
    if (s.frame_step > 1 && (settings.flow || settings.camera_motion)) {
        throw InputError(std::string(settings.flow ? "flow" : "camera_motion") +
                         " cannot be given with frame_step: it is the motion of one world frame");
    }
    auto products = make_products(s, settings);
    for (const std::string &kind : kinds) {
        // Asking for a kind does not prove that it was made, so each one is looked up by name
        // among the finished products. Otherwise a caller would learn of a missing output only
        // from a null later on.
        const bool made = std::any_of(products.begin(), products.end(),
                                      [&](const auto &output) { return output->file().first == kind; });
        if (!made) {
            throw InputError("outputs: '" + kind + "' is no output that this run gives from memory (those are " +
                             product_kinds_text(s) + ")");
        }
    }
    return products;
}

} // namespace

// Everything one run holds between calls. The producer and the pipeline are optional because they
// can be built only once the scenario is known. Members are destroyed in reverse order, so the
// pipeline and the producer go before the scenario and the random state.
struct syr_run {
    explicit syr_run(uint32_t seed) : random(seed) {}
    // Seeded as sy-render seeds random() before it draws a random scene.
    RandomState random;
    Scenario scenario;
    std::optional<FrameProducer> producer;
    // No workers: each frame goes through at once, on the caller's thread.
    std::optional<FramePipeline> pipeline;
    // The frame just rendered, with every output's product.
    OutputFrame frame;
    // The current frame's truth in the C layout, kept here so that syr_truth_rows can hand out a
    // pointer. Each successful syr_next refills it.
    std::vector<syr_truth> rows;
};

extern "C" {

// Builds a run in the order seed, scenario, producer, pipeline. On failure the result is null, and
// bad_input tells the cause: a scenario file's own error code, -1 for other bad input, or 0 when
// the input was not at fault.
syr_run *syr_open(const syr_options *options, char *error, size_t error_size, int32_t *bad_input) noexcept {
    if (bad_input != nullptr) {
        *bad_input = 0;
    }
    if (options == nullptr) {
        say(error, error_size, "no options");
        if (bad_input != nullptr) {
            *bad_input = -1;
        }
        return nullptr;
    }
    try {
        // Held by a unique_ptr until the end, so that a throw from any later step frees the
        // half-built run.
        auto run = std::make_unique<syr_run>(run_seed(*options));
        // The scene comes before the background's noise, as both may draw from the same state: the
        // other order would give a random scene different pictures for the same seed.
        run->scenario = make(*options, run->random);
        // The background's noise.
        run->random.with([&] { run->producer.emplace(run->scenario); });
        run->pipeline.emplace(products_of(run->scenario, *options), FramePipeline::Place::memory,
                              FramePipeline::Failures::stop_run, 0, 1);
        // From here the caller owns the run and ends it with syr_close.
        return run.release();
    } catch (const ScenarioFileError &e) {
        // Caught ahead of InputError so that the file's own code reaches the caller instead of -1.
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

// The frame count is the one after thinning: a plain scenario of 100 world frames at step 3 reads
// as 99 / 3 + 1 = 34. The format uses the options' code, 1 for luma.
void syr_describe(const syr_run *run, int32_t out[5]) noexcept {
    const Scenario &s = run->scenario;
    out[0] = s.width;
    out[1] = s.height;
    out[2] = s.frames;
    out[3] = s.fps;
    out[4] = s.format == Format::luma ? 1 : 0;
}

// Returns 1 with a new frame, 0 at the end and -1 on failure. At the end the last frame and its
// rows stay readable. A new frame replaces the old one, so pointers from the calls below hold only
// until the next call here.
int32_t syr_next(syr_run *run, char *error, size_t error_size) noexcept {
    if (run->producer->finished()) {
        return 0;
    }
    try {
        // Only the drawing takes the state (and the lock every run shares);
        // the ground truth and the outputs draw nothing.
        sy::image picture = run->random.with([&] { return run->producer->next(); });
        if (!picture) {
            say(error, error_size, "cannot make the frame: out of memory");
            return -1;
        }
        // With no workers the callback has run by the time submit returns, which is why the frame
        // can be read straight after it.
        run->pipeline->submit(std::move(picture), *run->producer, {},
                              [run](OutputFrame &frame) { run->frame = std::move(frame); });
        run->rows.clear();
        for (const Truth &t : run->frame.truth) {
            // Truth ids count from 1, so id 1 is objects[0].
            const Shape shape = run->scenario.objects[static_cast<size_t>(t.id - 1)].shape;
            run->rows.push_back(
                {t.id, t.left, t.top, t.width, t.height, t.pixels, t.visible_pixels, shape_class(shape)});
        }
        return 1;
    } catch (const std::bad_alloc &) {
        say(error, error_size, "out of memory");
    } catch (const std::exception &e) {
        say(error, error_size, e.what());
    }
    return -1;
}

// Hands the picture over to the caller, who must delete it. The frame's truth rows, texts and maps
// stay with the run.
ox_image *syr_take_frame(syr_run *run) noexcept {
    return run->frame.frame.release();
}

// Go by the count, not the pointer: with no rows the pointer may or may not be null.
const syr_truth *syr_truth_rows(const syr_run *run, int64_t *count) noexcept {
    *count = static_cast<int64_t>(run->rows.size());
    return run->rows.data();
}

// The pipeline's index for a kind is also its place among the frame's products. The size check
// covers the time before the first frame, when there are none. Null means no such product; a
// product without text gives an empty string.
const char *syr_text(const syr_run *run, const char *kind) noexcept {
    const int32_t k = kind != nullptr ? run->pipeline->find(kind) : -1;
    if (k < 0 || static_cast<size_t>(k) >= run->frame.made.size()) {
        return nullptr;
    }
    return run->frame.made[static_cast<size_t>(k)].text.c_str();
}

// Null unless id_maps was asked for, even if the frame holds labels.
const uint16_t *syr_id_map(const syr_run *run) noexcept {
    return run->pipeline->find("id_maps") >= 0 && !run->frame.labels.ids.empty() ? run->frame.labels.ids.data()
                                                                                 : nullptr;
}

const float *syr_flow(const syr_run *run) noexcept {
    const int32_t k = run->pipeline->find("flow");
    if (k < 0 || static_cast<size_t>(k) >= run->frame.made.size()) {
        return nullptr;
    }
    const std::vector<float> &uv = run->frame.made[static_cast<size_t>(k)].flow;
    // An empty vector's data() need not be null, so emptiness is tested to give callers one clear
    // sign.
    return uv.empty() ? nullptr : uv.data();
}

// Ends the rows, texts, id map and flow that the run handed out; a picture already taken lives on.
// Null is allowed.
void syr_close(syr_run *run) noexcept {
    delete run;
}

uint8_t *syr_png(const ox_image *image, size_t *size) noexcept {
    *size = 0;
    // The caller's image, lent for the encoding.
    sy::image lent(const_cast<ox_image *>(image));
    std::string png;
    bool made = false;
    try {
        // A null image skips the encoder. Running out of memory is swallowed here so that control
        // still reaches the release below.
        made = lent && image_png(lent, png);
    } catch (const std::bad_alloc &) {
    }
    // Needed on success and failure alike: otherwise the wrapper would delete an image that
    // belongs to the caller.
    lent.release();
    if (!made) {
        return nullptr;
    }
    // malloc, to match syr_free. The size is set only once the copy exists, so a null result
    // always comes with size 0.
    auto *out = static_cast<uint8_t *>(std::malloc(png.size()));
    if (out != nullptr) {
        std::copy(png.begin(), png.end(), reinterpret_cast<char *>(out));
        *size = png.size();
    }
    return out;
}

// For the bytes from syr_png. Runs and images have their own calls.
void syr_free(void *memory) noexcept {
    std::free(memory);
}

// Gives the seed that a run of this sequence uses. Unlike run_seed it does not treat a negative
// number as no sequence: -1 is cast to 4294967295.
uint32_t syr_sequence_seed(uint32_t seed, int32_t sequence) noexcept {
    return sequence_seed(seed, static_cast<uint32_t>(sequence));
}

} // extern "C"
