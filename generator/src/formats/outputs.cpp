// The table of per-frame outputs, and the outputs themselves.
#include "generator/formats/outputs.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
#include <utility>

#include "formats/benchmark_datasets.h"
#include "formats/overlay_pixels.h"
#include "formats/written_file.h"
#include "generator/formats/bdd100k.h"
#include "generator/formats/camera_file.h"
#include "generator/formats/camera_motion.h"
#include "generator/formats/coco.h"
#include "generator/formats/contact_sheet.h"
#include "generator/formats/flo_file.h"
#include "generator/formats/kitti.h"
#include "generator/formats/mot_files.h"
#include "generator/formats/output_error.h"
#include "generator/formats/output_files.h"
#include "generator/formats/png_writer.h"
#include "generator/formats/preview_output.h"
#include "generator/formats/vis.h"
#include "generator/formats/whole_files.h"
#include "generator/formats/y4m.h"
#include "generator/frames/sequence.h"
#include "generator/scene/camera.h"
#include "generator/scene/detector_profiles.h"
#include "generator/scene/scenario.h"
#include "generator/scene/splitmix64.h"
#include "generator/scene/text_out.h"
#include "generator/truth/detections.h"
#include "generator/truth/flow.h"
#include "generator/truth/ground_truth.h"
#include "generator/truth/masks.h"
#include "generator/truth/stats.h"
#include "platform/vision.h"

namespace syr {
namespace {

// Records made in memory (make_products()) have no work directory: they
// make each frame's products and no folder or file.
bool in_memory(const std::string &work) {
    return work.empty();
}

void make_folder(const std::string &work, const std::string &folder) {
    if (in_memory(work)) {
        return;
    }
    if (mkdir((work + "/" + folder).c_str(), 0777) != 0) {
        throw OutputError(folder, errno_reason());
    }
}

const char *const y4m_name = "sequence.y4m";
const char *const gt_name = "gt/gt.txt";
const char *const det_name = "det/det.txt";
const char *const det_provenance_name = "det/det_provenance.txt";
const char *const dropped_name = "det/dropped.txt";
const char *const timestamps_name = "gt/timestamps.txt";
const char *const occlusion_name = "gt/occlusion.txt";

// det/<name><ending> of the profile K of detector_profiles().
std::string profile_file(size_t k, const char *ending) {
    return "det/" + std::string(detector_profiles()[k].name) + ending;
}

// Whether the settings name profile K.
bool asks(const OutputSettings &o, size_t k) {
    return std::find(o.detectors.begin(), o.detectors.end(), detector_profiles()[k].name) != o.detectors.end();
}

// Whether they ask for the provenance of a detection file ("det" or a
// profile's name).
bool proves(const OutputSettings &o, std::string_view file) {
    return std::find(o.provenance.begin(), o.provenance.end(), file) != o.provenance.end();
}
const char *const mots_name = "gt/gt_mots.txt";
const char *const coco_name = "annotations/instances.json";
const char *const camera_name = "gt/camera.txt";
const char *const camera_motion_name = "gt/camera_motion.txt";
const char *const kitti_name = kitti_labels_name;
const char *const kitti_images = "image_02/0000";
const char *const kitti_seqmap_name = "evaluate_tracking.seqmap.training";
const char *const bdd100k_name = bdd100k_labels_name;
const char *const vis_name = vis_instances_name;

// Writes a whole file of the run at its end; throws OutputError naming it.
void write_run_file(const std::string &work, const char *name, const std::string &text) {
    const std::string path = work + "/" + name;
    errno = 0;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || !close_written(file, path, std::fwrite(text.data(), 1, text.size(), file) == text.size())) {
        throw OutputError(name, errno_reason());
    }
}

// img1/NNNNNN: the frames, as PNG or as the library's own PPM/PGM.
class Images : public FrameOutput {
public:
    Images(const Scenario &s, const OutputSettings &o, const std::string &work)
        : work_(work), png_(o.image_format == ImageFormat::png), level_(o.png_level),
          ext_(image_ext(o, s.format == Format::luma)) {
        make_folder(work_, "img1");
    }
    void write(const OutputFrame &f, const OutputFrame::Made & /*made*/) const override {
        const std::string name = frame_file("img1", f.number, ext_);
        const std::string path = work_ + "/" + name;
        errno = 0;
        const bool ok = png_ ? save_png(f.frame, path, level_) : f.frame.to_disk(path.c_str()) == 1;
        if (!ok) {
            throw OutputError(name, errno_reason());
        }
    }
    void remove(int32_t number) override { unlink((work_ + "/" + frame_file("img1", number, ext_)).c_str()); }
    std::pair<std::string, std::string> file() const override { return {"images", "img1/%06d" + ext_}; }

private:
    std::string work_;
    bool png_;
    PngLevel level_;
    std::string ext_;
};

// overlay/NNNNNN: the frame with each object's box and motion line in its
// identity colour, as the library draws scene overlays; a luma frame is
// drawn on a Y/Cb/Cr copy, so that the colours show.
class Overlays : public FrameOutput {
public:
    Overlays(const Scenario &s, const OutputSettings &o, const std::string &work)
        : work_(work), width_(s.width), height_(s.height), ppm_(o.image_format == ImageFormat::ppm),
          level_(o.png_level), ext_(ppm_ ? ".ppm" : ".png") {
        make_folder(work_, "overlay");
    }
    bool needs_truth() const override { return true; }
    void write(const OutputFrame &f, const OutputFrame::Made & /*made*/) const override {
        const std::string name = frame_file("overlay", f.number, ext_);
        const sy::scene scene = truth_scene(f.truth, width_, height_);
        if (!scene) {
            throw OutputError(name, "cannot build the frame's scene");
        }
        write(f.frame, scene, f.number, name);
    }
    void remove(int32_t number) override { unlink((work_ + "/" + frame_file("overlay", number, ext_)).c_str()); }
    std::pair<std::string, std::string> file() const override { return {"overlays", "overlay/%06d" + ext_}; }

private:
    void write(const sy::image &frame, const sy::scene &scene, int32_t number, const std::string &name) const {
        if (ppm_) {
            if (!draw_overlay(frame, scene, work_ + "/" + name)) {
                throw OutputError(name, errno_reason());
            }
            return;
        }
        // The library draws overlays only into a file: a PNG overlay passes
        // through a PPM of its own frame in the run's hidden working directory
        // (never the current directory), which goes as soon as it is read.
        std::vector<uint8_t> pixels;
        const int32_t width = frame.get_width();
        const int32_t height = frame.get_height();
        if (!overlay_rgb(frame, scene, work_ + "/.overlay-" + std::to_string(number) + ".ppm", pixels) ||
            !write_png(work_ + "/" + name, pixels.data(), static_cast<size_t>(width) * 3, width, height, 3, level_)) {
            throw OutputError(name, errno_reason());
        }
    }

    std::string work_;
    int32_t width_;
    int32_t height_;
    bool ppm_;
    PngLevel level_;
    std::string ext_;
};

// A row file (gt/gt.txt, det/det.txt) that grows a frame at a time.
class Rows : public FrameOutput {
public:
    Rows(const std::string &work, std::string name, std::string kind) : name_(std::move(name)), kind_(std::move(kind)) {
        if (in_memory(work)) {
            return;
        }
        const std::string path = work + "/" + name_;
        const std::string dir = path.substr(0, path.rfind('/'));
        // The run's directory is new: a folder that is there already was
        // made by an earlier file of the table (gt/ holds two).
        if ((mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) || !file_.open(path)) {
            throw OutputError(name_, errno_reason());
        }
    }
    bool needs_truth() const override { return true; }
    int commit_stage() const override { return 1; }
    void commit(const OutputFrame & /*frame*/, OutputFrame::Made &made) override {
        errno = 0;
        if (!file_.add_frame(made.text)) {
            throw OutputError(name_, errno_reason());
        }
    }
    void remove(int32_t number) override {
        if (!file_.cut(number - 1)) {
            // Only a failed run cuts, and its first failure is the one
            // reported.
        }
    }
    void finish() override {
        errno = 0;
        if (!file_.close()) {
            throw OutputError(name_, errno_reason());
        }
    }
    std::pair<std::string, std::string> file() const override { return {kind_, name_}; }

private:
    std::string name_;
    std::string kind_;
    RowFile file_;
};

// gt/gt.txt: the ground truth, MOTChallenge rows; those of objects less
// visible than --gt-min-visibility are not considered.
class GroundTruthRows : public Rows {
public:
    GroundTruthRows(const Scenario & /*s*/, const OutputSettings &o, const std::string &work)
        : Rows(work, gt_name, "gt"), min_visibility_(o.gt_min_visibility) {}
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        for (const Truth &t : f.truth) {
            made.text += mot_line(f.number, t, min_visibility_ <= 0.0 || t.visibility() >= min_visibility_);
        }
    }

private:
    double min_visibility_;
};

