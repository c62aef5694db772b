// The file side of the output records: each lists exactly the files that
// it writes, and each one's whole-check sees its files cut short, lost or
// joined by another, while a run's files as written are whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generator/formats/frame_pipeline.h"
#include "generator/formats/mot_files.h"
#include "generator/formats/output_files.h"
#include "generator/formats/outputs.h"
#include "generator/formats/whole_files.h"
#include "generator/frames/frame_producer.h"
#include "generator/scene/scenario_json.h"

namespace fs = std::filesystem;

namespace {

// A short run with a camera and every output, as sy-render leaves it:
// seqinfo.ini under the name "seq", then the outputs' files.
struct WholeRun {
    syr::Scenario scenario;
    syr::OutputSettings settings;
    fs::path dir;

    // With every output, or with the frames and gt.txt alone.
    explicit WholeRun(const fs::path &where, bool every = true) : dir(where) {
        scenario = syr::parse_scenario(
            R"({"size": [48, 32], "frames": 3,
                "camera": {"path": [[0, 0, 1], [4, -2, 3]], "gain": [[1, 1.0], [3, 0.9]]},
                "objects": [{"shape": "rect", "position": [8, 8], "size": [14, 10], "speed": [3, 1]},
                            {"shape": "circle", "position": [30, 20], "radius": 7, "speed": [-2, 1]}]})",
            "whole");
        if (every) {
            settings.detections = settings.preview = settings.masks = settings.coco = settings.id_maps = true;
            settings.flow = settings.camera_motion = settings.kitti = settings.bdd100k = settings.vis = true;
        } else {
            settings.overlay = settings.y4m = false;
        }
        fs::remove_all(dir);
        fs::create_directories(dir);
        const syr::SequenceInfo info{"seq",          "img1",          scenario.fps, scenario.frames,
                                     scenario.width, scenario.height, ".png"};
        EXPECT_TRUE(syr::write_seqinfo((dir / "seqinfo.ini").string(), info));
        syr::FramePipeline pipeline(syr::make_outputs(scenario, settings, dir.string(), {"seq", 0}),
                                    syr::FramePipeline::Place::files, syr::FramePipeline::Failures::stop_run, 0, 1);
        syr::FrameProducer producer(scenario);
        while (!producer.finished()) {
            pipeline.submit(producer.next(), producer, {}, {});
        }
        pipeline.drain();
        pipeline.finish();
    }

    bool whole(const fs::path &at, const syr::Scenario *as = nullptr) const {
        syr::SequenceOnDisk q;
        q.dir = at.string();
        q.scenario = as != nullptr ? as : &scenario;
        q.settings = settings;
        q.id = {"seq", 0};
        return syr::sequence_whole(q);
    }
};

TEST(OutputFiles, EachOutputListsWhatItWritesAndSeesItsFilesDamaged) {
    const fs::path root = fs::absolute("scratch_output_files");
    const WholeRun run(root / "run");
    const std::vector<std::string> listed = syr::sequence_files(run.scenario, run.settings);
    // Exactly what the records wrote, folders included.
    EXPECT_EQ(syr::directory_entries(run.dir.string()), listed);
    EXPECT_TRUE(run.whole(run.dir));
    // Under another name, it is not this sequence.
    syr::SequenceOnDisk other;
    other.dir = run.dir.string();
    other.scenario = &run.scenario;
    other.settings = run.settings;
    other.id = {"seq2", 1};
    EXPECT_FALSE(syr::sequence_whole(other));
    for (const char *one : {"img1/000003.png", "overlay/000001.png", "gt/gt.txt", "gt/camera.txt", "det/det.txt",
                            "sequence.y4m", "preview.png", "gt/gt_mots.txt", "annotations/instances.json",
                            "ids/000003.png", "flow/000002.flo", "gt/camera_motion.txt", "label_02/0000.txt",
                            "evaluate_tracking.seqmap.training", "bdd100k/labels.json", "annotations/vis.json"}) {
        EXPECT_TRUE(std::binary_search(listed.begin(), listed.end(), one)) << one;
    }
    for (const std::string &entry : listed) {
        if (entry.back() == '/') {
            // A stray file in every folder.
            const fs::path copy = root / "stray";
            fs::remove_all(copy);
            fs::copy(run.dir, copy, fs::copy_options::recursive);
            std::ofstream(copy / entry / "stray.txt") << "x\n";
            EXPECT_FALSE(run.whole(copy)) << "a stray file in " << entry;
            continue;
        }
        for (const char *damage : {"cut", "lost"}) {
            const fs::path copy = root / damage;
            fs::remove_all(copy);
            fs::copy(run.dir, copy, fs::copy_options::recursive);
            if (std::string(damage) == "cut") {
                fs::resize_file(copy / entry, fs::file_size(copy / entry) - 2);
            } else {
                fs::remove(copy / entry);
            }
            EXPECT_FALSE(run.whole(copy)) << entry << " " << damage;
        }
    }
    fs::remove_all(root);
}

// The rows of a scene with more objects than the sequence's are not its
// own, whatever else the files share.
TEST(OutputFiles, GroundTruthOfAnotherSceneIsNotWhole) {
    const fs::path root = fs::absolute("scratch_output_files_scene");
    const WholeRun run(root / "run", false);
    EXPECT_TRUE(run.whole(run.dir));
    syr::Scenario fewer = run.scenario;
    fewer.objects.pop_back();
    EXPECT_FALSE(run.whole(run.dir, &fewer));
    fs::remove_all(root);
}

} // namespace
