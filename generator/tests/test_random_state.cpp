// Runs' own random() states: each draws what srandom(seed) would give it,
// whatever other runs on other threads draw meanwhile, and the host's own
// stream goes on where it stood.
#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "generator/frames/random_state.h"

namespace {

constexpr int draws = 2000;
constexpr int runs = 6;

std::vector<long> seeded(uint32_t seed, int count) {
    srandom(seed);
    std::vector<long> out;
    out.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        out.push_back(random());
    }
    return out;
}

TEST(RandomState, RunsOnThreadsDrawTheirOwnNumbersAndLeaveTheHostsStream) {
    std::vector<std::vector<long>> expected;
    expected.reserve(runs);
    for (int r = 0; r < runs; ++r) {
        expected.push_back(seeded(static_cast<uint32_t>(100 + r), draws));
    }
    const std::vector<long> host = seeded(7, 2 * draws);

    srandom(7);
    std::vector<std::vector<long>> got(runs);
    std::barrier start(runs + 1);
    std::vector<std::thread> threads;
    threads.reserve(runs);
    for (int r = 0; r < runs; ++r) {
        threads.emplace_back([&, r] {
            syr::RandomState state(static_cast<uint32_t>(100 + r));
            start.arrive_and_wait();
            // A few numbers at a time, as a frame takes them, so the runs
            // switch in and out of the process's state all the while.
            for (int k = 0; k < draws; k += 4) {
                state.with([&] {
                    for (int i = 0; i < 4; ++i) {
                        got[r].push_back(random());
                    }
                });
            }
        });
    }
    std::vector<long> host_got;
    start.arrive_and_wait();
    for (int k = 0; k < draws; ++k) {
        // Under the same lock, so that no run's state is current here.
        const std::lock_guard<std::mutex> guard(syr::random_state_lock());
        host_got.push_back(random());
    }
    for (std::thread &t : threads) {
        t.join();
    }
    for (int r = 0; r < runs; ++r) {
        EXPECT_EQ(got[r], expected[r]) << "run " << r;
    }
    for (int k = 0; k < draws; ++k) {
        host_got.push_back(random());
    }
    EXPECT_EQ(host_got, host);
}

TEST(RandomState, AThrowingDrawPutsTheHostsStreamBack) {
    syr::RandomState state(3);
    srandom(5);
    const long first = random();
    srandom(5);
    EXPECT_THROW(state.with([]() -> int {
        random();
        throw std::runtime_error("out of memory");
    }),
                 std::runtime_error);
    EXPECT_EQ(random(), first);
    // The state kept the number that was drawn before the throw.
    EXPECT_EQ(state.with([] { return random(); }), seeded(3, 2)[1]);
}

} // namespace
