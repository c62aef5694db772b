// The frames of the element: sy-render's scenario, sequence and ground
// truth, drawn from the element's own random() stream in the order that
// sy-render draws them, so that a seed gives the same frames in both.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "generator/generator.h"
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

struct Frame {
    sy::image picture;
    std::vector<syr::Truth> truth;
};

// A frame as drawn, before its ground truth is counted: a copy of its
// objects, from which the truth is counted on any thread while the sequence
// moves on. The copy refers to the source's sequence, which lives until the
// next configure() or the next render() or draw() that goes back.
struct Drawing {
    sy::image picture;
    syr::FrameObjects objects;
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
    bool size_is_fixed() const { return from_file_; }

    // Sets the picture: its size and whether it is luma only (which draws
    // other numbers than Y/Cb/Cr, as sy-render's --format luma does). Throws
    // syr::InputError when the scenario does not allow it, and
    // std::runtime_error when the library cannot build the sequence.
    void configure(int32_t width, int32_t height, syr::Format format);

    // Frame n (0-based) and its ground truth. Going back renders again from
    // the start, and jumping ahead renders every frame on the way: the
    // random() stream is sequential, and frame n draws what the background
    // and the n frames before it leave of it. Throws std::runtime_error
    // when memory runs out.
    Frame render(int32_t n);
    // The same frame's picture and objects, with its truth left to count.
    Drawing draw(int32_t n);

private:
    // The scenario and the sequence for the configured picture, from frame
    // 0, on a fresh stream.
    void rebuild();
    // Brings the sequence to frame n, drawing the frames on the way, and
    // returns what at(sequence, picture) makes of frame n, before the
    // sequence steps on; under the stream.
    template <typename At> auto advance_to(int32_t n, At &&at);

    SourceSettings settings_;
    bool from_file_ = false;
    syr::Scenario preferred_;
    syr::Scenario scenario_;
    bool configured_ = false;
    // Shared with the other sources and the Python package's runs through
    // its lock, so that each draws sy-render's numbers for its own seed.
    syr::RandomState stream_;
    std::unique_ptr<syr::Sequence> sequence_;
    // Frame that the sequence shows next.
    int32_t next_ = 0;
};

} // namespace sygst
