// Frames made ahead of the one that the element hands over next. The
// streaming thread renders each frame: it alone draws from the random()
// stream, in order. The core's frame pipeline then counts the frame's
// ground truth, makes the outputs' products that the element carries (as
// sy-render's outputs make them) and writes its pixels into its buffer on
// worker threads, while the streaming thread renders the next frame. The buffers are the
// same, byte for byte and meta for meta, for every number of workers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gst/video/video.h>

#include "frame_pixels.h"
#include "frame_source.h"
#include "generator/formats/frame_pipeline.h"

namespace sygst {

// jobs when none is asked for: one per core, as sy-render's --jobs.
int32_t default_jobs();

class FrameQueue {
public:
    // A buffer for a frame. With wait, blocks until one is free (failing,
    // as when the pad flushes); without, returns at once, and with a flow
    // other than GST_FLOW_OK where none is free now.
    using Allocate = std::function<GstFlowReturn(bool wait, GstBuffer **buffer)>;

    enum class Fault {
        none,
        map,     // the buffer cannot be written
        convert, // the picture cannot be converted to the layout
        failed,  // rendering or counting failed (message says why)
    };
    struct Result {
        GstFlowReturn flow = GST_FLOW_OK;
        GstBuffer *buffer = nullptr; // the caller's, when flow is GST_FLOW_OK
        Fault fault = Fault::none;   // with flow GST_FLOW_ERROR
        std::string message;
    };

    // jobs threads in all, the streaming thread one of them (0: one per
    // core); 1 starts no thread and makes each frame when it is asked for.
    // With masks, each object's meta also carries its visible mask, made
    // with the truth (on a worker where one runs). outputs names further
    // outputs by their kinds, comma-separated, whose text each buffer
    // carries in its outputs meta (frame_metas.h). The source must outlive
    // the queue. Throws syr::InputError for a kind that the element cannot
    // carry (one written only as files, unknown, or not made for the
    // source's scenario).
    FrameQueue(FrameSource &source, int32_t jobs, bool masks = false, const std::string &outputs = "");
    FrameQueue(const FrameQueue &) = delete;
    FrameQueue &operator=(const FrameQueue &) = delete;
    // Waits for the work on the frames ahead, stops the workers and lets
    // the frames go.
    ~FrameQueue();

    // The picture of every buffer from now on, of the source's configured
    // scenario. Drops the frames ahead unless it holds() them; clear() them
    // before the source is configured for another picture, whose sequence
    // replaces the one they refer to. Throws std::system_error when a
    // thread cannot be started.
    void configure(const GstVideoInfo &info, Layout layout);
    // True when buffers of the info and layout are those of the configured
    // picture, byte for byte (the frame rate may differ: the caller times
    // the buffers).
    bool holds(const GstVideoInfo &info, Layout layout) const;

    // Frame n (0-based, inside the sequence) in a buffer of the configured
    // picture with its ground truth as metas; timestamps are the caller's.
    // Frames ahead that a seek has passed are dropped, and one that lies
    // behind them is rendered anew, from the start of the sequence.
    Result take(int32_t n, const Allocate &allocate);

    // Drops every frame ahead, once the work on it is done.
    void clear();

private:
    struct Job;

    // Renders frame n into a new buffer and hands in its work; a flow other
    // than GST_FLOW_OK (and nothing queued) when no buffer is to be had.
    GstFlowReturn start(int32_t n, bool wait, const Allocate &allocate);
    // Makes the frame's buffer whole for the streaming thread, once every
    // part is done, in frame order: the frame unmapped (it holds a
    // reference that would keep the buffer from taking metas), the truth
    // and the outputs attached. Throws nothing.
    void finish(Job &job, syr::OutputFrame &frame, int32_t width, int32_t height);
    void wait_done(const Job &job);
    bool is_done(const Job &job);

    FrameSource &source_;
    const bool masks_;
    std::vector<std::string> outputs_; // kinds, in their order
    // Each of them with its index among the pipeline's outputs.
    std::vector<std::pair<std::string, int32_t>> carried_;
    const int32_t threads_;
    bool configured_ = false;
    GstVideoInfo info_{};
    Layout layout_ = Layout::yuv_full;
    // Frames ahead at most, the one asked for included.
    size_t ahead_limit_ = 1;
    size_t in_flight_ = 1;
    std::deque<std::shared_ptr<Job>> ahead_;
    // A job's done flag, set by its commit on a worker.
    std::mutex done_mutex_;
    std::condition_variable done_changed_;
    // Last: it is stopped first, so no worker runs while the rest goes.
    // Made for each picture, with the outputs of its scenario.
    std::unique_ptr<syr::FramePipeline> pipeline_;
};

} // namespace sygst
