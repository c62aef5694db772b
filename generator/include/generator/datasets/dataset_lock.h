// The lock that keeps the shards of a dataset off each other's work: byte
// ranges of one lock file, DIR/.sy-render.lock, byte 0 guarding the
// dataset's own files and byte i + 1 sequence i. The locks are the
// kernel's (fcntl), so a killed shard holds none. On a file system without
// locks every lock is granted at once: the renames alone then keep the tree
// whole.
#pragma once

#include <functional>
#include <string>

namespace syr {

class DatasetLock {
public:
    // Opens (creates) the lock file in dir; stopped() says when a wait
    // should end. Throws std::runtime_error.
    DatasetLock(const std::string &dir, std::function<bool()> stopped);
    DatasetLock(const DatasetLock &) = delete;
    DatasetLock &operator=(const DatasetLock &) = delete;
    ~DatasetLock();

    // Waits for the lock of slot; false when stopped() came first.
    bool lock(long slot);
    void unlock(long slot);
    // False when the file system keeps no locks.
    bool works() const { return works_; }

private:
    int fd_ = -1;
    bool works_ = true;
    std::function<bool()> stopped_;
};

} // namespace syr
