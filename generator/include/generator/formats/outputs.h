// The per-frame outputs of a run: the frames (img1/), their overlays
// (overlay/), the ground truth (gt/gt.txt), the camera (gt/camera.txt, for a
// scenario with one), the detections (det/det.txt, det/<profile>.txt and
// their provenance), the y4m stream, the
// contact sheet (preview.png), and the truth beyond boxes: instance masks
// (gt/gt_mots.txt), COCO instances (annotations/instances.json), id maps
// (ids/), optical flow (flow/), the background's motion
// (gt/camera_motion.txt), who hides whom (gt/occlusion.txt) and the labels
// of other benchmarks (KITTI's label_02/, BDD100K's bdd100k/, YouTube-VIS's
// annotations/vis.json). Each is one record of the table in
// outputs.cpp: its folder and file pattern, whether a run's settings ask for
// it, how a frame's part of it is made and written, how an interrupted
// frame's files are removed, its entry in the summary's "files", its
// arguments in a dataset's dataset.json, and its files on disk: their
// layout, their whole-check, their size and any file of a whole dataset
// gathered from them (output_files.h). A new output is a new record there.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/formats/png_writer.h"
#include "generator/formats/y4m_range.h"
#include "generator/truth/frame_truth.h"
#include "generator/truth/occlusion.h"
#include "sypolygon.hpp"

namespace syr {

class FrameObjects;
struct Scenario;

enum class ImageFormat { png, ppm };

// What the options ask of the per-frame outputs.
struct OutputSettings {
    ImageFormat image_format = ImageFormat::png;
    // How hard the PNG frames, overlays and preview are compressed.
    PngLevel png_level = png_level_default;
    bool overlay = true;
    bool y4m = true;
    bool y4m_stdout = false;
    Y4mRange y4m_range = Y4mRange::limited;
    bool detections = false;
    // preview.png, a contact sheet of the run.
    bool preview = false;
    // Seeds the detections' own stream: turning them on changes no frame.
    uint32_t seed = 1;
    // gt.txt rows of objects less visible than this get 0 as their
    // "consider" flag (column 7); 0 keeps every row considered.
    double gt_min_visibility = 0.0;
    bool masks = false;         // gt/gt_mots.txt
    bool coco = false;          // annotations/instances.json
    bool id_maps = false;       // ids/NNNNNN.png
    bool flow = false;          // flow/NNNNNN.flo
    bool camera_motion = false; // gt/camera_motion.txt
    bool kitti = false;         // label_02/0000.txt, KITTI tracking
    bool bdd100k = false;       // bdd100k/labels.json, BDD100K box tracking
    bool vis = false;           // annotations/vis.json, YouTube-VIS instances
    bool occlusion = false;     // gt/occlusion.txt, who hides whom
    // Named detectors (detector_profiles.h), each once: det/<name>.txt.
    std::vector<std::string> detectors;
    // The detection files whose provenance is written, where each of their
    // lines comes from: "det" (det/det_provenance.txt) and named detectors
    // (det/<name>_provenance.txt).
    std::vector<std::string> provenance;
    // Timing of the detections (detector_sees()): the chance that a frame's
    // detections are lost as in a stalled stream (listed in
    // det/dropped.txt), and the detectors' period in frames shown.
    double drop = 0.0;
    int32_t detect_every = 1;
    // gt/timestamps.txt: each frame's time in microseconds.
    bool timestamps = false;
};

// The sequence that a run's files belong to: the name that its
// seqinfo.ini states, and its 0-based index in its dataset (0 outside
// one).
struct SequenceId {
    std::string name;
    int32_t index = 0;
};

// Whether --drop loses frame n's detections: u < drop for the first uniform
// u of the splitmix64 state ((seed << 32) | n) ^ 0x082efa98ec4e6c89 (no draw
// when drop is 0).
bool frame_dropped(const OutputSettings &settings, int32_t number);
// Whether the detectors report frame n (from 1) at all: n - 1 is a multiple
// of detect_every and the frame is not dropped. Every detection file and its
// provenance is empty for the others.
bool detector_sees(const OutputSettings &settings, int32_t number);
// seqinfo.ini's frameRate: fps / frame_step, rounded half up, at least 1.
int32_t shown_frame_rate(const Scenario &scenario);
// The time of frame n (from 1) in microseconds from the first: that of
// world frame 1 + (n - 1) x frame_step at fps, rounded half up.
int64_t frame_microseconds(const Scenario &scenario, int32_t number);

// What the outputs ask of a frame's ground truth beyond its rows.
enum TruthNeed : unsigned {
    need_labels = 1,     // OutputFrame::labels
    need_masks = 2,      // OutputFrame::masks (and the labels)
    need_amodal = 4,     // OutputFrame::amodal
    need_steps = 8,      // OutputFrame::steps (and the labels)
    need_occlusion = 16, // OutputFrame::occlusion (and the labels, the amodal pixels)
};

// One frame as the outputs see it, with what each output made of it before
// the frame's files are written in order.
struct OutputFrame {
    int32_t number = 0; // 1-based
    // The world frame that it shows (1-based; 0: the same as number).
    int32_t world = 0;
    int32_t world_frame() const { return world > 0 ? world : number; }
    sy::image frame;
    // Filled before the outputs that need the ground truth are prepared
    // (fill_truth()), with what they need of it.
    std::vector<Truth> truth;
    LabelPlane labels;
    std::vector<ObjectMask> masks;
    std::vector<PixelBox> amodal;
    std::vector<ObjectStep> steps;
    std::vector<Occlusion> occlusion;
    // The camera's offsets in this frame and the next, for the flow.
    CameraOffset camera_now;
    CameraOffset camera_next;
    // What each output made of the frame, its product: what a front end
    // that reads the outputs from memory takes, and what the files are
    // written from. The frame's pixels, truth, masks and id map (labels)
    // are the frame's own, above.
    struct Made {
        std::string text;             // rows, annotations
        std::vector<uint8_t> samples; // stream samples, a thumbnail
        std::vector<float> flow;      // u, v for each pixel, row by row
    };
    std::vector<Made> made; // one per output of the run
    // Where a pipeline hands over a frame whose work failed, the failure of
    // its first part that failed (FramePipeline::Failures::per_frame).
    std::exception_ptr failure;
};

class FrameOutput {
public:
    FrameOutput() = default;
    FrameOutput(const FrameOutput &) = delete;
    FrameOutput &operator=(const FrameOutput &) = delete;
    virtual ~FrameOutput() = default;

