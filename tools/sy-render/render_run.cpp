#include "render_run.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "generator/generator.h"
#include "progress.h"
#include "run_sizing.h"
#include "signals.h"

namespace syr {

int32_t default_jobs() {
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// One frame on its way through the pipeline.
struct RenderRun::FrameJob {
    OutputFrame out;
    // What its ground truth is counted from: a copy of the sequence's
    // objects when a worker counts it, else the sequence's own.
    FrameObjects own;
    const FrameObjects *objects = nullptr;
};

RenderRun::RenderRun(const Scenario &scenario, const Options &options, const std::string &work, const SequenceId &id)
    : scenario_(scenario), options_(options), work_(work), outputs_(make_outputs(scenario, options.outputs, work, id)),
      jobs_(options.jobs.value_or(default_jobs())) {}

void RenderRun::prepare_truth(FrameJob &job) const {
    fill_truth(job.out, *job.objects, truth_needs(outputs_));
    job.own = FrameObjects();
    for (size_t k = 0; k < outputs_.size(); ++k) {
        if (outputs_[k]->needs_truth()) {
            outputs_[k]->prepare(job.out, job.out.made[k]);
        }
    }
}

void RenderRun::commit(FrameJob &job) {
    for (const int stage : {0, 1, 2}) {
        for (size_t k = 0; k < outputs_.size(); ++k) {
            if (outputs_[k]->commit_stage() == stage) {
                outputs_[k]->commit(job.out, job.out.made[k]);
            }
        }
    }
    counter_.add(job.out.number, job.out.truth);
    done_ = job.out.number;
}

void RenderRun::render() {
    const bool luma = scenario_.format == Format::luma;
    Sequence sequence(scenario_);
    Progress progress(scenario_.frames, !options_.quiet);
    struct Clear {
        Progress &p;
        ~Clear() { p.finish(); }
    } clear{progress};
    // The calling thread is one of the jobs.
    const RunSizing sizing = run_sizing(scenario_.width, scenario_.height, jobs_, default_jobs());
    tune_heap();
    OrderedPipeline pipeline(sizing.workers, sizing.in_flight);
    int32_t started = 0;
    std::exception_ptr failure;
    try {
        for (int32_t f = 0; f < scenario_.frames && stop_signal() == 0 && !pipeline.failed(); ++f) {
            auto job = std::make_shared<FrameJob>();
            job->out.number = f + 1;
            job->out.made.resize(outputs_.size());
            sequence.turn_at_borders();
            job->out.frame = sequence.render();
            if (!job->out.frame) {
                throw OutputError(frame_file("img1", job->out.number, image_ext(options_.outputs, luma)),
                                  "cannot make the frame: out of memory");
            }
            if (pipeline.threaded()) {
                job->own = sequence.snapshot();
                job->objects = &job->own;
            } else {
                job->objects = &sequence.objects();
            }
            started = job->out.number;
            // One part for each output that needs no ground truth, and one
            // for the truth and the outputs that need it, where the first of
            // those is in the table.
            std::vector<std::function<void()>> parts;
            bool truth_part = false;
            for (size_t k = 0; k < outputs_.size(); ++k) {
                if (!outputs_[k]->needs_truth()) {
                    parts.emplace_back([this, job, k] { outputs_[k]->prepare(job->out, job->out.made[k]); });
                } else if (!truth_part) {
                    parts.emplace_back([this, job] { prepare_truth(*job); });
                    truth_part = true;
                }
            }
            pipeline.submit(std::move(parts), [this, job, &progress] {
                commit(*job);
                progress.update(job->out.number);
            });
            sequence.step();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        // A worker's failure belongs to an earlier frame than the renderer's.
        pipeline.drain();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Frames begun but not done leave nothing behind.
        for (int32_t number = done_ + 1; number <= started; ++number) {
            for (const auto &output : outputs_) {
                output->remove(number);
            }
        }
        std::rethrow_exception(failure);
    }
}

void RenderRun::finish() {
    // Every output finishes, also after one has failed, so that the others
    // (the contact sheet among them) keep what they hold; the first failure
    // is the one reported.
    std::exception_ptr first;
    for (const auto &output : outputs_) {
        try {
            output->finish();
        } catch (...) {
            if (!first) {
                first = std::current_exception();
            }
        }
    }
    if (first) {
        std::rethrow_exception(first);
    }
}

SequenceInfo RenderRun::info(const std::string &name) const {
    SequenceInfo i;
    i.name = name;
    i.fps = scenario_.fps;
    i.frames = done_;
    i.width = scenario_.width;
    i.height = scenario_.height;
    i.image_ext = image_ext(options_.outputs, scenario_.format == Format::luma);
    return i;
}

std::vector<std::pair<std::string, std::string>> RenderRun::files() const {
    std::vector<std::pair<std::string, std::string>> out = {{"seqinfo", "seqinfo.ini"}};
    for (const auto &output : outputs_) {
        if (auto file = output->file(); !file.first.empty()) {
            out.push_back(std::move(file));
        }
    }
    return out;
}

} // namespace syr
