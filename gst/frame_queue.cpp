#include "frame_queue.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "frame_metas.h"

namespace sygst {
namespace {

// Memory that the frames ahead may take, about; one frame is always made,
// however large. Beyond two frames per thread no worker waits for work.
constexpr size_t ahead_budget = size_t{256} << 20;
constexpr int32_t frames_per_thread = 2;
// The most threads that can help: one renders, and the rest only count and
// convert what it rendered, so more than two per core would only wait.
constexpr int32_t threads_per_core = 2;

int32_t cores() {
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

int32_t threads_for(int32_t jobs) {
    return std::clamp(jobs > 0 ? jobs : default_jobs(), 1, threads_per_core * cores());
}

std::vector<std::string> kinds_of(const std::string &text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find(',', at), text.size());
        out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// The outputs whose products the element carries, made in memory: the rows
// always, each object's visible mask where masks are asked for, and the
// outputs named by kind; throws syr::InputError for a kind not made.
std::vector<std::unique_ptr<syr::FrameOutput>> carried(const syr::Scenario &scenario, uint32_t seed, bool masks,
                                                       const std::vector<std::string> &kinds) {
    syr::OutputSettings s;
    s.seed = seed;
    s.masks = masks;
    for (const std::string &kind : kinds) {
        syr::ask_for(s, kind);
    }
    auto products = syr::make_products(scenario, s);
    for (const std::string &kind : kinds) {
        if (std::none_of(products.begin(), products.end(),
                         [&](const auto &output) { return output->file().first == kind; })) {
            throw syr::InputError("outputs: '" + kind + "' is no output that the element can carry (those are " +
                                  syr::product_kinds_text(scenario) + ")");
        }
    }
    return products;
}

} // namespace

int32_t default_jobs() {
    return cores();
}

// One frame on its way: rendered on the streaming thread, then counted and
// converted on workers, then handed over.
struct FrameQueue::Job {
    int32_t number = 0;
    GstBuffer *buffer = nullptr;
    GstVideoFrame video{};
    bool mapped = false;
    bool written = false;
    Fault fault = Fault::none;
    std::string message;
    bool done = false; // under the queue's done_mutex_

