// The table of per-frame outputs: which a run's settings make, what the
// summary names, and what a dataset records of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "generator/formats/flo_file.h"
#include "generator/formats/outputs.h"
#include "generator/scene/scenario.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

Files files_of(const syr::OutputSettings &settings, bool luma) {
    const fs::path work = fs::absolute("scratch_outputs");
    fs::remove_all(work);
    fs::create_directories(work);
    syr::Scenario s = syr::builtin_scenario(64, 48, 1);
    s.format = luma ? syr::Format::luma : syr::Format::yc;
    Files files;
    {
        const auto outputs = syr::make_outputs(s, settings, work.string(), {});
        for (const auto &output : outputs) {
            if (auto file = output->file(); !file.first.empty()) {
                files.push_back(file);
            }
        }
        for (const auto &output : outputs) {
            output->finish();
        }
    }
    fs::remove_all(work);
    return files;
}

TEST(Outputs, TheSettingsChooseTheOutputsInTheOrderOfTheTable) {
    syr::OutputSettings all;
    all.detections = true;
    EXPECT_EQ(files_of(all, false), (Files{{"images", "img1/%06d.png"},
                                           {"overlays", "overlay/%06d.png"},
                                           {"gt", "gt/gt.txt"},
                                           {"detections", "det/det.txt"},
                                           {"y4m", "sequence.y4m"}}));
    syr::OutputSettings few;
    few.image_format = syr::ImageFormat::ppm;
    few.overlay = false;
    few.y4m = false;
    EXPECT_EQ(files_of(few, true), (Files{{"images", "img1/%06d.pgm"}, {"gt", "gt/gt.txt"}}));
    syr::OutputSettings truth = few;
    truth.masks = truth.coco = truth.id_maps = truth.flow = true;
    EXPECT_EQ(files_of(truth, true), (Files{{"images", "img1/%06d.pgm"},
                                            {"gt", "gt/gt.txt"},
                                            {"masks", "gt/gt_mots.txt"},
                                            {"coco", "annotations/instances.json"},
                                            {"id_maps", "ids/%06d.png"},
                                            {"flow", "flow/%06d.flo"}}));
    syr::OutputSettings others = few;
    others.camera_motion = others.kitti = others.bdd100k = others.vis = true;
    EXPECT_EQ(files_of(others, true), (Files{{"images", "img1/%06d.pgm"},
                                             {"gt", "gt/gt.txt"},
                                             {"camera_motion", "gt/camera_motion.txt"},
                                             {"kitti", "label_02/0000.txt"},
                                             {"bdd100k", "bdd100k/labels.json"},
                                             {"vis", "annotations/vis.json"}}));
    syr::OutputSettings named = few;
    named.detections = true;
    named.detectors = {"noisy", "good"};
    named.provenance = {"det", "noisy", "good"};
    EXPECT_EQ(files_of(named, true), (Files{{"images", "img1/%06d.pgm"},
                                            {"gt", "gt/gt.txt"},
                                            {"detections", "det/det.txt"},
                                            {"detector:good", "det/good.txt"},
                                            {"detector:noisy", "det/noisy.txt"},
                                            {"provenance", "det/det_provenance.txt"},
                                            {"provenance:good", "det/good_provenance.txt"},
                                            {"provenance:noisy", "det/noisy_provenance.txt"}}));
    EXPECT_EQ(syr::frame_file("img1", 42, ".png"), "img1/000042.png");
}

// dataset.json's arguments keep their order: a tree made before an output
// joined the table keeps its bytes.
TEST(Outputs, DatasetArgumentsKeepTheirOrder) {
    EXPECT_EQ(syr::output_arguments(syr::OutputSettings{}),
              R"("image_format":"png","overlay":true,"y4m":true,"y4m_range":"limited","detections":false)");
    // The PNG level only where it is not the default, and only for PNG.
    syr::OutputSettings o;
    o.png_level = syr::PngLevel::small;
    EXPECT_EQ(syr::output_arguments(o), R"("image_format":"png","png_level":"small","overlay":true,"y4m":true,)"
                                        R"("y4m_range":"limited","detections":false)");
    o.image_format = syr::ImageFormat::ppm;
    o.overlay = false;
    o.y4m = false;
    o.y4m_range = syr::Y4mRange::full;
    o.detections = true;
    EXPECT_EQ(syr::output_arguments(o),
              R"("image_format":"ppm","overlay":false,"y4m":false,"y4m_range":"full","detections":true)");
    // The truth beyond boxes only where it is asked for.
    o.masks = o.coco = o.id_maps = o.flow = true;
    o.gt_min_visibility = 0.25;
    EXPECT_EQ(syr::output_arguments(o),
              R"("image_format":"ppm","overlay":false,"y4m":false,"y4m_range":"full","detections":true,)"
              R"("gt_min_visibility":0.25,"masks":true,"coco":true,"id_maps":true,"flow":true)");
    o.camera_motion = o.kitti = o.bdd100k = o.vis = true;
    EXPECT_EQ(syr::output_arguments(o).substr(syr::output_arguments(o).find("\"flow\"")),
              R"("flow":true,"camera_motion":true,"kitti":true,"bdd100k":true,"vis":true)");
    o.detectors = {"bursty", "ideal"};
    o.provenance = {"det"};
    EXPECT_EQ(syr::output_arguments(o).substr(syr::output_arguments(o).find("\"vis\"")),
              R"("vis":true,"detectors":["bursty","ideal"],"provenance":true)");
}

