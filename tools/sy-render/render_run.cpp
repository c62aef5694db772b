/*
 * Drives one run: the calling thread makes the pictures in order and submits them to a pipeline,
 * whose callback for a frame feeds the truth counter and the progress bar. Outputs and thread
 * counts are settled in the constructor, so render() only produces, submits and drains. finish()
 * then closes the streams, while info() and files() describe the result.
 */
#include "render_run.h"

#include <algorithm>
#include <exception>
#include <thread>

#include "generator/formats/mot_files.h"
#include "generator/formats/output_error.h"
#include "generator/scene/scenario.h"
#include "progress.h"
#include "run_sizing.h"
#include "signals.h"

namespace syr {

// hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
int32_t default_jobs() {
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// The calling thread is one of the jobs. The heap is set up before any
// worker starts.
RunSizing sized(const Scenario &scenario, const Options &options) {
    // The core count serves twice, as the fallback for --jobs and as the base of its cap: on 8
    // cores, --jobs 100 is cut to 16 threads, which makes 15 workers.
    const RunSizing sizing =
        run_sizing(scenario.width, scenario.height, options.jobs.value_or(default_jobs()), default_jobs());
    tune_heap();
    return sizing;
}

FramePipeline make_pipeline(const Scenario &scenario, const Options &options, const std::string &work,
                            const SequenceId &id) {
    auto outputs = make_outputs(scenario, options.outputs, work, id);
    const RunSizing sizing = sized(scenario, options);
    return {std::move(outputs), FramePipeline::Place::files, FramePipeline::Failures::stop_run, sizing.workers,
            sizing.in_flight};
}

} // namespace

// Scenario and options are kept by reference, so both must outlive the run.
RenderRun::RenderRun(const Scenario &scenario, const Options &options, const std::string &work, const SequenceId &id)
    : scenario_(scenario), options_(options), pipeline_(make_pipeline(scenario, options, work, id)) {}

void RenderRun::render() {
    FrameProducer producer(scenario_);
    Progress progress(scenario_.frames, !options_.quiet);
    struct Clear {
        Progress &p;
        ~Clear() { p.finish(); }
    } clear{progress};
    // Held back rather than thrown at once, so that the frames already submitted are drained
    // first. Their callbacks refer to the local progress bar, which must not go out of scope
    // before they have run.
    std::exception_ptr failure;
    try {
        while (!producer.finished() && stop_signal() == 0 && !pipeline_.failed()) {
            sy::image picture = producer.next();
            if (!picture) {
                throw OutputError(frame_file("img1", producer.number(),
                                             image_ext(options_.outputs, scenario_.format == Format::luma)),
                                  "cannot make the frame: out of memory");
            }
            pipeline_.submit(std::move(picture), producer, {}, [this, &progress](OutputFrame &frame) {
                counter_.add(frame.number, frame.truth);
                progress.update(frame.number);
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // A worker's failure belongs to an earlier frame than the renderer's.
        pipeline_.drain();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void RenderRun::finish() {
    pipeline_.finish();
}

SequenceInfo RenderRun::info(const std::string &name) const {
    SequenceInfo i;
    i.name = name;
    i.fps = shown_frame_rate(scenario_);
    // Counts the frames done, not those planned, so a stopped run is described by what it holds.
    i.frames = frames_done();
    i.width = scenario_.width;
    i.height = scenario_.height;
    i.image_ext = image_ext(options_.outputs, scenario_.format == Format::luma);
    return i;
}

std::vector<std::pair<std::string, std::string>> RenderRun::files() const {
    std::vector<std::pair<std::string, std::string>> out = {{"seqinfo", "seqinfo.ini"}};
    for (const auto &output : pipeline_.outputs()) {
        // An empty kind marks an output with no file to list.
        if (auto file = output->file(); !file.first.empty()) {
            out.push_back(std::move(file));
        }
    }
    return out;
}

} // namespace syr
