// The frame producer against the pixels it paints, and the frame pipeline:
// its order, its failures, and the same products in memory as in files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator/formats/frame_pipeline.h"
#include "generator/frames/frame_producer.h"
#include "generator/scene/scenario.h"
#include "generator/scene/scenario_json.h"
#include "generator/truth/ground_truth.h"

namespace fs = std::filesystem;

namespace {

// A white rectangle that bounces off the borders of a small black luma
// frame: its painted pixels are the ones that read 255.
syr::Scenario bouncing(int32_t frames) {
    syr::Scenario s = syr::parse_scenario(
        R"({"size": [40, 30], "frames": )" + std::to_string(frames) +
            R"(, "objects": [{"shape": "rect", "position": [20, 10], "size": [8, 6], "speed": [5, 3]}]})",
        "bouncing");
    s.format = syr::Format::luma;
    s.background.color[0] = 0.0f;
    s.background.noise = 0.0f;
    s.background.tile = 0;
    s.objects[0].color[0] = 1.0f;
    return s;
}

struct Box {
    int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    int64_t pixels = 0;
};

Box painted_box(const sy::image &frame) {
    Box b;
    int32_t stride = 0;
    const uint8_t *samples = frame.read_pixels_c(0, stride);
    for (int32_t y = 0; y < frame.get_height(); ++y) {
        for (int32_t x = 0; x < frame.get_width(); ++x) {
            if (samples[static_cast<std::ptrdiff_t>(y) * stride + x] == 255) {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x);
                b.bottom = std::max(b.bottom, y);
                ++b.pixels;
            }
        }
    }
    return b;
}

// Each frame's objects are those of its picture, through the turns at the
// borders: the truth counted from them boxes exactly the painted pixels.
TEST(FrameProducer, EachFrameIsCountedFromTheObjectsItPaints) {
    const syr::Scenario s = bouncing(24);
    syr::FrameProducer producer(s);
    EXPECT_EQ(producer.number(), 0);
    std::vector<int32_t> lefts;
    std::vector<int32_t> tops;
    while (!producer.finished()) {
        const sy::image frame = producer.next();
        ASSERT_TRUE(frame);
        const std::vector<syr::Truth> truth = syr::frame_truth(producer.objects());
        ASSERT_EQ(truth.size(), 1u) << "frame " << producer.number();
        const Box b = painted_box(frame);
        EXPECT_EQ(truth[0].left, b.left) << "frame " << producer.number();
        EXPECT_EQ(truth[0].top, b.top) << "frame " << producer.number();
        EXPECT_EQ(truth[0].left + truth[0].width - 1, b.right) << "frame " << producer.number();
        EXPECT_EQ(truth[0].top + truth[0].height - 1, b.bottom) << "frame " << producer.number();
        EXPECT_EQ(truth[0].visible_pixels, b.pixels) << "frame " << producer.number();
        lefts.push_back(b.left);
        tops.push_back(b.top);
    }
    EXPECT_EQ(producer.number(), 24);
    // It turned back from both borders of both axes.
    const auto turns = [](const std::vector<int32_t> &at) {
        int32_t count = 0;
        for (size_t f = 2; f < at.size(); ++f) {
            count += (at[f] - at[f - 1]) * (at[f - 1] - at[f - 2]) < 0 ? 1 : 0;
        }
        return count;
    };
    EXPECT_GE(turns(lefts), 2);
    EXPECT_GE(turns(tops), 2);
}

// An output that logs what the pipeline asks of it, and fails its prepare
// at one frame.
class Probe : public syr::FrameOutput {
public:
    explicit Probe(bool truth, int32_t fail_at = 0) : truth_(truth), fail_at_(fail_at) {}
    bool needs_truth() const override { return truth_; }
    void prepare(const syr::OutputFrame &f, syr::OutputFrame::Made &made) const override {
        if (f.number == fail_at_) {
            throw std::runtime_error("frame " + std::to_string(f.number));
        }
        // Only an output that reads the truth may: it is counted beside
        // the others.
        made.text = std::to_string(f.number) + ":" + (truth_ ? std::to_string(f.truth.size()) : "-");
        log("prepare", f.number);
    }
    void write(const syr::OutputFrame &f, const syr::OutputFrame::Made & /*made*/) const override {
        log("write", f.number);
    }
    int commit_stage() const override { return 1; }
    void commit(const syr::OutputFrame &f, syr::OutputFrame::Made & /*made*/) override { log("commit", f.number); }
    void remove(int32_t number) override { log("remove", number); }
    void finish() override { log("finish", 0); }
    std::pair<std::string, std::string> file() const override { return {truth_ ? "probe_truth" : "probe", ""}; }

    // The calls of one kind, in the order they came.
    std::vector<int32_t> calls(const std::string &kind) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::vector<int32_t> out;
        for (const auto &[k, n] : log_) {
            if (k == kind) {
                out.push_back(n);
            }
        }
        return out;
    }