// gt/gt_mots.txt: each object's visible mask, MOTS rows.
class MaskRows : public Rows {
public:
    MaskRows(const Scenario &s, const OutputSettings & /*o*/, const std::string &work)
        : Rows(work, mots_name, "masks"), width_(s.width), height_(s.height) {}
    unsigned truth_needs() const override { return need_masks; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = mots_lines(f.number, f.masks, width_, height_);
    }

private:
    int32_t width_;
    int32_t height_;
};

// ids/NNNNNN.png: the label plane as a 16-bit grey PNG.
class IdMaps : public FrameOutput {
public:
    IdMaps(const Scenario & /*s*/, const OutputSettings & /*o*/, const std::string &work) : work_(work) {
        make_folder(work_, "ids");
    }
    bool needs_truth() const override { return true; }
    unsigned truth_needs() const override { return need_labels; }
    void write(const OutputFrame &f, const OutputFrame::Made & /*made*/) const override {
        const std::string name = frame_file("ids", f.number, ".png");
        errno = 0;
        if (!write_png16(work_ + "/" + name, f.labels.ids.data(), f.labels.width, f.labels.height)) {
            throw OutputError(name, errno_reason());
        }
    }
    void remove(int32_t number) override { unlink((work_ + "/" + frame_file("ids", number, ".png")).c_str()); }
    std::pair<std::string, std::string> file() const override { return {"id_maps", "ids/%06d.png"}; }

private:
    std::string work_;
};

// flow/NNNNNN.flo: the flow from each frame to the next, so for every frame
// but the last.
class Flow : public FrameOutput {
public:
    Flow(const Scenario &s, const OutputSettings & /*o*/, const std::string &work) : work_(work), frames_(s.frames) {
        make_folder(work_, "flow");
    }
    bool needs_truth() const override { return true; }
    unsigned truth_needs() const override { return need_steps; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        if (f.number < frames_) {
            frame_flow(f.labels, f.steps, f.camera_now, f.camera_next, made.flow);
        }
    }
    void write(const OutputFrame &f, const OutputFrame::Made &made) const override {
        if (f.number >= frames_) {
            return;
        }
        const std::string name = frame_file("flow", f.number, ".flo");
        errno = 0;
        if (!write_flo(work_ + "/" + name, f.labels.width, f.labels.height, made.flow)) {
            throw OutputError(name, errno_reason());
        }
    }
    void remove(int32_t number) override { unlink((work_ + "/" + frame_file("flow", number, ".flo")).c_str()); }
    std::pair<std::string, std::string> file() const override { return {"flow", "flow/%06d.flo"}; }

private:
    std::string work_;
    int32_t frames_;
};

// gt/occlusion.txt: for each object of a frame, the pixels of it that each
// later object covers, and those outside the image (occluder 0).
class OcclusionRows : public Rows {
public:
    OcclusionRows(const Scenario & /*s*/, const OutputSettings & /*o*/, const std::string &work)
        : Rows(work, occlusion_name, "occlusion") {}
    unsigned truth_needs() const override { return need_occlusion; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = occlusion_lines(f.number, f.occlusion);
    }
};

// det/det.txt: detections derived from the ground truth, from their own
// stream seeded by the run's seed.
// A detector as a run's frames meet it: in world frames, the lines
// numbered by the frames shown, silent in the frames that it does not see.
class TimedDetector {
public:
    TimedDetector(const DetectionOptions &options, uint32_t seed, const Scenario &s, const OutputSettings &o)
        : detector_(options, seed, s.width, s.height), settings_(o) {}
    std::vector<Detection> of(const OutputFrame &f) const {
        if (!detector_sees(settings_, f.number)) {
            return {};
        }
        return detector_.frame_detections(f.world_frame(), f.truth);
    }

private:
    Detector detector_;
    OutputSettings settings_;
};

class DetectionRows : public Rows {
public:
    DetectionRows(const Scenario &s, const OutputSettings &o, const std::string &work)
        : Rows(work, det_name, "detections"), detector_(s.detections, o.seed, s, o) {}
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = detection_lines(f.number, detector_.of(f));
    }

private:
    TimedDetector detector_;
};

// det/dropped.txt: the frames whose detections --drop lost, one a line.
class DroppedRows : public Rows {
public:
    DroppedRows(const Scenario & /*s*/, const OutputSettings &o, const std::string &work)
        : Rows(work, dropped_name, "dropped"), settings_(o) {}
    bool needs_truth() const override { return false; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = frame_dropped(settings_, f.number) ? std::to_string(f.number) + "\n" : "";
    }

private:
    OutputSettings settings_;
};

// gt/timestamps.txt: "frame,microseconds" for each frame.
class TimestampRows : public Rows {
public:
    TimestampRows(const Scenario &s, const OutputSettings & /*o*/, const std::string &work)
        : Rows(work, timestamps_name, "timestamps"), scenario_(s) {
        scenario_.objects.clear();
    }
    bool needs_truth() const override { return false; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = std::to_string(f.number) + "," + std::to_string(frame_microseconds(scenario_, f.number)) + "\n";
    }

private:
    Scenario scenario_; // its timing alone
};

// det/<profile>.txt: the detections of a named detector
// (detector_profiles.h), from streams of its own.
template <size_t K> class ProfileRows : public Rows {
public:
    ProfileRows(const Scenario &s, const OutputSettings &o, const std::string &work)
        : Rows(work, profile_file(K, ".txt"), "detector:" + std::string(profile().name)),
          detector_(profile().options, detector_profile_seed(profile(), o.seed), s, o) {}
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = detection_lines(f.number, detector_.of(f));
    }

private:
    static const DetectorProfile &profile() { return detector_profiles()[K]; }
    TimedDetector detector_;
};

// det/det_provenance.txt, det/<profile>_provenance.txt: where each line of
// the detection file comes from (provenance_lines in detections.h). The
// detections are made again, as a detector's frame depends on nothing but
// its seed, the frame and the truth. In memory a frame's lines count from
// 1; in the file they count the detection file's lines.
class ProvenanceRows : public Rows {
public:
    ProvenanceRows(const DetectionOptions &options, uint32_t seed, const Scenario &s, const OutputSettings &o,
                   const std::string &work, std::string name, std::string kind)
        : Rows(work, std::move(name), std::move(kind)), detector_(options, seed, s, o) {}
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = provenance_lines(detector_.of(f), 1);
    }
    void commit(const OutputFrame &f, OutputFrame::Made &made) override {
        std::string numbered;
        int64_t lines = 0;
        for (size_t at = 0; at < made.text.size(); at = made.text.find('\n', at) + 1, ++lines) {
            const size_t comma = made.text.find(',', at);
            numbered += std::to_string(lines_ + lines + 1);
            numbered.append(made.text, comma, made.text.find('\n', at) + 1 - comma);
        }
        made.text = std::move(numbered);
        Rows::commit(f, made);
        lines_ += lines;
        last_lines_ = lines;
        last_frame_ = f.number;
    }
    void remove(int32_t number) override {
        if (number == last_frame_) {
            lines_ -= last_lines_;
            last_lines_ = 0;
            last_frame_ = 0;
        }
        Rows::remove(number);
    }

private:
    TimedDetector detector_;
    int64_t lines_ = 0; // in the file
    int64_t last_lines_ = 0;
    int32_t last_frame_ = 0;
};

class DetectionProvenance : public ProvenanceRows {
public:
    DetectionProvenance(const Scenario &s, const OutputSettings &o, const std::string &work)
        : ProvenanceRows(s.detections, o.seed, s, o, work, det_provenance_name, "provenance") {}
};

template <size_t K> class ProfileProvenance : public ProvenanceRows {
public:
    ProfileProvenance(const Scenario &s, const OutputSettings &o, const std::string &work)
        : ProvenanceRows(detector_profiles()[K].options, detector_profile_seed(detector_profiles()[K], o.seed), s, o,
                         work, profile_file(K, "_provenance.txt"),
                         "provenance:" + std::string(detector_profiles()[K].name)) {}
};

