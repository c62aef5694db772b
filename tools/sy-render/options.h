// The command line of sy-render.
#pragma once

#include "generator/datasets/difficulty.h"
#include "generator/formats/outputs.h"
#include "generator/scene/scenario.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace syr {

// The most --jobs a run takes.
inline constexpr int32_t max_jobs = 1024;

struct Options {
    std::optional<int32_t> frames;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
    std::optional<int32_t> fps;
    // --frame-step: every frame_step-th world frame is shown.
    int32_t frame_step = 1;
    std::optional<Format> format;
    std::optional<int32_t> objects;
    // --events: the random objects get timelines (dataset_plan.h).
    bool events = false;
    // --camera: the random scenario gets a camera of its own draws.
    bool camera = false;
    std::optional<std::string> scenario;
    // --difficulty: the ranges that a dataset's scenes (or a single run's
    // scene) are drawn from; null for the defaults.
    const DifficultyLevel *difficulty = nullptr;
    std::string out = "./";
    std::optional<std::string> out_dir;
    // What is written of each frame; its seed is --seed.
    OutputSettings outputs;
    // Threads that render and write, the renderer's included; unset: as
    // many as the machine has cores.
    std::optional<int32_t> jobs;
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    // --dataset N [--shard K/M] [--name NAME] [--list] (dataset.h).
    std::optional<int32_t> dataset;
    int32_t shard = 1;  // K, 1-based
    int32_t shards = 1; // M
    std::string name = "SYP";
    bool list = false;
    // --twins: the factors whose twins follow the sequences (twins.h).
    std::vector<std::string> twins;
    // Whether the overlays and the stream were asked for or refused (else a
    // dataset takes what its dataset.json records, and a new one neither).
    bool overlay_given = false;
    bool y4m_given = false;
    // Start a dataset even where the disk seems too small for it.
    bool force = false;
};

// Parses argv; throws InputError naming the option at fault.
Options parse_options(int argc, char **argv);
// --help, made from the option table.
std::string usage_text();
// Every option's synopsis ("--frames N"), in the order of --help.
std::vector<std::string> option_synopses();

} // namespace syr