private:
    void log(const char *kind, int32_t number) const {
        const std::lock_guard<std::mutex> lock(mutex_);
        log_.emplace_back(kind, number);
    }
    bool truth_;
    int32_t fail_at_;
    mutable std::mutex mutex_;
    mutable std::vector<std::pair<std::string, int32_t>> log_;
};

// Every frame of a scenario through a pipeline of two probes, one that
// reads the truth and one that does not; what was handed over, in order.
struct ProbedRun {
    ProbedRun(const syr::Scenario &s, syr::FramePipeline::Place place, syr::FramePipeline::Failures failures,
              int32_t workers, int32_t fail_at) {
        std::vector<std::unique_ptr<syr::FrameOutput>> outputs;
        outputs.push_back(std::make_unique<Probe>(false));
        outputs.push_back(std::make_unique<Probe>(true, fail_at));
        plain = static_cast<Probe *>(outputs[0].get());
        truth = static_cast<Probe *>(outputs[1].get());
        pipeline = std::make_unique<syr::FramePipeline>(std::move(outputs), place, failures, workers, 3);
        syr::FrameProducer producer(s);
        try {
            while (!producer.finished() && !pipeline->failed()) {
                pipeline->submit(producer.next(), producer, {}, [this](syr::OutputFrame &f) {
                    done.push_back(f.number);
                    if (f.failure) {
                        failed.push_back(f.number);
                    } else {
                        texts.push_back(f.made[static_cast<size_t>(pipeline->find("probe_truth"))].text);
                    }
                });
            }
        } catch (...) {
            error = std::current_exception();
        }
        try {
            pipeline->drain();
            pipeline->finish();
        } catch (...) {
            error = std::current_exception();
        }
    }

    Probe *plain = nullptr;
    Probe *truth = nullptr;
    std::unique_ptr<syr::FramePipeline> pipeline;
    std::vector<int32_t> done; // in the order handed over
    std::vector<int32_t> failed;
    std::vector<std::string> texts;
    std::exception_ptr error;
};

std::vector<int32_t> numbers(int32_t from, int32_t to) {
    std::vector<int32_t> out;
    for (int32_t n = from; n <= to; ++n) {
        out.push_back(n);
    }
    return out;
}

TEST(FramePipeline, FramesAreDoneInOrderWithTheirTruthOnAnyNumberOfWorkers) {
    const syr::Scenario s = bouncing(12);
    for (const int32_t workers : {0, 1, 4}) {
        for (const auto place : {syr::FramePipeline::Place::files, syr::FramePipeline::Place::memory}) {
            SCOPED_TRACE("workers " + std::to_string(workers));
            const ProbedRun r(s, place, syr::FramePipeline::Failures::stop_run, workers, 0);
            EXPECT_FALSE(r.error);
            EXPECT_EQ(r.done, numbers(1, 12));
            // The truth part saw the frame's one object.
            EXPECT_EQ(r.texts.front(), "1:1");
            EXPECT_EQ(r.texts.back(), "12:1");
            const bool files = place == syr::FramePipeline::Place::files;
            // Files are written after each product and committed in frame
            // order; in memory, outputs only make their products.
            std::vector<int32_t> writes = r.truth->calls("write");
            std::sort(writes.begin(), writes.end());
            EXPECT_EQ(writes, files ? numbers(1, 12) : std::vector<int32_t>{});
            EXPECT_EQ(r.plain->calls("commit"), files ? numbers(1, 12) : std::vector<int32_t>{});
            EXPECT_EQ(r.truth->calls("finish").size(), files ? 1u : 0u);
            EXPECT_TRUE(r.truth->calls("remove").empty());
        }
    }
}

TEST(FramePipeline, AFailedFrameStopsTheRunAndLeavesOnlyWholeFrames) {
    const syr::Scenario s = bouncing(12);
    for (const int32_t workers : {0, 3}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const ProbedRun r(s, syr::FramePipeline::Place::files, syr::FramePipeline::Failures::stop_run, workers, 5);
        ASSERT_TRUE(r.error);
        try {
            std::rethrow_exception(r.error);
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "frame 5");
        }
        EXPECT_EQ(r.done, numbers(1, 4));
        EXPECT_EQ(r.plain->calls("commit"), numbers(1, 4));
        // Frame 5 and whatever was begun after it are taken back, in order.
        const std::vector<int32_t> removed = r.plain->calls("remove");
        ASSERT_FALSE(removed.empty());
        EXPECT_EQ(removed, numbers(5, removed.back()));
    }
}

