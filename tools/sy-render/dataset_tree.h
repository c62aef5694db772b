// The files of a dataset tree that several shards share: a lock that keeps
// two processes off the same sequence, the sequences' states on disk, and
// files replaced whole.
//
// A sequence is complete when a directory has its name: runs write into a
// hidden .<name>.partial-XXXXXX and rename it into place only when done
// (an interrupted one becomes <name>.incomplete). Whoever holds the
// sequence's lock may therefore remove every partial or incomplete copy of
// it: no live process is writing one.
#pragma once

#include <string>

namespace syr {

// Byte ranges of one lock file, DIR/.sy-render.lock: byte 0 guards the
// dataset's own files, byte i + 1 sequence i. The locks are the kernel's
// (fcntl), so a killed shard holds none. On a file system without locks
// every lock is granted at once: the renames alone then keep the tree whole.
class DatasetLock {
public:
    // Opens (creates) the lock file in dir; throws std::runtime_error.
    explicit DatasetLock(const std::string &dir);
    DatasetLock(const DatasetLock &) = delete;
    DatasetLock &operator=(const DatasetLock &) = delete;
    ~DatasetLock();

    // Waits for the lock of slot; false when a stop signal came first.
    bool lock(long slot);
    void unlock(long slot);
    // False when the file system keeps no locks.
    bool works() const { return works_; }

private:
    int fd_ = -1;
    bool works_ = true;
};

// Whether a complete sequence lies at path (a directory of that name).
bool is_complete(const std::string &path);

// Removes the partial and incomplete copies of the sequence at path
// (.<name>.partial-*, <name>.incomplete, <name>_N.incomplete); each is
// first renamed aside, so that a process that still renames it into place
// fails instead of publishing half-removed files.
void clear_partials(const std::string &path);

// Replaces path with text: a temporary file beside it (.<name>.tmp-XXXXXX),
// renamed over it. Throws std::runtime_error naming the file.
void write_whole(const std::string &path, const std::string &text);
// Removes the temporary files that killed writers of path left.
void clear_temporaries(const std::string &path);

// The file's bytes, or "" when it cannot be read; exists says whether it
// was there.
std::string read_text(const std::string &path, bool &exists);

} // namespace syr