// gt/camera.txt: the camera's offset and gain in every frame, written for
// a scenario that has a camera; what converts the image's ground truth into
// the scene's (add dx, dy to a box).
class CameraRows : public Rows {
public:
    CameraRows(const Scenario &s, const OutputSettings & /*o*/, const std::string &work)
        : Rows(work, camera_name, "camera") {
        camera_.frames = world_frame(s, s.frames);
        camera_.camera = s.camera;
    }
    bool needs_truth() const override { return false; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = camera_line(f.number, camera_at(camera_, f.world_frame() - 1));
    }

private:
    Scenario camera_; // the camera alone
};

// gt/camera_motion.txt: the background's motion from each frame to the
// next, a row for every frame but the last, written with the later frame of
// its pair, so that the file holds only pairs of frames that are done.
class CameraMotionRows : public Rows {
public:
    CameraMotionRows(const Scenario &s, const OutputSettings & /*o*/, const std::string &work)
        : Rows(work, camera_motion_name, "camera_motion") {
        camera_.frames = s.frames;
        camera_.camera = s.camera;
    }
    bool needs_truth() const override { return false; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        if (f.number > 1) {
            made.text = camera_motion_line(f.number - 1, background_motion(camera_offset(camera_, f.number - 2),
                                                                           camera_offset(camera_, f.number - 1)));
        }
    }

private:
    Scenario camera_; // the camera alone
};

// label_02/0000.txt: KITTI tracking rows, and beside them the seqmap of
// the frames the file holds, written as the run ends, so that KITTI's
// evaluators read the run's directory as it is.
class KittiRows : public Rows {
public:
    KittiRows(const Scenario &s, const OutputSettings &o, const std::string &work)
        : Rows(work, kitti_name, "kitti"), scenario_(s), work_(work), ext_(image_ext(o, s.format == Format::luma)),
          min_visibility_(o.gt_min_visibility) {
        make_folder(work_, "image_02");
        make_folder(work_, kitti_images);
    }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = kitti_lines(scenario_, f.number, f.truth, min_visibility_);
    }
    // The frame's rows, and its image under KITTI's 0-based name: a link to
    // its file in img1/.
    void commit(const OutputFrame &frame, OutputFrame::Made &made) override {
        Rows::commit(frame, made);
        frames_ = frame.number;
        if (in_memory(work_)) {
            return;
        }
        const std::string link = std::string(kitti_images) + "/" + kitti_image(frame.number, ext_);
        errno = 0;
        if (symlink(("../../" + frame_file("img1", frame.number, ext_)).c_str(), (work_ + "/" + link).c_str()) != 0) {
            throw OutputError(link, errno_reason());
        }
    }
    void remove(int32_t number) override {
        Rows::remove(number);
        frames_ = std::min(frames_, number - 1);
        if (!in_memory(work_)) {
            unlink((work_ + "/" + kitti_images + "/" + kitti_image(number, ext_)).c_str());
        }
    }
    void finish() override {
        if (finished_) {
            return;
        }
        finished_ = true;
        Rows::finish();
        if (in_memory(work_)) {
            return;
        }
        write_run_file(work_, kitti_seqmap_name, kitti_seqmap_line(0, frames_));
    }

private:
    const Scenario &scenario_;
    std::string work_;
    std::string ext_;
    double min_visibility_;
    int32_t frames_ = 0;
    bool finished_ = false;
};

// A file of the whole run, kept a frame at a time and written once the run
// ends, from each frame's part (made.text): the JSON files.
class WholeFile : public FrameOutput {
public:
    WholeFile(const std::string &work, const char *name, const char *kind) : work_(work), name_(name), kind_(kind) {
        if (in_memory(work)) {
            return;
        }
        const std::string dir = work + "/" + std::string(name).substr(0, std::string(name).rfind('/'));
        if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
            throw OutputError(name, errno_reason());
        }
    }
    bool needs_truth() const override { return true; }
    int commit_stage() const override { return 1; }
    void commit(const OutputFrame & /*frame*/, OutputFrame::Made &made) override {
        frames_.push_back(std::move(made.text));
    }
    void remove(int32_t number) override {
        if (frames_.size() >= static_cast<size_t>(number)) {
            frames_.resize(static_cast<size_t>(number - 1));
        }
    }
    void finish() override {
        if (finished_ || in_memory(work_)) {
            return;
        }
        finished_ = true;
        std::string text;
        try {
            text = document(frames_);
        } catch (const std::runtime_error &e) {
            throw OutputError(name_, e.what());
        }
        write_run_file(work_, name_, text);
    }
    std::pair<std::string, std::string> file() const override { return {kind_, name_}; }

private:
    virtual std::string document(const std::vector<std::string> &frames) const = 0;

    std::string work_;
    const char *name_;
    const char *kind_;
    std::vector<std::string> frames_;
    bool finished_ = false;
};

// annotations/instances.json: COCO instances of the sequence.
class CocoInstances : public WholeFile {
public:
    CocoInstances(const Scenario &s, const OutputSettings &o, const std::string &work)
        : WholeFile(work, coco_name, "coco"), scenario_(s), ext_(image_ext(o, s.format == Format::luma)) {}
    unsigned truth_needs() const override { return need_masks | need_amodal; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = coco_annotations(scenario_, f.number, f.truth, f.masks, f.amodal);
    }

private:
    std::string document(const std::vector<std::string> &frames) const override {
        return coco_document(scenario_, ext_, frames);
    }

    const Scenario &scenario_;
    std::string ext_;
};

// bdd100k/labels.json: the sequence's frames as Scalabel writes them.
class Bdd100kLabels : public WholeFile {
public:
    Bdd100kLabels(const Scenario &s, const OutputSettings &o, const std::string &work, const SequenceId &id)
        : WholeFile(work, bdd100k_name, "bdd100k"), scenario_(s), ext_(image_ext(o, s.format == Format::luma)),
          video_(id.name), min_visibility_(o.gt_min_visibility) {}
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text =
            bdd100k_frame(scenario_, video_, frame_file("img1", f.number, ext_), f.number, f.truth, min_visibility_);
    }

private:
    std::string document(const std::vector<std::string> &frames) const override { return bdd100k_document(frames); }

    const Scenario &scenario_;
    std::string ext_;
    std::string video_;
    double min_visibility_;
};

// annotations/vis.json: YouTube-VIS instances of the sequence as one video.
class VisInstances : public WholeFile {
public:
    VisInstances(const Scenario &s, const OutputSettings &o, const std::string &work, const SequenceId &id)
        : WholeFile(work, vis_name, "vis"), scenario_(s), ext_(image_ext(o, s.format == Format::luma)),
          video_(id.name) {}
    unsigned truth_needs() const override { return need_masks; }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        made.text = vis_frame_lines(f.truth, f.masks);
    }

private:
    std::string document(const std::vector<std::string> &frames) const override {
        return vis_document(scenario_, video_, ext_, frames);
    }

    const Scenario &scenario_;
    std::string ext_;
    std::string video_;
};

// sequence.y4m, or the stream on standard output.
class Stream : public FrameOutput {
public:
    Stream(const Scenario &s, const OutputSettings &o, const std::string &work) : to_stdout_(o.y4m_stdout) {
        errno = 0;
        const std::string path = to_stdout_ ? "-" : work + "/" + y4m_name;
        if (!y4m_.open(path, s.width, s.height, s.format == Format::luma, shown_frame_rate(s), o.y4m_range)) {
            throw error();
        }
    }
    void prepare(const OutputFrame &f, OutputFrame::Made &made) const override {
        errno = 0;
        if (!y4m_.encode(f.frame, made.samples)) {
            throw error();
        }
    }
    int commit_stage() const override { return 2; }
    void commit(const OutputFrame & /*frame*/, OutputFrame::Made &made) override {
        errno = 0;
        if (!y4m_.write_encoded(made.samples)) {
            throw error();
        }
    }
    void remove(int32_t number) override { y4m_.cut(number - 1); }
    void finish() override {
        errno = 0;
        if (!y4m_.close()) {
            throw error();
        }
    }
    std::pair<std::string, std::string> file() const override {
        return to_stdout_ ? std::pair<std::string, std::string>{}
                          : std::pair<std::string, std::string>{"y4m", y4m_name};
    }

private:
    // Standard output is no file of the directory.
    OutputError error() const {
        return to_stdout_ ? OutputError("", "cannot write standard output: " + errno_reason())
                          : OutputError(y4m_name, errno_reason());
    }

