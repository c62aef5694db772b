#include "frame_source.h"

#include "generator/scene/input_error.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include <stdexcept>

namespace sygst {
namespace {

// Frames, size and format as sy-render's --frames, --size and --format set
// them over a scenario; the random scenario is drawn here, from the stream.
syr::Scenario make_scenario(const SourceSettings &s, const syr::Scenario *file, int32_t width, int32_t height,
                            int32_t frames, syr::Format format) {
    syr::Scenario out;
    if (file != nullptr) {
        out = *file;
        out.width = width;
        out.height = height;
        out.frames = frames;
    } else if (s.objects > 0) {
        out = syr::random_scenario(width, height, frames, s.objects);
    } else {
        out = syr::builtin_scenario(width, height, frames);
    }
    out.format = format;
    return out;
}

// Checks the scenario, naming the file as sy-render does.
void validate(const syr::Scenario &scenario, const SourceSettings &s) {
    try {
        syr::validate_scenario(scenario);
    } catch (const syr::InputError &e) {
        if (s.scenario_path.empty()) {
            throw;
        }
        throw syr::InputError("scenario '" + s.scenario_path + "': " + e.what());
    }
}

} // namespace

FrameSource::FrameSource(const SourceSettings &settings) : settings_(settings), stream_(settings.seed) {
    if (!settings_.scenario_path.empty() && settings_.objects > 0) {
        throw syr::InputError("objects and scenario cannot be used together");
    }
    if (settings_.frames < 0 || settings_.frames > syr::max_frames) {
        throw syr::InputError("frames: must lie in 1.." + std::to_string(syr::max_frames));
    }
    from_file_ = !settings_.scenario_path.empty();
    if (from_file_) {
        preferred_ = syr::load_scenario(settings_.scenario_path);
        if (settings_.frames > 0) {
            preferred_.frames = settings_.frames;
        }
        validate(preferred_, settings_);
    } else {
        // The built-in and random scenarios are made for the agreed size,
        // later; until then the built-in one at 640x480 tells the length
        // and the rate, which the random one shares. Nothing is drawn here.
        const int32_t frames = settings_.frames > 0 ? settings_.frames : 100;
        preferred_ = syr::builtin_scenario(640, 480, frames);
        validate(preferred_, settings_);
    }
}

void FrameSource::configure(int32_t width, int32_t height, syr::Format format) {
    if (configured_ && width == scenario_.width && height == scenario_.height && format == scenario_.format) {
        // The same picture again (a reconfiguration that changed nothing):
        // the sequence goes on where it stands, without rendering again.
        return;
    }
    // Checked before anything changes: a refused picture keeps the last one.
    syr::RandomState check(settings_.seed);
    const syr::Scenario candidate = check.with([&] {
        return make_scenario(settings_, from_file_ ? &preferred_ : nullptr, width, height, preferred_.frames, format);
    });
    validate(candidate, settings_);
    scenario_ = candidate;
    configured_ = true;
    producer_.reset();
}

void FrameSource::rebuild() {
    producer_.reset();
    stream_.reseed(settings_.seed);
    // The same draws, in the same order, as sy-render after srandom(seed):
    // the random scenario's, then the background's.
    producer_ = stream_.with([&] {
        if (!from_file_ && settings_.objects > 0) {
            syr::Scenario drawn = make_scenario(settings_, nullptr, scenario_.width, scenario_.height, scenario_.frames,
                                                scenario_.format);
            return std::make_unique<syr::FrameProducer>(drawn);
        }
        return std::make_unique<syr::FrameProducer>(scenario_);
    });
}

sy::image FrameSource::draw(int32_t n) {
    if (!configured_) {
        throw std::logic_error("a frame asked for before the picture was set");
    }
    if (n < 0 || n >= scenario_.frames) {
        throw std::out_of_range("frame " + std::to_string(n) + " is outside the sequence");
    }
    // The producer gave frame number() - 1 (0-based) last.
    if (!producer_ || n < producer_->number()) {
        rebuild();
    }
    return stream_.with([&] {
        // Frames before n are drawn only for the numbers they take.
        while (producer_->number() < n) {
            if (!producer_->next()) {
                throw std::runtime_error("out of memory while rendering frame " + std::to_string(producer_->number()));
            }
        }
        sy::image picture = producer_->next();
        if (!picture) {
            throw std::runtime_error("out of memory while rendering frame " + std::to_string(n + 1));
        }
        return picture;
    });
}

} // namespace sygst
