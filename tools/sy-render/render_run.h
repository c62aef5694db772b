// One run of sy-render: every frame of the scenario rendered in order, and
// each frame's files written before the next one starts, into the working
// directory. A stop signal ends the run at a frame boundary.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detections.h"
#include "frame_files.h"
#include "mot_files.h"
#include "options.h"
#include "scenario.h"
#include "y4m.h"

namespace syr {

class RenderRun {
public:
    // Creates the files; throws OutputError naming the file.
    RenderRun(const Scenario &scenario, const Options &options, const std::string &work);

    // Renders frame after frame until all are done or a stop signal
    // arrives; throws OutputError (the frames done so far stay whole).
    void render();
    // Writes out and closes every stream; throws OutputError. A second call
    // does nothing; after a failure it is called to keep what was done.
    void finish();

    int32_t frames_done() const { return done_; }
    // What seqinfo.ini says of the frames done.
    SequenceInfo info(const std::string &name) const;
    // The files of the run, relative to the output directory; frames as
    // printf patterns (img1/%06d.png).
    std::vector<std::pair<std::string, std::string>> files() const;

private:
    const Scenario &scenario_;
    const Options &options_;
    std::string work_;
    FrameFiles frames_;
    RowFile gt_;
    RowFile det_;
    Y4mWriter y4m_;
    std::optional<Detector> detector_;
    int32_t done_ = 0;
};

} // namespace syr