    bool to_stdout_;
    Y4mWriter y4m_;
};

// A record that names its files after the sequence takes its id.
template <class T>
std::unique_ptr<FrameOutput> make(const Scenario &s, const OutputSettings &o, const std::string &work,
                                  const SequenceId &id) {
    if constexpr (std::is_constructible_v<T, const Scenario &, const OutputSettings &, const std::string &,
                                          const SequenceId &>) {
        return std::make_unique<T>(s, o, work, id);
    } else {
        return std::make_unique<T>(s, o, work);
    }
}

std::unique_ptr<FrameOutput> make_preview_record(const Scenario &s, const OutputSettings &o, const std::string &work,
                                                 const SequenceId & /*id*/) {
    return make_preview(s, o, work);
}

// The sizes that the estimates start from. A file takes whole blocks of a
// file system; 4 KiB is the common one.
constexpr uint64_t block = 4096;
// A PNG of a frame, as a share of the PPM: the fast level (SUB rows, one
// Huffman code) keeps noisy frames at about 0.77 of the PPM and small
// below that (bench_png_deflate), plain ones well below, so this is the
// high side; stored adds a filter byte a row and 5 bytes a 64 KB block.
constexpr double png_share = 0.77;
constexpr double stored_png_share = 1.01;

double png_share_of(const OutputSettings &o) {
    return o.png_level == PngLevel::stored ? stored_png_share : png_share;
}
// A row of gt.txt ("frame,id,left,top,width,height,1,1,0.xxxxxx") and of
// det.txt (with a score and "-1,-1,-1"), a little above their usual length.
constexpr uint64_t gt_row = 48;
constexpr uint64_t det_row = 56;

uint64_t in_blocks(uint64_t bytes) {
    return (bytes + block - 1) / block * block;
}

// The library's binary PPM (P6) or PGM (P5): header and samples.
uint64_t netpbm_bytes(int32_t width, int32_t height, int channels) {
    const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    return header.size() + static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * channels;
}

// One frame file, as PPM/PGM (exact) or PNG (estimated), in blocks.
uint64_t frame_file_bytes(int32_t width, int32_t height, int channels, const OutputSettings &o) {
    const uint64_t ppm = netpbm_bytes(width, height, channels);
    return in_blocks(o.image_format == ImageFormat::ppm
                         ? ppm
                         : static_cast<uint64_t>(std::ceil(static_cast<double>(ppm) * png_share_of(o))));
}

uint64_t images_bytes(const Scenario &s, const OutputSettings &o) {
    const int channels = s.format == Format::luma ? 1 : 3;
    return static_cast<uint64_t>(s.frames) * frame_file_bytes(s.width, s.height, channels, o);
}

uint64_t overlays_bytes(const Scenario &s, const OutputSettings &o) {
    return static_cast<uint64_t>(s.frames) * frame_file_bytes(s.width, s.height, 3, o);
}

// A row for every object in every frame (objects that leave the frame
// have none, so this is the high side).
uint64_t gt_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return in_blocks(static_cast<uint64_t>(s.frames) * s.objects.size() * gt_row);
}

// "frame,dx,dy,g.gggggg": a row a frame, offsets of up to five characters.
constexpr uint64_t camera_row = 32;

uint64_t camera_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return in_blocks(static_cast<uint64_t>(s.frames) * camera_row);
}

// A row per object (and its duplicate) and false positive, per frame.
uint64_t detection_bytes(const Scenario &s, const DetectionOptions &d, uint64_t row) {
    const double rows =
        (static_cast<double>(s.objects.size()) * (1.0 + d.duplicates)) + std::max(0.0, d.false_positives);
    return in_blocks(static_cast<uint64_t>(std::ceil(static_cast<double>(s.frames) * rows)) * row);
}

uint64_t det_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return detection_bytes(s, s.detections, det_row);
}

// "123456,fp_lookalike,-1,0.123456": at most 40 characters.
constexpr uint64_t provenance_row = 40;

uint64_t provenance_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return detection_bytes(s, s.detections, provenance_row);
}

// The stream exactly: its header line, then "FRAME\n" and the samples of
// every frame (4:4:4, or for luma 4:2:0 with its chroma planes rounded up).
uint64_t y4m_bytes_exact(const Scenario &s, const OutputSettings &o) {
    const bool luma = s.format == Format::luma;
    const std::string header = "YUV4MPEG2 W" + std::to_string(s.width) + " H" + std::to_string(s.height) + " F" +
                               std::to_string(shown_frame_rate(s)) + ":1 Ip A1:1 " + (luma ? "C420jpeg" : "C444") +
                               " XCOLORRANGE=" + (o.y4m_range == Y4mRange::limited ? "LIMITED" : "FULL") + "\n";
    const uint64_t w = static_cast<uint64_t>(s.width);
    const uint64_t h = static_cast<uint64_t>(s.height);
    const uint64_t frame = luma ? w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2) : 3 * w * h;
    return header.size() + static_cast<uint64_t>(s.frames) * (6 + frame);
}

uint64_t y4m_bytes(const Scenario &s, const OutputSettings &o) {
    return o.y4m_stdout ? 0 : in_blocks(y4m_bytes_exact(s, o));
}

// A mask row: the line's head and its RLE, which takes a few characters per
// run, and an object's outline crosses about two runs per column it spans.
uint64_t mask_row(const Scenario &s) {
    return 32 + (static_cast<uint64_t>(std::min(s.width, 256)) * 2 * 3);
}

uint64_t masks_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return in_blocks(static_cast<uint64_t>(s.frames) * s.objects.size() * mask_row(s));
}

// A visible and an amodal RLE and some 300 characters of fields per
// annotation, and 100 per image.
uint64_t coco_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return in_blocks(static_cast<uint64_t>(s.frames) * ((s.objects.size() * (300 + (2 * mask_row(s)))) + 100));
}

// A 16-bit PNG of mostly flat areas: a tenth of its samples at most.
uint64_t id_maps_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return static_cast<uint64_t>(s.frames) *
           in_blocks(1024 + (static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) * 2 / 10));
}

// Exactly: the header and two floats a pixel, for every frame but the last.
uint64_t flow_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return static_cast<uint64_t>(std::max(s.frames - 1, 0)) *
           in_blocks(12 + (static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height) * 8));
}

// "t,1,0,dx,0,1,dy,1,0,dx,0,1,dy,0,0,1": offsets of up to five characters.
constexpr uint64_t camera_motion_row = 64;

uint64_t camera_motion_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return in_blocks(static_cast<uint64_t>(std::max(s.frames - 1, 0)) * camera_motion_row);
}

// "frame id Pedestrian 0.00 0 -10 left top right bottom" and the 3D
// unknowns: a row per object per frame, and the seqmap's block.
constexpr uint64_t kitti_row = 96;

uint64_t kitti_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return in_blocks(static_cast<uint64_t>(s.frames) * s.objects.size() * kitti_row) + block;
}

// A label of some 240 characters per object per frame.
uint64_t bdd100k_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    return in_blocks(static_cast<uint64_t>(s.frames) * ((s.objects.size() * 240) + 100));
}

// Per object and frame an uncompressed RLE, which takes some 4 characters
// per run and about two runs per column an object spans, and 40 of fields.
uint64_t vis_bytes(const Scenario &s, const OutputSettings & /*o*/) {
    const uint64_t rle = static_cast<uint64_t>(std::min(s.width, 256)) * 2 * 4;
    return in_blocks(static_cast<uint64_t>(s.frames) * ((s.objects.size() * (rle + 40)) + 30));
}

uint64_t preview_bytes(const Scenario &s, const OutputSettings &o) {
    const SheetLayout l = sheet_layout(s.width, s.height, std::min(s.frames, sheet_cells));
    return in_blocks(static_cast<uint64_t>(std::ceil(static_cast<double>(l.width) * l.height * 3 * png_share_of(o))));
}

// The files of each output and their whole-checks. Each check reads only
// what shows the damage that its files can take: a kill leaves no file of
// a sequence in place (a run renames its directory into place when done),
// so what they guard against is a copy cut short, a file damaged, lost or
// added by hand, and a run of something else under the sequence's name.
using Entries = std::vector<std::string>;

