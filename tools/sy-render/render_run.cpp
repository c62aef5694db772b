#include "render_run.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "ground_truth.h"
#include "output_error.h"
#include "progress.h"
#include "sequence.h"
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

} // namespace

RenderRun::RenderRun(const Scenario &scenario, const Options &options, const std::string &work)
    : scenario_(scenario), options_(options), work_(work),
      frames_(work, options.image_format, scenario.format == Format::luma, options.overlay) {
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

void RenderRun::render() {
    Sequence sequence(scenario_);
    Progress progress(scenario_.frames, !options_.quiet);
    struct Clear {
        Progress &p;
        ~Clear() { p.finish(); }
    } clear{progress};
    for (int32_t f = 0; f < scenario_.frames && stop_signal() == 0; ++f) {
        const int32_t number = f + 1;
        sequence.turn_at_borders();
        const sy::image frame = sequence.render();
        if (!frame) {
            throw OutputError(frames_.image_name(number), "cannot make the frame: out of memory");
        }
        frames_.write_image(frame, number);
        const std::vector<Truth> truth = frame_truth(sequence);
        if (options_.overlay) {
            const sy::scene scene = truth_scene(truth, scenario_.width, scenario_.height);
            if (!scene) {
                throw OutputError(frames_.overlay_name(number), "cannot build the frame's scene");
            }
            frames_.write_overlay(frame, scene, number);
        }
        errno = 0;
        if (options_.y4m && !y4m_.write(frame)) {
            throw y4m_error(options_.y4m_stdout);
        }
        // The rows last: a frame counts as done once all its files are.
        std::string rows;
        for (const Truth &t : truth) {
            rows += mot_line(number, t);
        }
        errno = 0;
        if (!gt_.add_frame(rows)) {
            throw OutputError(gt_name, reason());
        }
        if (detector_) {
            if (!det_.add_frame(detector_->frame_lines(number, truth))) {
                throw OutputError(det_name, reason());
            }
        }
        done_ = number;
        sequence.step();
        progress.update(number);
    }
}

void RenderRun::finish() {
    frames_.finish();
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