    // Whether prepare() reads the frame's ground truth, and what of it
    // beyond the rows (TruthNeed bits).
    virtual bool needs_truth() const { return false; }
    virtual unsigned truth_needs() const { return 0; }
    // The frame's product (Made), in memory: on any thread, beside the
    // other outputs and other frames. Throws OutputError naming the file.
    virtual void prepare(const OutputFrame & /*frame*/, OutputFrame::Made & /*made*/) const {}
    // The frame's own files, from the frame and its product: after
    // prepare(), on the same thread, with no order either. Not called for
    // an output made in memory. Throws OutputError naming the file.
    virtual void write(const OutputFrame & /*frame*/, const OutputFrame::Made & /*made*/) const {}
    // The rest, in frame order, stage by stage: the row files (stage 1),
    // then the stream (stage 2), which on standard output cannot be taken
    // back, so that it never carries a frame that a file of the run failed
    // to keep. A frame counts as done once all its files are. Throws
    // OutputError.
    virtual int commit_stage() const { return 0; }
    virtual void commit(const OutputFrame & /*frame*/, OutputFrame::Made & /*made*/) {}
    // Removes what a frame that did not complete left of this output, so
    // that every file of the run holds the same whole frames. Called for
    // each such frame in order, from the first one after the last frame
    // done; an output that grows in order may hold that one frame already,
    // when a later output failed to commit it.
    virtual void remove(int32_t /*number*/) {}
    // Writes out and closes; throws OutputError. A second call does nothing.
    virtual void finish() {}
    // The summary's entry: kind and file name relative to the output
    // directory (frames as a printf pattern, img1/%06d.png); an empty kind
    // for none.
    virtual std::pair<std::string, std::string> file() const = 0;
};

// The outputs that the settings ask for, in the order of the table, their
// folders and files made in the working directory, for the sequence id;
// throws OutputError.
std::vector<std::unique_ptr<FrameOutput>> make_outputs(const Scenario &scenario, const OutputSettings &settings,
                                                       const std::string &work, const SequenceId &id);

// The outputs that the settings ask for and that a front end reading from
// memory can take (the rows, the camera, the detections, the masks, COCO
// annotations, id maps and flow; not the frames' own files, the overlays,
// the stream or the contact sheet), in the order of the table. They make
// each frame's products and no file: only prepare() is called on them.
std::vector<std::unique_ptr<FrameOutput>> make_products(const Scenario &scenario, const OutputSettings &settings);

// The kinds of every output that make_products() can make, asked for or
// not, in the order of the table.
std::vector<std::string> product_kinds(const Scenario &scenario);
// Those that a run of the scenario can make, as a message names them
// ("gt, detections, ..."; "camera" only for a scenario with a camera).
std::string product_kinds_text(const Scenario &scenario);

// Asks the settings for the output of a kind (its name in the summary's
// "files": "detections", "masks", "kitti", ...) by turning on the flag
// that asks for it. False where no flag does: the kind is unknown, or its
// output follows from the run alone (the frames, "gt", and "camera" for a
// scenario with a camera).
bool ask_for(OutputSettings &settings, std::string_view kind);

// The TruthNeed bits of all of them.
unsigned truth_needs(const std::vector<std::unique_ptr<FrameOutput>> &outputs);
// Counts the frame's ground truth from its objects into frame.truth, with
// what the needs ask for; throws std::runtime_error as frame_truth() does.
void fill_truth(OutputFrame &frame, const FrameObjects &objects, unsigned needs);

// The disk space that a run of the scenario with these settings takes, each
// file in whole 4 KiB blocks: exact for PPM/PGM frames, seqinfo.ini and the
// y4m; for PNG frames 0.77 of the PPM (noisy frames; plain ones take less),
// for gt.txt and det.txt a row per object (and false positive) per frame.
uint64_t estimated_bytes(const Scenario &scenario, const OutputSettings &settings);
// In a dataset, what the files gathered from its sequences take for that
// run besides: the merged COCO and YouTube-VIS files hold its files of
// those outputs again (the KITTI and BDD100K trees only link to them).
uint64_t estimated_gathered_bytes(const Scenario &scenario, const OutputSettings &settings);

// The settings' arguments that decide a dataset's bytes, as the members of
// a JSON object in text ("\"image_format\":\"png\",..."), in their
// dataset.json order: those of the first outputs always, a later output's
// only where it differs from its default, so that a tree made before an
// output joined keeps its dataset.json.
std::string output_arguments(const OutputSettings &settings);

// Extension of the frames, with its dot, as seqinfo.ini states it.
std::string image_ext(const OutputSettings &settings, bool luma);
// "img1/000042.png": a frame's file in a folder, relative to the directory.
std::string frame_file(const std::string &folder, int32_t number, const std::string &ext);

} // namespace syr