void frame_entries(const std::string &folder, int32_t frames, const std::string &ext, Entries &out) {
    out.push_back(folder + "/");
    for (int32_t n = 1; n <= frames; ++n) {
        out.push_back(frame_file(folder, n, ext));
    }
}

// The library's binary PPM (P6) or PGM (P5) of a frame, header and samples.
int64_t netpbm_size(const Scenario &s, int channels) {
    return static_cast<int64_t>(netpbm_bytes(s.width, s.height, channels));
}

// Every frame's file in folder, 1..frames: a PPM/PGM of exactly `exact`
// bytes, or a PNG that ends with its IEND chunk.
bool frames_whole(const SequenceOnDisk &q, const std::string &folder, const std::string &ext, int32_t frames,
                  int64_t exact) {
    for (int32_t n = 1; n <= frames; ++n) {
        const std::string path = q.dir + "/" + frame_file(folder, n, ext);
        if (exact > 0 ? file_size(path) != exact : !png_whole(path)) {
            return false;
        }
    }
    return true;
}

void images_files(const Scenario &s, const OutputSettings &o, Entries &out) {
    frame_entries("img1", s.frames, image_ext(o, s.format == Format::luma), out);
}

bool images_whole(const SequenceOnDisk &q) {
    const Scenario &s = *q.scenario;
    const bool luma = s.format == Format::luma;
    const bool ppm = q.settings.image_format == ImageFormat::ppm;
    return frames_whole(q, "img1", image_ext(q.settings, luma), s.frames, ppm ? netpbm_size(s, luma ? 1 : 3) : 0);
}

std::string overlay_ext(const OutputSettings &o) {
    return o.image_format == ImageFormat::ppm ? ".ppm" : ".png";
}

void overlays_files(const Scenario &s, const OutputSettings &o, Entries &out) {
    frame_entries("overlay", s.frames, overlay_ext(o), out);
}

bool overlays_whole(const SequenceOnDisk &q) {
    const bool ppm = q.settings.image_format == ImageFormat::ppm;
    return frames_whole(q, "overlay", overlay_ext(q.settings), q.scenario->frames,
                        ppm ? netpbm_size(*q.scenario, 3) : 0);
}

// A row file whose rows are of frames first..last, in order: each line's
// first field (ended by ',' in the MOTChallenge rows, ' ' in the MOTS and
// KITTI ones) a frame number no lower than the one before. Reads the file.
bool rows_of_frames(const std::string &path, int64_t first, int64_t last) {
    if (!rows_whole(path)) {
        return false;
    }
    bool exists = false;
    const std::string text = read_text(path, exists);
    int64_t before = first;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        int64_t frame = 0;
        size_t k = at;
        for (; k < end && text[k] >= '0' && text[k] <= '9' && frame <= last; ++k) {
            frame = frame * 10 + (text[k] - '0');
        }
        if (k == at || k == end || (text[k] != ',' && text[k] != ' ') || frame < before || frame > last) {
            return false;
        }
        before = frame;
        at = end + 1;
    }
    return true;
}

// A row file of exactly `count` rows, row k (1-based) beginning "k,".
bool numbered_rows(const std::string &path, int32_t count) {
    bool exists = false;
    const std::string text = rows_whole(path) ? read_text(path, exists) : "";
    int32_t row = 0;
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        const std::string head = std::to_string(++row) + ",";
        if (text.compare(at, head.size(), head) != 0) {
            return false;
        }
    }
    return exists && row == count;
}

void gt_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"gt/", gt_name});
}

// Whether every row's id (its second field) is one of the scene's objects,
// 1..objects: a scene with more objects than this one wrote the others.
bool ids_of_scene(const std::string &text, const Scenario &s) {
    const int64_t objects = static_cast<int64_t>(s.objects.size());
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        const size_t comma = text.find(',', at);
        int64_t id = 0;
        size_t k = comma + 1;
        for (; comma != std::string::npos && k < text.size() && text[k] >= '0' && text[k] <= '9' && id <= objects;
             ++k) {
            id = id * 10 + (text[k] - '0');
        }
        if (id < 1 || id > objects) {
            return false;
        }
    }
    return true;
}

// Rows of the scene's frames and objects that parse as the ground truth's;
// where the dataset recorded the sequence's stats, rows that count to
// exactly them (a file cut at a row boundary, or the rows of another scene,
// do not).
bool gt_whole(const SequenceOnDisk &q) {
    const std::string path = q.dir + "/" + gt_name;
    if (!rows_whole(path)) {
        return false;
    }
    bool exists = false;
    const std::string text = read_text(path, exists);
    if (!ids_of_scene(text, *q.scenario)) {
        return false;
    }
    try {
        const SequenceStats counted = count_gt_text(text, *q.scenario, path);
        return q.recorded_stats == nullptr || stats_json(counted) == *q.recorded_stats;
    } catch (const std::exception &) {
        return false;
    }
}

void camera_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"gt/", camera_name});
}

// A row a frame, each beginning with its frame number.
bool camera_whole(const SequenceOnDisk &q) {
    return numbered_rows(q.dir + "/" + camera_name, q.scenario->frames);
}

// A provenance file whole beside its detection file: a row for each of its
// rows, numbered from 1.
bool provenance_whole(const std::string &dir, const std::string &detections, const std::string &provenance) {
    bool exists = false;
    const std::string text = rows_whole(dir + "/" + detections) ? read_text(dir + "/" + detections, exists) : "";
    return exists &&
           numbered_rows(dir + "/" + provenance, static_cast<int32_t>(std::count(text.begin(), text.end(), '\n')));
}

void det_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"det/", det_name});
}

bool det_whole(const SequenceOnDisk &q) {
    return rows_of_frames(q.dir + "/" + det_name, 1, q.scenario->frames);
}

void y4m_files(const Scenario & /*s*/, const OutputSettings &o, Entries &out) {
    if (!o.y4m_stdout) {
        out.emplace_back(y4m_name);
    }
}

// The header line that a run of this scene writes, then exactly every
// frame.
bool y4m_whole(const SequenceOnDisk &q) {
    if (q.settings.y4m_stdout) {
        return true;
    }
    const std::string path = q.dir + "/" + y4m_name;
    bool exists = false;
    const std::string text = read_head(path, 256, exists);
    return exists && text.compare(0, 10, "YUV4MPEG2 ") == 0 && text.find('\n') != std::string::npos &&
           static_cast<uint64_t>(file_size(path)) == y4m_bytes_exact(*q.scenario, q.settings);
}

void preview_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.emplace_back(preview_name);
}

bool preview_whole(const SequenceOnDisk &q) {
    return png_whole(q.dir + "/" + preview_name);
}

void masks_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"gt/", mots_name});
}

bool masks_whole(const SequenceOnDisk &q) {
    return rows_of_frames(q.dir + "/" + mots_name, 1, q.scenario->frames);
}

void coco_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"annotations/", coco_name});
}

// JSON that parses (checked without building it), whose last image is
// that of the last frame, as coco_document() writes it.
bool coco_whole(const SequenceOnDisk &q) {
    bool exists = false;
    const std::string text = read_text(q.dir + "/" + coco_name, exists);
    const std::string last = "\"frame_id\":" + std::to_string(q.scenario->frames) + "}],\"annotations\":[";
    return text.compare(0, 12, "{\"images\":[{") == 0 && text.find(last) != std::string::npos &&
           nlohmann::json::accept(text);
}

void id_maps_files(const Scenario &s, const OutputSettings & /*o*/, Entries &out) {
    frame_entries("ids", s.frames, ".png", out);
}

bool id_maps_whole(const SequenceOnDisk &q) {
    return frames_whole(q, "ids", ".png", q.scenario->frames, 0);
}

int64_t flo_size(const Scenario &s) {
    return 12 + (int64_t{s.width} * s.height * 8);
}

void flow_files(const Scenario &s, const OutputSettings & /*o*/, Entries &out) {
    frame_entries("flow", s.frames - 1, ".flo", out);
}

bool flow_whole(const SequenceOnDisk &q) {
    return frames_whole(q, "flow", ".flo", q.scenario->frames - 1, flo_size(*q.scenario));
}

void camera_motion_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"gt/", camera_motion_name});
}

// A row for each pair of frames, numbered by the earlier one.
bool camera_motion_whole(const SequenceOnDisk &q) {
    return numbered_rows(q.dir + "/" + camera_motion_name, q.scenario->frames - 1);
}

