// One run of sy-render: every frame of the scenario rendered in order, into
// the working directory. The calling thread renders (it alone draws from
// random()); converting, encoding and writing each frame's files and
// counting its ground truth run on --jobs - 1 worker threads, a few frames
// at a time, and the stream and the row files grow frame by frame in order.
// With --jobs 1 everything runs on the calling thread, each frame's files
// written before the next one starts. The files are the same either way. A
// stop signal ends the run at a frame boundary.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "generator/formats/frame_pipeline.h"
#include "generator/formats/mot_files.h"
#include "generator/truth/stats.h"
#include "options.h"

namespace syr {

// --jobs when it is not given: the number of cores, at least 1.
int32_t default_jobs();

class RenderRun {
public:
    // Creates the files of the sequence id; throws OutputError naming the
    // file.
    RenderRun(const Scenario &scenario, const Options &options, const std::string &work, const SequenceId &id);

    // Renders frame after frame until all are done or a stop signal
    // arrives; throws OutputError (the frames done so far stay whole, and
    // no file of a later frame is left).
    void render();
    // Writes out and closes every stream; throws OutputError. A second call
    // does nothing; after a failure it is called to keep what was done.
    void finish();

    int32_t frames_done() const { return pipeline_.done(); }
    // What the ground truth of the frames done holds (the summary's "stats").
    SequenceStats stats() const { return counter_.result(scenario_); }
    // What seqinfo.ini says of the frames done.
    SequenceInfo info(const std::string &name) const;
    // The files of the run, relative to the output directory; frames as
    // printf patterns (img1/%06d.png).
    std::vector<std::pair<std::string, std::string>> files() const;

private:
    const Scenario &scenario_;
    const Options &options_;
    FramePipeline pipeline_;
    // Fed with each frame's rows as they are committed, in frame order.
    StatsCounter counter_;
};

} // namespace syr
