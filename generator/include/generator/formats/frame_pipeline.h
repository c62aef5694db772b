// The one way a frame goes from the producer to every output of a run: its
// ground truth is counted with what the outputs need of it, then each
// output makes its product of the frame (and, in a run with files, writes
// the frame's own files), on worker threads beside each other and beside
// other frames; then, in frame order, the outputs commit it (the row files,
// then the stream) and the front end takes it. sy-render writes files;
// Python's render() and sypolygonsrc read the same outputs' products from
// memory. Nothing here draws from random(): only the producer does, on the
// caller's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator/formats/outputs.h"
#include "generator/frames/frame_producer.h"
#include "generator/frames/ordered_pipeline.h"
#include "sypolygon.hpp"

namespace syr {

class FramePipeline {
public:
    // Where the outputs put what they make: files (make_outputs()), or the
    // frame's products alone (make_products()).
    enum class Place { files, memory };
    // What a failure of a frame's work does: fail the run (the frame and
    // every later one are never committed, and drain() rethrows it), or
    // hand the frame over in its turn with the failure (OutputFrame::failure),
    // as a stream that reports each frame's fault does.
    enum class Failures { stop_run, per_frame };
    // A front end's own work on a frame, beside the outputs' (sypolygonsrc
    // converts the picture into its buffer), and what it does with the
    // frame once every output has committed it, in frame order.
    using Part = std::function<void(OutputFrame &)>;
    using Done = std::function<void(OutputFrame &)>;

    // workers threads (0: every frame's work and commit at once, on the
    // caller's thread), at most in_flight frames handed in and not yet
    // done. Throws std::system_error when a thread cannot be started.
    FramePipeline(std::vector<std::unique_ptr<FrameOutput>> outputs, Place place, Failures failures, int32_t workers,
                  size_t in_flight);
    FramePipeline(const FramePipeline &) = delete;
    FramePipeline &operator=(const FramePipeline &) = delete;
    // Waits for the frames handed in (without rethrowing).
    ~FramePipeline();

    bool threaded() const { return pipeline_.threaded(); }
    const std::vector<std::unique_ptr<FrameOutput>> &outputs() const { return outputs_; }
    // The index in outputs() and in OutputFrame::made of the output whose
    // summary kind is kind ("gt", "detections", "masks", ...); -1 where the
    // run has none.
    int32_t find(std::string_view kind) const;

    // Hands in the frame that the producer gave last, with its picture:
    // its objects are read now, or copied for the workers, so the producer
    // may move on at once. Blocks while in_flight frames are not done.
    // Without workers, runs everything now and lets its exceptions out
    // (with Failures::stop_run).
    void submit(sy::image picture, const FrameProducer &producer, std::vector<Part> extra, Done done);
    // True once a frame has failed the run: what is handed in after it is
    // dropped.
    bool failed() const { return pipeline_.failed(); }
    // The number of the last frame done (every output committed it); read
    // it once drain() has returned.
    int32_t done() const { return done_; }
    // Waits until every frame handed in is done or dropped. After a failure
    // of the run, removes what the frames begun and not done left in the
    // files, so that every file holds the same whole frames, then rethrows
    // the failure of the earliest frame.
    void drain();
    // Writes out and closes every output's files; throws OutputError. A
    // second call does nothing.
    void finish();

private:
    struct Job;
    // The truth with what the outputs need of it, then each output that
    // reads it.
    void prepare_truth(Job &job) const;
    void prepare(size_t k, OutputFrame &frame) const;
    void commit(Job &job);

    std::vector<std::unique_ptr<FrameOutput>> outputs_;
    Place place_;
    Failures failures_;
    unsigned needs_;
    std::vector<std::string> kinds_; // by output
    int32_t started_ = 0;
    int32_t done_ = 0;
    // Last: its workers stop before the outputs go.
    OrderedPipeline pipeline_;
};

} // namespace syr