void kitti_files(const Scenario &s, const OutputSettings &o, Entries &out) {
    out.insert(out.end(), {"label_02/", kitti_name, kitti_seqmap_name, "image_02/", std::string(kitti_images) + "/"});
    const std::string ext = image_ext(o, s.format == Format::luma);
    for (int32_t n = 1; n <= s.frames; ++n) {
        out.push_back(std::string(kitti_images) + "/" + kitti_image(n, ext));
    }
}

// Rows of frames 0..frames - 1, the seqmap of every frame, and each
// frame's link to its image.
bool kitti_whole(const SequenceOnDisk &q) {
    bool exists = false;
    if (!rows_of_frames(q.dir + "/" + kitti_name, 0, q.scenario->frames - 1) ||
        read_head(q.dir + "/" + kitti_seqmap_name, 4096, exists) != kitti_seqmap_line(0, q.scenario->frames)) {
        return false;
    }
    const std::string ext = image_ext(q.settings, q.scenario->format == Format::luma);
    const std::string images = q.dir + "/" + kitti_images + "/";
    for (int32_t n = 1; n <= q.scenario->frames; ++n) {
        char target[64] = {};
        const std::string link = images + kitti_image(n, ext);
        const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
        if (size <= 0 || std::string(target, static_cast<size_t>(size)) != "../../" + frame_file("img1", n, ext)) {
            return false;
        }
    }
    return true;
}

// The files of a whole dataset that outputs gather from its sequences.
struct Gathering {
    // Where the file goes in the tree.
    std::string (*path)(const DatasetTree &tree);
    bool needs_every_sequence;
    bool (*whole)(const std::string &path);
    void (*gather)(const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
                   const OutputSettings &settings);
    bool (*temporary)(const std::string &entry, const std::string &path);
    // Whether it holds each sequence's files of the output again (a merge,
    // not a summary), for the dataset's estimate of its bytes.
    bool copies_sequences = true;
};

bool temporary_of(const std::string &entry, const std::string &path) {
    return is_temporary_of(entry, path);
}

// DIR/annotations/<NAME>-train.json: the sequences' COCO files as one. It
// is one line of JSON, so a copy cut short lacks the final newline.
const Gathering dataset_coco = {
    [](const DatasetTree &t) { return t.dir + "/annotations/" + t.name + "-train.json"; },
    true,
    [](const std::string &path) {
        bool exists = false;
        const std::string head = read_head(path, 12, exists);
        const int64_t size = file_size(path);
        char last = 0;
        return head == "{\"images\":[{" && size > 12 && read_tail(path, &last, 1) && last == '\n';
    },
    [](const std::string &path, const DatasetTree &tree, const std::vector<GatheredSequence> &sequences,
       const OutputSettings & /*o*/) {
        std::vector<CocoPart> parts;
        for (const GatheredSequence &q : sequences) {
            const std::string file = q.dir + "/" + coco_name;
            bool exists = false;
            parts.push_back(CocoPart{q.id.name, file, read_text(file, exists)});
        }
        make_dir(parent_of(path));
        write_whole(path, merge_coco(parts, base_name(tree.train) + "/"));
    },
    temporary_of,
};

const Gathering dataset_preview = {
    [](const DatasetTree &t) { return t.dir + "/" + preview_name; },
    false,
    png_whole,
    [](const std::string &path, const DatasetTree & /*tree*/, const std::vector<GatheredSequence> &sequences,
       const OutputSettings & /*o*/) { write_dataset_sheet(path, sequences); },
    // Its own temporaries, and those that writers which named them after
    // their process left (.preview.<pid>.png).
    [](const std::string &entry, const std::string &path) {
        const std::string pid = ".preview.";
        const std::string png = ".png";
        return is_temporary_of(entry, path) ||
               (entry.size() > pid.size() + png.size() && entry.compare(0, pid.size(), pid) == 0 &&
                entry.compare(entry.size() - png.size(), png.size(), png) == 0 &&
                entry.find_first_not_of("0123456789", pid.size()) == entry.size() - png.size());
    },
    false,
};

// The trees of the formats of other benchmarks (benchmark_datasets.h),
// each written once every sequence is whole. The KITTI and BDD100K trees
// link to the sequences' files; the VIS file merges them.
const Gathering dataset_kitti = {kitti_tree_path, true, kitti_tree_whole, gather_kitti, temporary_of, false};
const Gathering dataset_bdd100k = {bdd100k_tree_path, true, bdd100k_tree_whole, gather_bdd100k, temporary_of, false};
const Gathering dataset_vis = {vis_tree_path, true, vis_tree_whole, gather_vis, temporary_of};

void bdd100k_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"bdd100k/", bdd100k_name});
}