    Job() = default;
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;
    ~Job() {
        if (mapped) {
            gst_video_frame_unmap(&video);
        }
        if (buffer != nullptr) {
            gst_buffer_unref(buffer);
        }
    }
};

FrameQueue::FrameQueue(FrameSource &source, int32_t jobs, bool masks, const std::string &outputs)
    : source_(source), masks_(masks), outputs_(kinds_of(outputs)), threads_(threads_for(jobs)) {
    in_flight_ = static_cast<size_t>(frames_per_thread) * static_cast<size_t>(threads_);
    // Refused before any picture is agreed.
    carried(source_.preferred(), source_.seed(), masks_, outputs_);
    if (!outputs_.empty()) {
        register_outputs_meta();
    }
}

FrameQueue::~FrameQueue() {
    // Every job's commit runs before the pipeline lets its workers go; the
    // jobs (their buffers) go after.
    pipeline_.reset();
    ahead_.clear();
}

bool FrameQueue::holds(const GstVideoInfo &info, Layout layout) const {
    if (!configured_ || layout != layout_ || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_INFO_FORMAT(&info_) ||
        GST_VIDEO_INFO_WIDTH(&info) != GST_VIDEO_INFO_WIDTH(&info_) ||
        GST_VIDEO_INFO_HEIGHT(&info) != GST_VIDEO_INFO_HEIGHT(&info_) ||
        GST_VIDEO_INFO_SIZE(&info) != GST_VIDEO_INFO_SIZE(&info_)) {
        return false;
    }
    for (guint p = 0; p < GST_VIDEO_INFO_N_PLANES(&info); ++p) {
        if (GST_VIDEO_INFO_PLANE_STRIDE(&info, p) != GST_VIDEO_INFO_PLANE_STRIDE(&info_, p) ||
            GST_VIDEO_INFO_PLANE_OFFSET(&info, p) != GST_VIDEO_INFO_PLANE_OFFSET(&info_, p)) {
            return false;
        }
    }
    return true;
}

void FrameQueue::configure(const GstVideoInfo &info, Layout layout) {
    if (!holds(info, layout) || !pipeline_) {
        clear();
        pipeline_.reset();
        pipeline_ = std::make_unique<syr::FramePipeline>(
            carried(source_.scenario(), source_.seed(), masks_, outputs_), syr::FramePipeline::Place::memory,
            syr::FramePipeline::Failures::per_frame, threads_ - 1, in_flight_);
        carried_.clear();
        for (const std::string &kind : outputs_) {
            carried_.emplace_back(kind, pipeline_->find(kind));
        }
    }
    configured_ = true;
    info_ = info;
    layout_ = layout;
    if (!pipeline_->threaded()) {
        ahead_limit_ = 1;
        return;
    }
    // The buffer, the picture, and an RGB copy of it while it is converted.
    const size_t samples =
        static_cast<size_t>(GST_VIDEO_INFO_WIDTH(&info)) * static_cast<size_t>(GST_VIDEO_INFO_HEIGHT(&info)) * 3;
    const size_t frame = GST_VIDEO_INFO_SIZE(&info) + (2 * samples);
    ahead_limit_ = std::min(in_flight_, std::max<size_t>(ahead_budget / std::max<size_t>(frame, 1), 2) - 1);
}

bool FrameQueue::is_done(const Job &job) {
    const std::lock_guard<std::mutex> lock(done_mutex_);
    return job.done;
}

void FrameQueue::wait_done(const Job &job) {
    std::unique_lock<std::mutex> lock(done_mutex_);
    done_changed_.wait(lock, [&job] { return job.done; });
}

void FrameQueue::clear() {
    for (const std::shared_ptr<Job> &job : ahead_) {
        wait_done(*job);
    }
    ahead_.clear();
}

GstFlowReturn FrameQueue::start(int32_t n, bool wait, const Allocate &allocate) {
    GstBuffer *buffer = nullptr;
    const GstFlowReturn flow = allocate(wait, &buffer);
    if (flow != GST_FLOW_OK) {
        return flow;
    }
    auto job = std::make_shared<Job>();
    job->number = n;
    job->buffer = buffer;
    // A frame that cannot be made is handed over in its turn, as its fault.
    const auto fail = [&](Fault fault, std::string message) {
        job->fault = fault;
        job->message = std::move(message);
        job->done = true;
        ahead_.push_back(job);
        return GST_FLOW_OK;
    };
    sy::image picture;
    try {
        picture = source_.draw(n);
    } catch (const std::exception &e) {
        return fail(Fault::failed, e.what());
    }
    if (gst_video_frame_map(&job->video, &info_, buffer, GST_MAP_WRITE) == FALSE) {
        return fail(Fault::map,
                    "cannot write into a buffer of " + std::to_string(gst_buffer_get_size(buffer)) + " bytes");
    }
    job->mapped = true;
    const Layout layout = layout_;
    // The pixels into the buffer, beside the truth and the outputs; a
    // picture that cannot be converted is this frame's fault.
    std::vector<syr::FramePipeline::Part> parts;
    parts.emplace_back([job, layout](syr::OutputFrame &frame) {
        try {
            job->written = write_frame(frame.frame, layout, job->video);
        } catch (...) {
            job->written = false;
        }
    });
    const int32_t width = GST_VIDEO_INFO_WIDTH(&info_);
    const int32_t height = GST_VIDEO_INFO_HEIGHT(&info_);
    try {
        pipeline_->submit(std::move(picture), source_.producer(), std::move(parts),
                          [this, job, width, height](syr::OutputFrame &frame) { finish(*job, frame, width, height); });
    } catch (const std::exception &e) {
        // The objects could not be copied for the workers: nothing was
        // handed in.
        if (job->mapped) {
            gst_video_frame_unmap(&job->video);
            job->mapped = false;
        }
        return fail(Fault::failed, e.what());
    }
    ahead_.push_back(job);
    return GST_FLOW_OK;
}

void FrameQueue::finish(Job &job, syr::OutputFrame &frame, int32_t width, int32_t height) {
    gst_video_frame_unmap(&job.video);
    job.mapped = false;
    frame.frame = sy::image();
    if (frame.failure) {
        job.fault = Fault::failed;
        try {
            std::rethrow_exception(frame.failure);
        } catch (const std::exception &e) {
            job.message = e.what();
        } catch (...) {
            job.message = "cannot count the ground truth of frame " + std::to_string(job.number + 1);
        }
    } else if (!job.written) {
        job.fault = Fault::convert;
    }
    if (job.fault == Fault::none) {
        const bool occlusion = std::find(outputs_.begin(), outputs_.end(), "occlusion") != outputs_.end();
        attach_truth(job.buffer, frame.truth, masks_ ? &frame.masks : nullptr, width, height,
                     occlusion ? &frame.occlusion : nullptr);
        if (!carried_.empty()) {
            std::vector<std::pair<std::string, const std::string *>> texts;
            for (const auto &[kind, k] : carried_) {
                texts.emplace_back(kind, &frame.made[static_cast<size_t>(k)].text);
            }
            attach_outputs(job.buffer, texts);
        }
    }
    {
        const std::lock_guard<std::mutex> lock(done_mutex_);
        job.done = true;
    }
    done_changed_.notify_all();
}

FrameQueue::Result FrameQueue::take(int32_t n, const Allocate &allocate) {
    // Frames that a seek has passed, and all of them where it went back
    // (or past the last).
    while (!ahead_.empty() && ahead_.front()->number < n) {
        wait_done(*ahead_.front());
        ahead_.pop_front();
    }
    if (!ahead_.empty() && ahead_.front()->number != n) {
        clear();
    }
    Result result;
    if (ahead_.empty()) {
        result.flow = start(n, true, allocate);
        if (result.flow != GST_FLOW_OK) {
            return result;
        }
    }
    // While frame n is counted and converted, the next ones are rendered:
    // at least one, so that a worker has a frame to work on while this one
    // goes downstream, and more while frame n is not done. A frame that
    // failed ends the stream: nothing after it is rendered.
    const int32_t frames = source_.frames();
    while (ahead_.size() < ahead_limit_ && ahead_.back()->fault == Fault::none && ahead_.back()->number + 1 < frames &&
           (ahead_.size() < 2 || !is_done(*ahead_.front()))) {
        if (start(ahead_.back()->number + 1, false, allocate) != GST_FLOW_OK) {
            break; // no buffer free now: downstream holds them
        }
    }
    const std::shared_ptr<Job> job = std::move(ahead_.front());
    ahead_.pop_front();
    wait_done(*job);
    if (job->fault != Fault::none) {
        result.flow = GST_FLOW_ERROR;
        result.fault = job->fault;
        result.message =
            job->fault == Fault::convert ? "cannot convert frame " + std::to_string(job->number + 1) : job->message;
        return result;
    }
    result.buffer = std::exchange(job->buffer, nullptr);
    return result;
}

} // namespace sygst
