#include "generator/formats/frame_pipeline.h"

#include <utility>

namespace syr {

// One frame on its way.
struct FramePipeline::Job {
    OutputFrame out;
    // What its ground truth is counted from: a copy of the producer's
    // objects when a worker counts it, else the producer's own.
    FrameObjects own;
    const FrameObjects *objects = nullptr;
    Done done;
    // By part, where each frame is handed over with its failure.
    std::vector<std::exception_ptr> errors;
};

FramePipeline::FramePipeline(std::vector<std::unique_ptr<FrameOutput>> outputs, Place place, Failures failures,
                             int32_t workers, size_t in_flight)
    : outputs_(std::move(outputs)), place_(place), failures_(failures), needs_(truth_needs(outputs_)),
      pipeline_(workers, in_flight) {
    for (const auto &output : outputs_) {
        kinds_.push_back(output->file().first);
    }
}

FramePipeline::~FramePipeline() = default;

int32_t FramePipeline::find(std::string_view kind) const {
    for (size_t k = 0; k < kinds_.size(); ++k) {
        if (kinds_[k] == kind) {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

void FramePipeline::prepare(size_t k, OutputFrame &frame) const {
    outputs_[k]->prepare(frame, frame.made[k]);
    if (place_ == Place::files) {
        outputs_[k]->write(frame, frame.made[k]);
    }
}

void FramePipeline::prepare_truth(Job &job) const {
    fill_truth(job.out, *job.objects, needs_);
    job.own = FrameObjects();
    for (size_t k = 0; k < outputs_.size(); ++k) {
        if (outputs_[k]->needs_truth()) {
            prepare(k, job.out);
        }
    }
}

void FramePipeline::commit(Job &job) {
    for (const std::exception_ptr &e : job.errors) {
        if (e && !job.out.failure) {
            job.out.failure = e;
        }
    }
    if (place_ == Place::files && !job.out.failure) {
        for (const int stage : {0, 1, 2}) {
            for (size_t k = 0; k < outputs_.size(); ++k) {
                if (outputs_[k]->commit_stage() == stage) {
                    outputs_[k]->commit(job.out, job.out.made[k]);
                }
            }
        }
    }
    if (job.done) {
        job.done(job.out);
    }
    done_ = job.out.number;
}

void FramePipeline::submit(sy::image picture, const FrameProducer &producer, std::vector<Part> extra, Done done) {
    auto job = std::make_shared<Job>();
    job->out.number = producer.number();
    job->out.world = producer.world();
    job->out.frame = std::move(picture);
    job->out.made.resize(outputs_.size());
    job->done = std::move(done);
    // One part for each output that needs no ground truth, and one for the
    // truth and the outputs that need it, where the first of those is in
    // the table; then the front end's own.
    std::vector<std::function<void()>> parts;
    bool truth_part = false;
    for (size_t k = 0; k < outputs_.size(); ++k) {
        if (!outputs_[k]->needs_truth()) {
            parts.emplace_back([this, job, k] { prepare(k, job->out); });
        } else if (!truth_part) {
            if (pipeline_.threaded()) {
                job->own = producer.snapshot();
                job->objects = &job->own;
            } else {
                job->objects = &producer.objects();
            }
            parts.emplace_back([this, job] { prepare_truth(*job); });
            truth_part = true;
        }
    }
    for (Part &part : extra) {
        parts.emplace_back([job, part = std::move(part)] { part(job->out); });
    }
    if (failures_ == Failures::per_frame) {
        // Each part keeps its failure for the frame, which is then handed
        // over all the same.
        job->errors.resize(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            parts[i] = [job, i, part = std::move(parts[i])] {
                try {
                    part();
                } catch (...) {
                    job->errors[i] = std::current_exception();
                }
            };
        }
    }
    started_ = job->out.number;
    pipeline_.submit(std::move(parts), [this, job] { commit(*job); });
}

void FramePipeline::drain() {
    std::exception_ptr failure;
    try {
        pipeline_.drain();
    } catch (...) {
        failure = std::current_exception();
    }
    // Frames begun but not done (after a failure, here or on the caller's
    // thread without workers) leave nothing behind.
    if (place_ == Place::files) {
        for (int32_t number = done_ + 1; number <= started_; ++number) {
            for (const auto &output : outputs_) {
                output->remove(number);
            }
        }
    }
    started_ = done_;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void FramePipeline::finish() {
    if (place_ != Place::files) {
        return;
    }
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

} // namespace syr