// A JSON list of the sequence's frames under its name, the last one that
// of its last frame, with its final newline (JSON cut there still parses).
bool bdd100k_whole(const SequenceOnDisk &q) {
    bool exists = false;
    const std::string text = read_text(q.dir + "/" + bdd100k_name, exists);
    const std::string last = "\"frameIndex\":" + std::to_string(q.scenario->frames - 1) + ",";
    const std::string video =
        "\"videoName\":" + nlohmann::json(q.id.name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return text.compare(0, 3, "[\n{") == 0 && text.size() > 5 && text.compare(text.size() - 3, 3, "\n]\n") == 0 &&
           text.rfind(last) != std::string::npos && text.find(video) != std::string::npos &&
           nlohmann::json::accept(text);
}

void vis_files(const Scenario & /*s*/, const OutputSettings & /*o*/, Entries &out) {
    out.insert(out.end(), {"annotations/", vis_name});
}

// JSON that parses, of one video of the sequence's every frame, with its
// final newline.
bool vis_whole(const SequenceOnDisk &q) {
    bool exists = false;
    const std::string text = read_text(q.dir + "/" + vis_name, exists);
    const std::string length = ",\"length\":" + std::to_string(q.scenario->frames) + ",\"file_names\":[";
    return text.compare(0, 19, "{\"videos\":[{\"id\":1,") == 0 && text.size() > 22 &&
           text.compare(text.size() - 3, 3, "]}\n") == 0 && text.find(length) != std::string::npos &&
           nlohmann::json::accept(text);
}

// Whether a run with these settings writes an output: where a flag of the
// settings asks for it, that flag and the kind by which a front end turns it
// on (ask_for()); else a test of the run.
class Wanted {
public:
    constexpr Wanted(std::string_view kind, bool OutputSettings::*flag) : kind_(kind), flag_(flag) {}
    // Implicit, so that a record states its test in place.
    template <class Test> constexpr Wanted(Test test) : test_(test) {}
    bool operator()(const Scenario &s, const OutputSettings &o) const {
        return flag_ != nullptr ? o.*flag_ : test_(s, o);
    }
    // Its argument in dataset.json where its flag is on: the flag under
    // the kind's name.
    std::string argument(const OutputSettings &o) const {
        return flag_ != nullptr && o.*flag_ ? "\"" + std::string(kind_) + "\":true" : std::string();
    }
    // Turns the flag on where the kind names it.
    bool ask(OutputSettings &o, std::string_view kind) const {
        if (flag_ == nullptr || kind != kind_) {
            return false;
        }
        o.*flag_ = true;
        return true;
    }

private:
    std::string_view kind_;
    bool OutputSettings::*flag_ = nullptr;
    bool (*test_)(const Scenario &, const OutputSettings &) = nullptr;
};

struct OutputRecord {
    Wanted wanted;
    std::unique_ptr<FrameOutput> (*create)(const Scenario &s, const OutputSettings &o, const std::string &work,
                                           const SequenceId &id);
    // The bytes of its files in a run (estimated_bytes).
    uint64_t (*bytes)(const Scenario &s, const OutputSettings &o);
    // Its arguments in dataset.json, as members of a JSON object ("" for
    // none; null: Wanted::argument(), its flag only where it is on), and
    // where they go among the others (the first outputs' places are fixed,
    // so that every tree keeps its dataset.json).
    std::string (*arguments)(const OutputSettings &o);
    int argument_rank;
    // Whether a front end that reads the outputs from memory takes it
    // (make_products()): it then makes its products without a directory.
    bool memory = false;
    // Its entries in a complete run's directory (sequence_files), and
    // whether they are whole there (sequence_whole).
    void (*files)(const Scenario &s, const OutputSettings &o, Entries &out);
    bool (*whole)(const SequenceOnDisk &q);
    // The file of a whole dataset that it gathers, or null.
    const Gathering *gathered = nullptr;
};

std::string flag(const char *name, bool value) {
    return std::string("\"") + name + "\":" + (value ? "true" : "false");
}

template <size_t K> constexpr OutputRecord profile_record() {
    return {[](const Scenario &, const OutputSettings &o) { return asks(o, K); },
            make<ProfileRows<K>>,
            [](const Scenario &s, const OutputSettings & /*o*/) {
                return detection_bytes(s, detector_profiles()[K].options, det_row);
            },
            [](const OutputSettings &o) {
                if (K != 0 || o.detectors.empty()) {
                    return std::string();
                }
                return "\"detectors\":" + nlohmann::json(o.detectors).dump();
            },
            15,
            true,
            [](const Scenario &, const OutputSettings &, Entries &out) {
                out.insert(out.end(), {"det/", profile_file(K, ".txt")});
            },
            [](const SequenceOnDisk &q) {
                return rows_of_frames(q.dir + "/" + profile_file(K, ".txt"), 1, q.scenario->frames);
            }};
}

template <size_t K> constexpr OutputRecord provenance_record() {
    return {[](const Scenario &, const OutputSettings &o) { return proves(o, detector_profiles()[K].name); },
            make<ProfileProvenance<K>>,
            [](const Scenario &s, const OutputSettings & /*o*/) {
                return detection_bytes(s, detector_profiles()[K].options, provenance_row);
            },
            [](const OutputSettings &) { return std::string(); },
            17,
            true,
            [](const Scenario &, const OutputSettings &, Entries &out) {
                out.insert(out.end(), {"det/", profile_file(K, "_provenance.txt")});
            },
            [](const SequenceOnDisk &q) {
                return provenance_whole(q.dir, profile_file(K, ".txt"), profile_file(K, "_provenance.txt"));
            }};
}

// In the order of the summary's "files", which is also the order in which
// folders are made and row files finish.
const OutputRecord table[] = {
    {[](const Scenario &, const OutputSettings &) { return true; }, make<Images>, images_bytes,
     [](const OutputSettings &o) {
         std::string text =
             std::string("\"image_format\":\"") + (o.image_format == ImageFormat::png ? "png" : "ppm") + "\"";
         // Only where it is not the default, so that trees made before the
         // levels keep their dataset.json.
         if (o.image_format == ImageFormat::png && o.png_level != png_level_default) {
             text += std::string(",\"png_level\":\"") + png_level_name(o.png_level) + "\"";
         }
         return text;
     },
     0, false, images_files, images_whole},
    {{"overlays", &OutputSettings::overlay},
     make<Overlays>,
     overlays_bytes,
     [](const OutputSettings &o) { return flag("overlay", o.overlay); },
     1,
     false,
     overlays_files,
     overlays_whole},
    {[](const Scenario &, const OutputSettings &) { return true; }, make<GroundTruthRows>, gt_bytes,
     [](const OutputSettings &o) {
         return o.gt_min_visibility > 0.0 ? "\"gt_min_visibility\":" + nlohmann::json(o.gt_min_visibility).dump()
                                          : std::string();
     },
     4, true, gt_files, gt_whole},
    // Follows from the scenario alone: no argument of its own.
    {[](const Scenario &s, const OutputSettings &) { return s.camera.has_value(); }, make<CameraRows>, camera_bytes,
     [](const OutputSettings &) { return std::string(); }, 6, true, camera_files, camera_whole},
    {{"detections", &OutputSettings::detections},
     make<DetectionRows>,
     det_bytes,
     [](const OutputSettings &o) { return flag("detections", o.detections); },
     3,
     true,
     det_files,
     det_whole},
    {{"y4m", &OutputSettings::y4m},
     make<Stream>,
     y4m_bytes,
     [](const OutputSettings &o) {
         return flag("y4m", o.y4m) + ",\"y4m_range\":\"" + (o.y4m_range == Y4mRange::limited ? "limited" : "full") +
                "\"";
     },
     2,
     false,
     y4m_files,
     y4m_whole},
    {{"preview", &OutputSettings::preview},
     make_preview_record,
     preview_bytes,
     nullptr,
     5,
     false,
     preview_files,
     preview_whole,
     &dataset_preview},
    // The truth beyond boxes, and the rows not considered; each named in
    // dataset.json only where it is asked for.
    {{"masks", &OutputSettings::masks}, make<MaskRows>, masks_bytes, nullptr, 7, true, masks_files, masks_whole},
    {{"coco", &OutputSettings::coco},
     make<CocoInstances>,
     coco_bytes,
     nullptr,
     8,
     true,
     coco_files,
     coco_whole,
     &dataset_coco},
    {{"id_maps", &OutputSettings::id_maps},
     make<IdMaps>,
     id_maps_bytes,
     nullptr,
     9,
     true,
     id_maps_files,
     id_maps_whole},
    {{"flow", &OutputSettings::flow}, make<Flow>, flow_bytes, nullptr, 10, true, flow_files, flow_whole},
    // The formats that other benchmarks read.
    {{"camera_motion", &OutputSettings::camera_motion},
     make<CameraMotionRows>,
     camera_motion_bytes,
     nullptr,
     11,
     true,
     camera_motion_files,
     camera_motion_whole},
    {{"kitti", &OutputSettings::kitti},
     make<KittiRows>,
     kitti_bytes,
     nullptr,
     12,
     true,
     kitti_files,
     kitti_whole,
     &dataset_kitti},
    {{"bdd100k", &OutputSettings::bdd100k},
     make<Bdd100kLabels>,
     bdd100k_bytes,
     nullptr,
     13,
     true,
     bdd100k_files,
     bdd100k_whole,
     &dataset_bdd100k},
    {{"vis", &OutputSettings::vis},
     make<VisInstances>,
     vis_bytes,
     nullptr,
     14,
     false,
     vis_files,
     vis_whole,
     &dataset_vis},
    // The named detectors and the provenance of every detection file; the
    // first names them all in dataset.json.
    profile_record<0>(),
    profile_record<1>(),
    profile_record<2>(),
    profile_record<3>(),
    profile_record<4>(),
    {[](const Scenario &, const OutputSettings &o) { return proves(o, "det"); }, make<DetectionProvenance>,
     provenance_bytes,
     [](const OutputSettings &o) { return !o.provenance.empty() ? flag("provenance", true) : std::string(); }, 16, true,
     [](const Scenario &, const OutputSettings &, Entries &out) {
         out.insert(out.end(), {"det/", det_provenance_name});
     },
     [](const SequenceOnDisk &q) { return provenance_whole(q.dir, det_name, det_provenance_name); }},
    provenance_record<0>(),
    provenance_record<1>(),
    provenance_record<2>(),
    provenance_record<3>(),
    provenance_record<4>(),
    // The timing of the frames and of the detections.
    {[](const Scenario &, const OutputSettings &o) { return o.drop > 0.0; }, make<DroppedRows>,
     [](const Scenario &s, const OutputSettings &o) {
         return in_blocks((static_cast<uint64_t>(std::ceil(s.frames * o.drop * 1.5)) + 1) * 7);
     },
     [](const OutputSettings &o) { return o.drop > 0.0 ? "\"drop\":" + nlohmann::json(o.drop).dump() : std::string(); },
     18, false,
     [](const Scenario &, const OutputSettings &, Entries &out) {
         out.insert(out.end(), {"det/", dropped_name});
     },
     [](const SequenceOnDisk &q) { return rows_whole(q.dir + "/" + dropped_name); }},
    {{"timestamps", &OutputSettings::timestamps},
     make<TimestampRows>,
     [](const Scenario &s, const OutputSettings & /*o*/) { return in_blocks(static_cast<uint64_t>(s.frames) * 18); },
     [](const OutputSettings &o) {
         std::string out = o.timestamps ? flag("timestamps", true) : std::string();
         if (o.detect_every > 1) {
             out += (out.empty() ? "" : ",") + std::string("\"detect_every\":") + std::to_string(o.detect_every);
         }
         return out;
     },
     19,
     true,
     [](const Scenario &, const OutputSettings &, Entries &out) {
         out.insert(out.end(), {"gt/", timestamps_name});
     },
     [](const SequenceOnDisk &q) { return numbered_rows(q.dir + "/" + timestamps_name, q.scenario->frames); }},
    // "frame,id,occluder,pixels": some 20 characters, a row for each object
    // and each of the others and the border at most, high side for scenes
    // of a few dozen objects that cross now and then.
    {{"occlusion", &OutputSettings::occlusion},
     make<OcclusionRows>,
     [](const Scenario &s, const OutputSettings & /*o*/) {
         return in_blocks(static_cast<uint64_t>(s.frames) * s.objects.size() * 3 * 24);
     },
     nullptr,
     20,
     true,
     [](const Scenario &, const OutputSettings &, Entries &out) {
         out.insert(out.end(), {"gt/", occlusion_name});
     },
     [](const SequenceOnDisk &q) { return rows_of_frames(q.dir + "/" + occlusion_name, 1, q.scenario->frames); }},
};

} // namespace

