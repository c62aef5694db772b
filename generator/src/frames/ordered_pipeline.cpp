#include "generator/frames/ordered_pipeline.h"

#include <algorithm>
#include <utility>

namespace syr {

OrderedPipeline::OrderedPipeline(int32_t threads, size_t in_flight) : in_flight_(std::max<size_t>(in_flight, 1)) {
    try {
        for (int32_t i = 0; i < threads; ++i) {
            workers_.emplace_back([this] { run_worker(); });
        }
    } catch (...) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_ready_.notify_all();
        for (std::thread &t : workers_) {
            t.join();
        }
        throw;
    }
}

OrderedPipeline::~OrderedPipeline() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return items_.empty() && running_ == 0 && !committing_; });
        stop_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &t : workers_) {
        t.join();
    }
}

void OrderedPipeline::submit(std::vector<std::function<void()>> work, std::function<void()> commit) {
    if (!threaded()) {
        for (const std::function<void()> &part : work) {
            part();
        }
        commit();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return items_.size() < in_flight_ || failed_; });
    if (failed_) {
        return; // nothing after a failure is committed
    }
    auto item = std::make_shared<Item>();
    item->seq = next_seq_++;
    item->work = std::move(work);
    item->commit = std::move(commit);
    item->unfinished = item->work.size();
    item->errors.resize(item->work.size());
    for (size_t i = 0; i < item->work.size(); ++i) {
        queued_.push_back(Part{item, i});
    }
    const size_t parts = item->work.size();
    items_.push_back(std::move(item));
    if (parts == 0) {
        commit_ready(lock);
    }
    lock.unlock();
    // One worker woken for each part: waking them all would send every
    // idle worker back to sleep but the few that find a part, a pair of
    // context switches each, per frame.
    for (size_t i = 0; i < parts; ++i) {
        work_ready_.notify_one();
    }
}

bool OrderedPipeline::failed() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

void OrderedPipeline::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return items_.empty() && running_ == 0 && !committing_; });
    if (error_) {
        std::exception_ptr error = std::exchange(error_, nullptr);
        std::rethrow_exception(error);
    }
}

void OrderedPipeline::fail_at(uint64_t seq) {
    if (!failed_ || seq < failed_seq_) {
        failed_seq_ = seq;
    }
    failed_ = true;
    changed_.notify_all();
}

void OrderedPipeline::run_worker() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [this] { return stop_ || !queued_.empty(); });
        if (queued_.empty()) {
            return; // stopped, with nothing left to do
        }
        Part part = std::move(queued_.front());
        queued_.pop_front();
        Item &item = *part.item;
        // An earlier item failed: this one is never committed, so its work
        // (its files) is not wanted either.
        if (!(failed_ && item.seq > failed_seq_)) {
            ++running_;
            lock.unlock();
            std::exception_ptr error;
            try {
                item.work[part.index]();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            --running_;
            if (error) {
                item.errors[part.index] = error;
                fail_at(item.seq);
            }
        }
        --item.unfinished;
        commit_ready(lock);
        changed_.notify_all();
        // The item's resources (its frame) go without the lock held.
        lock.unlock();
        part.item.reset();
        lock.lock();
    }
}

void OrderedPipeline::commit_ready(std::unique_lock<std::mutex> &lock) {
    if (committing_) {
        return; // the thread that commits takes this item too, in its turn
    }
    committing_ = true;
    while (!items_.empty() && items_.front()->unfinished == 0) {
        // The item stays in items_ until it is committed: it counts as in
        // flight (its frame is held) until then.
        std::shared_ptr<Item> item = items_.front();
        const uint64_t seq = item->seq;
        // Every earlier item is committed: a failure here is the earliest.
        // The item's own copies are dropped here, under the lock: the run's
        // failure then lives in error_ alone, and no worker that lets go of
        // the item later frees the exception behind drain()'s back.
        std::exception_ptr error;
        for (std::exception_ptr &e : item->errors) {
            if (e && !error) {
                error = e;
            }
            e = nullptr;
        }
        if (!error) {
            lock.unlock();
            try {
                item->commit();
            } catch (...) {
                error = std::current_exception();
            }
            item.reset();
            lock.lock();
        }
        items_.pop_front();
        if (error) {
            if (!error_) {
                error_ = error;
            }
            fail_at(seq);
            // Later items are dropped; work that runs still finishes (drain
            // waits for it) but is committed nowhere.
            items_.clear();
            queued_.clear();
        }
        changed_.notify_all();
    }
    committing_ = false;
}

} // namespace syr
