// Work on a small pool of threads, finished in the order it was handed in.
// Each item has its work, in one or more parts that run on any workers,
// beside each other and beside the work of other items, and its commit,
// which runs once all its parts are done and after every earlier item's
// commit, one at a time (on whichever worker is free), so that files
// written by commits grow in order. At most a fixed number of
// items wait or run at once: handing in more blocks the caller, which keeps
// memory bounded.
//
// Without workers (threads 0) every item's parts, in order, and its commit
// run at once on the caller's thread, and their exceptions reach the caller
// directly.
//
// A part that throws fails its item: no later item is committed, the work
// of later items is skipped where it has not started, and drain() rethrows
// the exception of the earliest item that failed, the one a run on one
// thread would have stopped at.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace syr {

class OrderedPipeline {
public:
    // threads workers (0: none), at most in_flight (at least 1) items handed
    // in and not yet committed. Throws std::system_error when a thread
    // cannot be started.
    OrderedPipeline(int32_t threads, size_t in_flight);
    OrderedPipeline(const OrderedPipeline &) = delete;
    OrderedPipeline &operator=(const OrderedPipeline &) = delete;
    // Waits for what was handed in (without rethrowing) and stops the workers.
    ~OrderedPipeline();

    bool threaded() const { return !workers_.empty(); }

    // Hands in one item; blocks while in_flight items are unfinished.
    // Without workers, runs it now and lets its exceptions out.
    void submit(std::vector<std::function<void()>> work, std::function<void()> commit);
    // True once an item has failed: what is handed in after it is dropped.
    bool failed() const;
    // Waits until every item handed in is committed or dropped, then
    // rethrows the earliest failure, if any (once).
    void drain();

private:
    struct Item {
        uint64_t seq = 0;
        std::vector<std::function<void()>> work;
        std::function<void()> commit;
        size_t unfinished = 0; // parts not yet done, failed or skipped
        // By part: of several failures, the first part's is the one that
        // one thread, running the parts in order, would have met.
        std::vector<std::exception_ptr> errors;
    };
    struct Part {
        std::shared_ptr<Item> item;
        size_t index = 0;
    };

    void run_worker();
    // Marks the item seq failed; called with the lock held.
    void fail_at(uint64_t seq);
    // Commits the finished items at the front, in order, while no other
    // thread does; called with the lock held.
    void commit_ready(std::unique_lock<std::mutex> &lock);

    size_t in_flight_;
    mutable std::mutex mutex_;
    std::condition_variable work_ready_; // an item waits for a worker, or stop
    std::condition_variable changed_;    // an item left, or the front finished
    // Every unfinished item in order of hand-in; front is the next commit.
    std::deque<std::shared_ptr<Item>> items_;
    // Parts whose work has not started, in order.
    std::deque<Part> queued_;
    uint64_t next_seq_ = 0;
    size_t running_ = 0; // parts whose work runs now
    bool committing_ = false;
    bool failed_ = false;
    uint64_t failed_seq_ = 0; // the earliest failed item seen so far
    std::exception_ptr error_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace syr
