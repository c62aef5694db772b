#include "render_run.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include "generator/generator.h"
#include "progress.h"
#include "signals.h"

namespace syr {
namespace {

const char *const gt_name = "gt/gt.txt";
const char *const det_name = "det/det.txt";
const char *const y4m_name = "sequence.y4m";

std::string reason() {
    return errno != 0 ? std::strerror(errno) : "unknown error";
}

// The stream's failure: standard output is no file of the directory.
OutputError y4m_error(bool to_stdout) {
    return to_stdout ? OutputError("", "cannot write standard output: " + reason()) : OutputError(y4m_name, reason());
}

void open_rows(RowFile &file, const std::string &work, const char *name) {
    const std::string path = work + "/" + name;
    const std::string dir = path.substr(0, path.rfind('/'));
    if (mkdir(dir.c_str(), 0777) != 0 || !file.open(path)) {
        throw OutputError(name, reason());
    }
}

// The detections of --detections, with the scenario's knobs, from their own
// stream seeded by the run's seed: turning them on changes no frame.
Detector make_detector(const Scenario &scenario, uint32_t seed) {
    return Detector(scenario.detections, seed, scenario.width, scenario.height);
}

// Memory that the frames in flight may take at most, about: beyond the
// first frame, no more are handed to the workers than fit in it.
constexpr size_t in_flight_budget = size_t{512} << 20;

// The frames that may wait or be worked on at once: two per worker keep
// every worker busy while the renderer draws the next one.
size_t frames_in_flight(const Scenario &scenario, int32_t jobs) {
    // The frame itself, its stream samples, and what its image and overlay
    // take while they are encoded: the converted copy, the interleaved
    // samples and the overlay's copy.
    const size_t frame = static_cast<size_t>(scenario.width) * static_cast<size_t>(scenario.height) * 3 * 5;
    const size_t fit = std::max<size_t>(in_flight_budget / frame, 1);
    return std::min(fit, 2 * static_cast<size_t>(jobs));
}

} // namespace

int32_t default_jobs() {
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// One frame on its way through the pipeline.
struct RenderRun::FrameJob {
    int32_t number = 0;
    sy::image frame;
    // What its ground truth is counted from: a copy of the sequence's
    // objects when a worker counts it, else the sequence's own.
    FrameObjects own;
    const FrameObjects *objects = nullptr;
    std::vector<uint8_t> y4m;
    std::string gt_rows;
    std::string det_rows;
};

RenderRun::RenderRun(const Scenario &scenario, const Options &options, const std::string &work)
    : scenario_(scenario), options_(options), work_(work),
      frames_(work, options.image_format, scenario.format == Format::luma, options.overlay),
      jobs_(options.jobs.value_or(default_jobs())) {
    open_rows(gt_, work_, gt_name);
    if (options_.detections) {
        open_rows(det_, work_, det_name);
        detector_.emplace(make_detector(scenario_, options_.seed));
    }
    if (options_.y4m) {
        errno = 0;
        const std::string path = options_.y4m_stdout ? "-" : work_ + "/" + y4m_name;
        if (!y4m_.open(path, scenario_.width, scenario_.height, scenario_.format == Format::luma, scenario_.fps,
                       options_.y4m_range)) {
            throw y4m_error(options_.y4m_stdout);
        }
    }
}

void RenderRun::write_image(const FrameJob &job) const {
    frames_.write_image(job.frame, job.number);
}

void RenderRun::write_truth(FrameJob &job) const {
    const int32_t number = job.number;
    const std::vector<Truth> truth = frame_truth(*job.objects);
    job.own = FrameObjects();
    if (options_.overlay) {
        const sy::scene scene = truth_scene(truth, scenario_.width, scenario_.height);
        if (!scene) {
            throw OutputError(frames_.overlay_name(number), "cannot build the frame's scene");
        }
        frames_.write_overlay(job.frame, scene, number);
    }
    for (const Truth &t : truth) {
        job.gt_rows += mot_line(number, t);
    }
    if (detector_) {
        job.det_rows = detector_->frame_lines(number, truth);
    }
}

void RenderRun::encode_stream(FrameJob &job) const {
    errno = 0;
    if (!y4m_.encode(job.frame, job.y4m)) {
        throw y4m_error(options_.y4m_stdout);
    }
}

void RenderRun::commit(FrameJob &job) {
    errno = 0;
    if (options_.y4m && !y4m_.write_encoded(job.y4m)) {
        throw y4m_error(options_.y4m_stdout);
    }
    // The rows last: a frame counts as done once all its files are.
    errno = 0;
    if (!gt_.add_frame(job.gt_rows)) {
        throw OutputError(gt_name, reason());
    }
    if (detector_) {
        if (!det_.add_frame(job.det_rows)) {
            throw OutputError(det_name, reason());
        }
    }
    done_ = job.number;
}

void RenderRun::render() {
    Sequence sequence(scenario_);
    Progress progress(scenario_.frames, !options_.quiet);
    struct Clear {
        Progress &p;
        ~Clear() { p.finish(); }
    } clear{progress};
    // The calling thread is one of the jobs.
    OrderedPipeline pipeline(jobs_ - 1, frames_in_flight(scenario_, jobs_));
    if (pipeline.threaded()) {
        // Frames and their encodings are blocks of a megabyte or more, made
        // on one thread and freed on another. glibc would map each afresh
        // and give it back to the kernel when freed, so every frame would
        // fault its pages in again on the render thread; kept in the heap,
        // they are reused. The frames in flight bound what it holds.
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(in_flight_budget / 16)); // 32 MiB, the most every glibc takes
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(in_flight_budget));
    }
    int32_t started = 0;
    std::exception_ptr failure;
    try {
        for (int32_t f = 0; f < scenario_.frames && stop_signal() == 0 && !pipeline.failed(); ++f) {
            auto job = std::make_shared<FrameJob>();
            job->number = f + 1;
            sequence.turn_at_borders();
            job->frame = sequence.render();
            if (!job->frame) {
                throw OutputError(frames_.image_name(job->number), "cannot make the frame: out of memory");
            }
            if (pipeline.threaded()) {
                job->own = sequence.snapshot();
                job->objects = &job->own;
            } else {
                job->objects = &sequence.objects();
            }
            started = job->number;
            std::vector<std::function<void()>> parts = {[this, job] { write_image(*job); },
                                                        [this, job] { write_truth(*job); }};
            if (options_.y4m) {
                parts.emplace_back([this, job] { encode_stream(*job); });
            }
            pipeline.submit(std::move(parts), [this, job, &progress] {
                commit(*job);
                progress.update(job->number);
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
            frames_.remove(number);
        }
        std::rethrow_exception(failure);
    }
}

void RenderRun::finish() {
    errno = 0;
    if (!gt_.close()) {
        throw OutputError(gt_name, reason());
    }
    errno = 0;
    if (!det_.close()) {
        throw OutputError(det_name, reason());
    }
    errno = 0;
    if (!y4m_.close()) {
        throw y4m_error(options_.y4m_stdout);
    }
}

SequenceInfo RenderRun::info(const std::string &name) const {
    SequenceInfo i;
    i.name = name;
    i.fps = scenario_.fps;
    i.frames = done_;
    i.width = scenario_.width;
    i.height = scenario_.height;
    i.image_ext = frames_.image_ext();
    return i;
}

std::vector<std::pair<std::string, std::string>> RenderRun::files() const {
    std::vector<std::pair<std::string, std::string>> out = {{"seqinfo", "seqinfo.ini"},
                                                            {"images", "img1/%06d" + frames_.image_ext()}};
    if (options_.overlay) {
        out.emplace_back("overlays", "overlay/%06d" + frames_.overlay_ext());
    }
    out.emplace_back("gt", gt_name);
    if (options_.detections) {
        out.emplace_back("detections", det_name);
    }
    if (options_.y4m && !options_.y4m_stdout) {
        out.emplace_back("y4m", y4m_name);
    }
    return out;
}

} // namespace syr
