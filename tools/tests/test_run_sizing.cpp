// --jobs against the machine and the frame size: the threads stop where
// more cannot help, and the frames in flight where they would pass the
// memory budget, whatever --jobs says.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "run_sizing.h"

namespace {

TEST(RunSizing, ThreadsAndFramesInFlightAreCapped) {
    struct Case {
        int32_t width, height, jobs, cores;
        int32_t workers;
        size_t in_flight;
    };
    // A 1920x1080 frame counts 37324800 bytes: 14 fit in 512 MiB, the
    // renderer's one and 13 in flight.
    const std::vector<Case> cases = {
        {1920, 1080, 1, 15, 0, 2},    // no thread started
        {1920, 1080, 2, 15, 1, 4},    // two frames per thread
        {1920, 1080, 15, 15, 14, 13}, // the budget
        {1920, 1080, 64, 15, 29, 13}, // two threads per core
        {1920, 1080, 1024, 64, 127, 13},
        {3840, 2160, 64, 64, 63, 2},
        {64, 48, 1024, 4, 7, 16},
        {8192, 8192, 8, 8, 7, 1}, // one frame alone is past the budget
        {64, 48, 4, 0, 1, 4},     // no core count: one
    };
    for (const Case &c : cases) {
        const syr::RunSizing s = syr::run_sizing(c.width, c.height, c.jobs, c.cores);
        EXPECT_EQ(s.workers, c.workers) << c.width << "x" << c.height << " --jobs " << c.jobs << ", " << c.cores;
        EXPECT_EQ(s.in_flight, c.in_flight) << c.width << "x" << c.height << " --jobs " << c.jobs << ", " << c.cores;
    }
}

// A dataset's shards share one machine's cores: SY_SHARDS_PER_HOST of them
// where it is set, else all the run's shards.
TEST(RunSizing, DatasetShardsShareTheCoresOfOneMachine) {
    struct Case {
        int32_t cores, shards;
        const char *per_host;
        std::optional<int32_t> jobs;
    };
    const std::vector<Case> cases = {
        {15, 1, nullptr, 15}, // unsharded: every core
        {15, 2, nullptr, 7},  // rounded down: never more threads than cores
        {15, 8, nullptr, 1},  //
        {15, 32, nullptr, 1}, // at least one
        {16, 8, "2", 8},      // shards spread over hosts, two on each
        {16, 8, "1", 16},     // one shard per host
        {0, 4, nullptr, 1},   // no core count
        {16, 1, "1024", 1},   // the largest
        {16, 1, "", {}},      // not a number of shards
        {16, 1, "0", {}},     //
        {16, 1, "-2", {}},    //
        {16, 1, "2 ", {}},    //
        {16, 1, "1025", {}},  //
        {16, 1, "99999999999999999999", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(syr::dataset_jobs(c.cores, c.shards, c.per_host), c.jobs)
            << c.cores << " cores, " << c.shards << " shards, " << (c.per_host != nullptr ? c.per_host : "unset");
    }
}

} // namespace