TEST(FramePipeline, AFrameHandedOverWithItsFailureLeavesTheOthersWhole) {
    const syr::Scenario s = bouncing(8);
    for (const int32_t workers : {0, 3}) {
        SCOPED_TRACE("workers " + std::to_string(workers));
        const ProbedRun r(s, syr::FramePipeline::Place::memory, syr::FramePipeline::Failures::per_frame, workers, 3);
        EXPECT_FALSE(r.error);
        EXPECT_EQ(r.done, numbers(1, 8));
        EXPECT_EQ(r.failed, std::vector<int32_t>{3});
        EXPECT_EQ(r.texts.size(), 7u);
    }
}

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a front end reads from memory is what sy-render's files hold, output
// for output: the same records make both.
TEST(FramePipeline, TheProductsInMemoryAreTheFilesContents) {
    syr::Scenario s = syr::parse_scenario(
        R"({"size": [64, 48], "frames": 6,
            "camera": {"path": [[0, 0, 1], [6, -3, 6]], "gain": [[1, 1.0], [6, 0.8]]},
            "objects": [{"shape": "rect", "position": [10, 10], "size": [20, 14], "speed": [3, 1]},
                        {"shape": "circle", "position": [40, 30], "radius": 9, "speed": [-2, 2]}]})",
        "products");
    syr::OutputSettings o;
    o.overlay = o.y4m = false;
    o.detections = o.masks = o.coco = o.id_maps = o.flow = true;
    o.gt_min_visibility = 0.5;
    const fs::path work = fs::absolute("scratch_frame_pipeline");
    fs::remove_all(work);
    fs::create_directories(work);
    std::map<std::string, std::string> texts;
    std::vector<std::vector<float>> flows;
    std::vector<std::string> kinds;
    {
        syr::FramePipeline files(syr::make_outputs(s, o, work.string(), {}), syr::FramePipeline::Place::files,
                                 syr::FramePipeline::Failures::stop_run, 2, 4);
        syr::FramePipeline memory(syr::make_products(s, o), syr::FramePipeline::Place::memory,
                                  syr::FramePipeline::Failures::stop_run, 0, 1);
        for (const auto &output : memory.outputs()) {
            kinds.push_back(output->file().first);
        }
        syr::FrameProducer a(s);
        syr::FrameProducer b(s);
        while (!a.finished()) {
            files.submit(a.next(), a, {}, {});
            memory.submit(b.next(), b, {}, [&](syr::OutputFrame &f) {
                for (const std::string kind : {"gt", "camera", "detections", "masks"}) {
                    texts[kind] += f.made[static_cast<size_t>(memory.find(kind))].text;
                }
                const std::string &coco = f.made[static_cast<size_t>(memory.find("coco"))].text;
                texts["coco"] += (texts["coco"].empty() || coco.empty() ? "" : ",") + coco;
                flows.push_back(f.made[static_cast<size_t>(memory.find("flow"))].flow);
            });
        }
        files.drain();
        files.finish();
    }
    // Neither the frames nor their own files are products.
    EXPECT_EQ(kinds, (std::vector<std::string>{"gt", "camera", "detections", "masks", "coco", "id_maps", "flow"}));
    EXPECT_EQ(texts["gt"], slurp(work / "gt/gt.txt"));
    EXPECT_EQ(texts["camera"], slurp(work / "gt/camera.txt"));
    EXPECT_EQ(texts["detections"], slurp(work / "det/det.txt"));
    EXPECT_EQ(texts["masks"], slurp(work / "gt/gt_mots.txt"));
    EXPECT_NE(slurp(work / "annotations/instances.json").find(texts["coco"]), std::string::npos);
    ASSERT_EQ(flows.size(), 6u);
    EXPECT_TRUE(flows.back().empty()); // none beyond the last frame
    for (int32_t n = 1; n < 6; ++n) {
        const std::string flo = slurp(work / syr::frame_file("flow", n, ".flo"));
        const std::vector<float> &uv = flows[static_cast<size_t>(n - 1)];
        ASSERT_EQ(flo.size(), 12 + (uv.size() * sizeof(float))) << "frame " << n;
        EXPECT_EQ(std::memcmp(flo.data() + 12, uv.data(), uv.size() * sizeof(float)), 0) << "frame " << n;
    }
    fs::remove_all(work);
}

// A front end asks for an output by its kind alone: each one that memory
// can hold, whatever it is, is asked for by its kind or follows from the
// run.
TEST(FramePipeline, EachProductIsAskedForByItsKind) {
    const syr::Scenario s = syr::parse_scenario(
        R"({"size": [32, 24], "frames": 2, "camera": {"path": [[0, 0, 1], [2, 1, 2]]},
            "objects": [{"shape": "rect", "position": [4, 4], "size": [6, 6]}]})",
        "kinds");
    const std::vector<std::string> kinds = syr::product_kinds(s);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "kitti"), 1);
    for (const std::string &kind : kinds) {
        syr::OutputSettings none;
        const bool flagged = syr::ask_for(none, kind);
        EXPECT_EQ(flagged, kind != "gt" && kind != "camera") << kind;
        const syr::FramePipeline one(syr::make_products(s, none), syr::FramePipeline::Place::memory,
                                     syr::FramePipeline::Failures::stop_run, 0, 1);
        EXPECT_GE(one.find(kind), 0) << kind;
        EXPECT_EQ(one.outputs().size(), flagged ? 3u : 2u) << kind; // with gt and camera
    }
    syr::OutputSettings none;
    EXPECT_FALSE(syr::ask_for(none, "frames"));
}

} // namespace
