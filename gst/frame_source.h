// The frames of the element: sy-render's scenario and frame producer, drawn
// from the element's own random() stream in the order that sy-render draws
// them, so that a seed gives the same frames in both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/frames/frame_producer.h"
#include "generator/frames/random_state.h"
#include "generator/scene/scenario.h"
#include "sypolygon.hpp"

namespace sygst {

// What the element is asked for, from its properties.
struct SourceSettings {
    // A JSON scenario in sy-render's format; empty for none.
    std::string scenario_path;
    // A random scenario of this many objects; 0 for the built-in scenario.
    int32_t objects = 0;
    uint32_t seed = 1;
    // The length of the sequence, as sy-render's --frames; 0 keeps the
    // scenario's own (100 for the built-in and random ones).
    int32_t frames = 0;
};

class FrameSource {
public:
    // Reads and checks the scenario; throws syr::InputError with one line
    // that names the file and the field at fault.
    explicit FrameSource(const SourceSettings &settings);

    // The sequence's length and what the scenario asks for before any
    // picture size is agreed: the size is the scenario file's own (and the
    // only one it allows), or 640x480 for the built-in and random ones,
    // which are laid out for any size.
    int32_t frames() const { return preferred_.frames; }
    int32_t preferred_width() const { return preferred_.width; }
    int32_t preferred_height() const { return preferred_.height; }
    int32_t preferred_fps() const { return preferred_.fps; }
    syr::Format preferred_format() const { return preferred_.format; }
    // The seed of the element's streams, as sy-render's --seed.
    uint32_t seed() const { return settings_.seed; }
    // The scenario as read (the built-in one at 640x480 where none is).
    const syr::Scenario &preferred() const { return preferred_; }
    bool size_is_fixed() const { return from_file_; }

    // Sets the picture: its size and whether it is luma only (which draws
    // other numbers than Y/Cb/Cr, as sy-render's --format luma does). Throws
    // syr::InputError when the scenario does not allow it, and
    // std::runtime_error when the library cannot build the sequence.
    void configure(int32_t width, int32_t height, syr::Format format);

    // The scenario of the configured picture (a random one as drawn).
    const syr::Scenario &scenario() const { return scenario_; }

    // Frame n's picture (0-based); the producer() then stands at frame n,
    // whose objects it holds until the next draw(). Going back renders
    // again from the start, and jumping ahead renders every frame on the
    // way: the random() stream is sequential, and frame n draws what the
    // background and the n frames before it leave of it. Throws
    // std::runtime_error when memory runs out.
    sy::image draw(int32_t n);
    // The producer of the configured picture; it lives until the next
    // configure() or the next draw() that goes back.
    const syr::FrameProducer &producer() const { return *producer_; }

private:
    // The scenario and the producer for the configured picture, from frame
    // 0, on a fresh stream.
    void rebuild();

    SourceSettings settings_;
    bool from_file_ = false;
    syr::Scenario preferred_;
    syr::Scenario scenario_;
    bool configured_ = false;
    // Shared with the other sources and the Python package's runs through
    // its lock, so that each draws sy-render's numbers for its own seed.
    syr::RandomState stream_;
    std::unique_ptr<syr::FrameProducer> producer_;
};

} // namespace sygst
