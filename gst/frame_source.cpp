#include "frame_source.h"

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
    sequence_.reset();
}

void FrameSource::rebuild() {
    sequence_.reset();
    stream_.reseed(settings_.seed);
    // The same draws, in the same order, as sy-render after srandom(seed):
    // the random scenario's, then the background's.
    sequence_ = stream_.with([&] {
        if (!from_file_ && settings_.objects > 0) {
            syr::Scenario drawn = make_scenario(settings_, nullptr, scenario_.width, scenario_.height, scenario_.frames,
                                                scenario_.format);
            return std::make_unique<syr::Sequence>(drawn);
        }
        return std::make_unique<syr::Sequence>(scenario_);
    });
    next_ = 0;
}

template <typename At> auto FrameSource::advance_to(int32_t n, At &&at) {
    if (!configured_) {
        throw std::logic_error("a frame asked for before the picture was set");
    }
    if (n < 0 || n >= scenario_.frames) {
        throw std::out_of_range("frame " + std::to_string(n) + " is outside the sequence");
    }
    if (!sequence_ || n < next_) {
        rebuild();
    }
    return stream_.with([&] {
        syr::Sequence &sequence = *sequence_;
        // Frames before n are drawn only for the numbers they take.
        while (next_ < n) {
            sequence.turn_at_borders();
            if (!sequence.render()) {
                throw std::runtime_error("out of memory while rendering frame " + std::to_string(next_ + 1));
            }
            sequence.step();
            ++next_;
        }
        sequence.turn_at_borders();
        sy::image picture = sequence.render();
        if (!picture) {
            throw std::runtime_error("out of memory while rendering frame " + std::to_string(n + 1));
        }
        auto out = at(sequence, std::move(picture));
        sequence.step();
        ++next_;
        return out;
    });
}

Frame FrameSource::render(int32_t n) {
    return advance_to(n, [](const syr::Sequence &sequence, sy::image picture) {
        return Frame{std::move(picture), syr::frame_truth(sequence)};
    });
}

Drawing FrameSource::draw(int32_t n) {
    return advance_to(n, [](const syr::Sequence &sequence, sy::image picture) {
        return Drawing{std::move(picture), sequence.snapshot()};
    });
}

} // namespace sygst
