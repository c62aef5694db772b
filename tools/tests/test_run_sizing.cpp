// --jobs against the machine and the frame size: the threads stop where
// more cannot help, and the frames in flight where they would pass the
// memory budget, whatever --jobs says.
#include <gtest/gtest.h>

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

} // namespace