// The estimate counts the truth beyond boxes: the flow exactly (a file the
// writer makes, in whole 4 KiB blocks, for every frame but the last), the
// others on the high side of what a run writes.
TEST(Outputs, EstimateCountsEachOutput) {
    const syr::Scenario s = syr::builtin_scenario(640, 480, 10);
    const syr::OutputSettings plain;
    const uint64_t base = syr::estimated_bytes(s, plain);
    syr::OutputSettings flow;
    flow.flow = true;
    const fs::path flo = fs::absolute("scratch_estimate.flo");
    ASSERT_TRUE(syr::write_flo(flo.string(), s.width, s.height, std::vector<float>(size_t{640} * 480 * 2)));
    const uint64_t blocks = (fs::file_size(flo) + 4095) / 4096;
    fs::remove(flo);
    EXPECT_EQ(syr::estimated_bytes(s, flow) - base, 9u * blocks * 4096u);
    for (bool syr::OutputSettings::*member :
         {&syr::OutputSettings::masks, &syr::OutputSettings::coco, &syr::OutputSettings::id_maps}) {
        syr::OutputSettings o;
        o.*member = true;
        // A default run writes about 1.5 KB of masks, 4.7 KB of COCO and
        // 7 KB of id map a frame.
        EXPECT_GT(syr::estimated_bytes(s, o) - base, 10u * 7000u);
    }
    // A KITTI row is some 85 bytes, a camera-motion row some 40.
    syr::OutputSettings kitti;
    kitti.kitti = true;
    EXPECT_GE(syr::estimated_bytes(s, kitti) - base, 10u * 8u * 85u);
    syr::OutputSettings motion;
    motion.camera_motion = true;
    EXPECT_GE(syr::estimated_bytes(s, motion) - base, 9u * 40u);
    // A BDD100K label some 230 bytes; a VIS mask as many as a MOTS one.
    syr::OutputSettings bdd;
    bdd.bdd100k = true;
    EXPECT_GE(syr::estimated_bytes(s, bdd) - base, 10u * 8u * 230u);
    syr::OutputSettings vis;
    vis.vis = true;
    EXPECT_GT(syr::estimated_bytes(s, vis) - base, 10u * 1500u);
}

// A dataset's merged COCO and VIS files hold each sequence's files of those
// outputs again; its KITTI and BDD100K trees link to them, its preview is a
// sheet of a dozen thumbnails, and the other outputs gather nothing.
TEST(Outputs, EstimateOfTheGatheredFilesCountsTheMergesOnly) {
    const syr::Scenario s = syr::builtin_scenario(640, 480, 10);
    const syr::OutputSettings plain;
    const uint64_t base = syr::estimated_bytes(s, plain);
    EXPECT_EQ(syr::estimated_gathered_bytes(s, plain), 0u);
    for (bool syr::OutputSettings::*member : {&syr::OutputSettings::coco, &syr::OutputSettings::vis}) {
        syr::OutputSettings o;
        o.*member = true;
        EXPECT_EQ(syr::estimated_gathered_bytes(s, o), syr::estimated_bytes(s, o) - base);
    }
    for (bool syr::OutputSettings::*member : {&syr::OutputSettings::kitti, &syr::OutputSettings::bdd100k,
                                              &syr::OutputSettings::preview, &syr::OutputSettings::masks}) {
        syr::OutputSettings o;
        o.*member = true;
        EXPECT_EQ(syr::estimated_gathered_bytes(s, o), 0u);
    }
}

} // namespace