bool frame_dropped(const OutputSettings &settings, int32_t number) {
    if (settings.drop <= 0.0) {
        return false;
    }
    SplitMix64 rng(((static_cast<uint64_t>(settings.seed) << 32) | static_cast<uint32_t>(number)) ^
                   0x082efa98ec4e6c89ULL);
    return rng.unit() < settings.drop;
}

bool detector_sees(const OutputSettings &settings, int32_t number) {
    return (settings.detect_every <= 1 || (number - 1) % settings.detect_every == 0) &&
           !frame_dropped(settings, number);
}

int32_t shown_frame_rate(const Scenario &scenario) {
    return std::max(1, ((2 * scenario.fps) + scenario.frame_step) / (2 * scenario.frame_step));
}

int64_t frame_microseconds(const Scenario &scenario, int32_t number) {
    const int64_t world = int64_t{number - 1} * scenario.frame_step;
    return ((world * 2000000) + scenario.fps) / (2 * int64_t{scenario.fps});
}

std::string image_ext(const OutputSettings &settings, bool luma) {
    if (settings.image_format == ImageFormat::png) {
        return ".png";
    }
    return luma ? ".pgm" : ".ppm";
}

std::string frame_file(const std::string &folder, int32_t number, const std::string &ext) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "/%06d", number);
    return folder + digits + ext;
}

std::vector<std::unique_ptr<FrameOutput>> make_outputs(const Scenario &scenario, const OutputSettings &settings,
                                                       const std::string &work, const SequenceId &id) {
    std::vector<std::unique_ptr<FrameOutput>> out;
    for (const OutputRecord &r : table) {
        if (r.wanted(scenario, settings)) {
            out.push_back(r.create(scenario, settings, work, id));
        }
    }
    return out;
}

std::vector<std::string> sequence_files(const Scenario &scenario, const OutputSettings &settings) {
    Entries out = {"seqinfo.ini"};
    for (const OutputRecord &r : table) {
        if (r.wanted(scenario, settings)) {
            r.files(scenario, settings, out);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool sequence_whole(const SequenceOnDisk &sequence) {
    const SequenceOnDisk &q = sequence;
    const Scenario &s = *q.scenario;
    bool exists = false;
    const std::string info = read_head(q.dir + "/seqinfo.ini", 4096, exists);
    const SequenceInfo expected{q.id.name,
                                "img1",
                                shown_frame_rate(s),
                                s.frames,
                                s.width,
                                s.height,
                                image_ext(q.settings, s.format == Format::luma)};
    if (!exists || info != seqinfo_text(expected) || directory_entries(q.dir) != sequence_files(s, q.settings)) {
        return false;
    }
    return std::all_of(std::begin(table), std::end(table),
                       [&](const OutputRecord &r) { return !r.wanted(s, q.settings) || r.whole(q); });
}

std::vector<GatheredFile> gathered_files(const OutputSettings &settings, const DatasetTree &tree) {
    std::vector<GatheredFile> out;
    // Which outputs a run writes follows from the settings here: none of the
    // gathering outputs depends on the scene.
    const Scenario any;
    for (const OutputRecord &r : table) {
        if (r.gathered != nullptr && r.wanted(any, settings)) {
            const Gathering &g = *r.gathered;
            out.push_back(GatheredFile{g.path(tree), g.needs_every_sequence, g.whole, g.gather, g.temporary});
        }
    }
    return out;
}

bool ask_for(OutputSettings &settings, std::string_view kind) {
    for (const OutputRecord &r : table) {
        if (r.wanted.ask(settings, kind)) {
            return true;
        }
    }
    // The named detectors ("detector:good") and the provenance of each
    // detection file ("provenance", "provenance:good").
    const auto named = [&](std::string_view prefix) -> const DetectorProfile * {
        return kind.substr(0, prefix.size()) == prefix ? detector_profile(kind.substr(prefix.size())) : nullptr;
    };
    const auto add = [](std::vector<std::string> &names, std::string_view name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            names.emplace_back(name);
        }
        return true;
    };
    if (const DetectorProfile *p = named("detector:")) {
        return add(settings.detectors, p->name);
    }
    if (const DetectorProfile *p = named("provenance:")) {
        return add(settings.provenance, p->name);
    }
    if (kind == "provenance") {
        return add(settings.provenance, "det");
    }
    return false;
}

std::vector<std::unique_ptr<FrameOutput>> make_products(const Scenario &scenario, const OutputSettings &settings) {
    std::vector<std::unique_ptr<FrameOutput>> out;
    for (const OutputRecord &r : table) {
        if (r.memory && r.wanted(scenario, settings)) {
            out.push_back(r.create(scenario, settings, std::string(), SequenceId{}));
        }
    }
    return out;
}

std::vector<std::string> product_kinds(const Scenario &scenario) {
    std::vector<std::string> out;
    for (const OutputRecord &r : table) {
        if (r.memory) {
            out.push_back(r.create(scenario, OutputSettings{}, std::string(), SequenceId{})->file().first);
        }
    }
    return out;
}

std::string product_kinds_text(const Scenario &scenario) {
    OutputSettings all;
    for (const std::string &kind : product_kinds(scenario)) {
        ask_for(all, kind);
    }
    std::string out;
    for (const auto &output : make_products(scenario, all)) {
        out += (out.empty() ? "" : ", ") + output->file().first;
    }
    return out;
}

unsigned truth_needs(const std::vector<std::unique_ptr<FrameOutput>> &outputs) {
    unsigned needs = 0;
    for (const auto &o : outputs) {
        needs |= o->truth_needs();
    }
    return needs;
}

void fill_truth(OutputFrame &frame, const FrameObjects &objects, unsigned needs) {
    const bool labels = (needs & (need_labels | need_masks | need_steps | need_occlusion)) != 0;
    TruthPixels pixels;
    pixels.labels = labels ? &frame.labels : nullptr;
    pixels.amodal = (needs & (need_amodal | need_occlusion)) != 0 ? &frame.amodal : nullptr;
    frame.truth = frame_truth(objects, pixels);
    if ((needs & need_occlusion) != 0) {
        frame.occlusion = frame_occlusion(frame.truth, frame.labels, frame.amodal);
    }
    if ((needs & need_masks) != 0) {
        frame.masks = visible_masks(frame.truth, frame.labels);
    }
    if ((needs & need_steps) != 0) {
        frame.steps = object_steps(objects);
        frame.camera_now = camera_offset(objects.scenario(), objects.frame());
        frame.camera_next = camera_offset(objects.scenario(), objects.frame() + 1);
    }
}

uint64_t estimated_bytes(const Scenario &scenario, const OutputSettings &settings) {
    uint64_t total = block; // seqinfo.ini
    for (const OutputRecord &r : table) {
        if (r.wanted(scenario, settings)) {
            total += r.bytes(scenario, settings);
        }
    }
    return total;
}

uint64_t estimated_gathered_bytes(const Scenario &scenario, const OutputSettings &settings) {
    uint64_t total = 0;
    for (const OutputRecord &r : table) {
        if (r.gathered != nullptr && r.gathered->copies_sequences && r.wanted(scenario, settings)) {
            total += r.bytes(scenario, settings);
        }
    }
    return total;
}

std::string output_arguments(const OutputSettings &settings) {
    std::string out;
    for (int rank = 0; rank < static_cast<int>(std::size(table)); ++rank) {
        for (const OutputRecord &r : table) {
            if (r.argument_rank != rank) {
                continue;
            }
            const std::string members = r.arguments != nullptr ? r.arguments(settings) : r.wanted.argument(settings);
            if (!members.empty()) {
                out += (out.empty() ? "" : ",") + members;
            }
        }
    }
    return out;
}

} // namespace syr
