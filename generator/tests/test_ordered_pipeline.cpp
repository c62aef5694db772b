// The worker pool under sy-render: commits in the order of hand-in whatever
// order the work finishes in, a bound on the items in flight, and failures
// that stop the run where one thread would have stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "generator/frames/ordered_pipeline.h"

namespace {

using namespace std::chrono_literals;

// Later items finish their work sooner, so workers end out of order.
std::chrono::microseconds delay_of(int i) {
    return std::chrono::microseconds(((20 - i % 20) * 150));
}

TEST(OrderedPipeline, CommitsInOrderWithABoundOnItemsInFlight) {
    for (const int32_t threads : {0, 1, 4}) {
        constexpr size_t in_flight = 6;
        syr::OrderedPipeline pipeline(threads, in_flight);
        std::mutex mutex;
        std::vector<int> committed;
        std::atomic<int> outstanding{0};
        std::atomic<int> most{0};
        for (int i = 0; i < 60; ++i) {
            const int now = ++outstanding;
            most = std::max(most.load(), now);
            pipeline.submit({[i] { std::this_thread::sleep_for(delay_of(i)); },
                             [i] { std::this_thread::sleep_for(delay_of(i + 7)); }},
                            [&, i] {
                                const std::lock_guard<std::mutex> lock(mutex);
                                committed.push_back(i);
                                --outstanding;
                            });
        }
        pipeline.drain();
        std::vector<int> want(60);
        for (int i = 0; i < 60; ++i) {
            want[static_cast<size_t>(i)] = i;
        }
        EXPECT_EQ(committed, want) << threads;
        EXPECT_LE(most.load(), static_cast<int>(in_flight) + 1) << threads;
    }
}

// Items 5 and 9 fail (9 first in time): 0..4 are committed, nothing after,
// and the failure reported is item 5's, as on one thread; then the run
// hands in nothing more.
TEST(OrderedPipeline, TheEarliestFailureStopsTheRun) {
    syr::OrderedPipeline pipeline(4, 8);
    std::mutex mutex;
    std::vector<int> committed;
    int i = 0;
    for (; i < 40 && !pipeline.failed(); ++i) {
        std::function<void()> work = [] { std::this_thread::sleep_for(1ms); };
        if (i == 5) {
            work = [] {
                std::this_thread::sleep_for(30ms);
                throw std::runtime_error("item 5");
            };
        } else if (i == 9) {
            work = [] { throw std::runtime_error("item 9"); };
        }
        pipeline.submit({work}, [&, i] {
            const std::lock_guard<std::mutex> lock(mutex);
            committed.push_back(i);
        });
    }
    try {
        pipeline.drain();
        ADD_FAILURE() << "no failure reported";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "item 5");
    }
    EXPECT_EQ(committed, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_LT(i, 40);
    // Reported once: a second drain has nothing more to say.
    EXPECT_NO_THROW(pipeline.drain());
}

// A commit that fails stops the commits after it.
TEST(OrderedPipeline, AFailedCommitStopsLaterCommits) {
    syr::OrderedPipeline pipeline(3, 4);
    std::atomic<int> committed{0};
    for (int i = 0; i < 20 && !pipeline.failed(); ++i) {
        pipeline.submit({[] {}}, [&, i] {
            if (i == 3) {
                throw std::runtime_error("commit 3");
            }
            ++committed;
        });
    }
    EXPECT_THROW(pipeline.drain(), std::runtime_error);
    EXPECT_EQ(committed.load(), 3);
}

// Without workers an item runs at once, parts in order, and its exception
// reaches the caller of submit().
TEST(OrderedPipeline, WithoutWorkersItemsRunOnTheCaller) {
    syr::OrderedPipeline pipeline(0, 1);
    EXPECT_FALSE(pipeline.threaded());
    std::string trace;
    const std::thread::id caller = std::this_thread::get_id();
    bool same_thread = false;
    pipeline.submit({[&] { trace += "a"; }, [&] { trace += "b"; }}, [&] {
        trace += "c";
        same_thread = std::this_thread::get_id() == caller;
    });
    EXPECT_EQ(trace, "abc");
    EXPECT_TRUE(same_thread);
    EXPECT_THROW(pipeline.submit({[] { throw std::runtime_error("now"); }}, [] {}), std::runtime_error);
}

} // namespace
