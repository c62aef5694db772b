// The files of a dataset tree that several shards share: a lock that keeps
// two processes off the same sequence, the sequences' states on disk, and
// files replaced whole.
//
// Runs write into a hidden .<name>.partial-XXXXXX and rename it into place
// only when done (an interrupted one becomes <name>.incomplete), so a
// sequence's name is taken only by a whole run. Yet a directory of that
// name may be anything (made by hand, or a copy cut short), so a sequence
// counts as complete only when its files say so (is_whole). Whoever holds
// the sequence's lock may remove every partial or incomplete copy of it: no
// live process is writing one.
#pragma once

#include <cstdint>
#include <string>

#include "generator/formats/outputs.h"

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

// Whether a directory lies at path.
bool is_directory(const std::string &path);

// What a complete sequence holds: the run's shape and outputs.
struct SequenceShape {
    std::string name;
    int32_t frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t fps = 0;
    bool luma = false;
    OutputSettings outputs;
    // Whether the scenario has a camera, and so gt/camera.txt.
    bool camera = false;
};

// Whether the sequence at path is whole: its seqinfo.ini is the one a
// complete run of this shape writes, every frame file of img1/ (and
// overlay/) is there and not empty (a PPM/PGM of its exact size), gt.txt
// (and det.txt, camera.txt) end with a whole row, and sequence.y4m holds exactly the
// header and every frame. Reads only.
bool is_whole(const std::string &path, const SequenceShape &shape);

// Moves the entry at path aside and removes it; what cannot be removed is
// left under a name that clear_partials() removes later.
void remove_aside(const std::string &path);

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
// The same, of the first `most` bytes at most.
std::string read_head(const std::string &path, size_t most, bool &exists);

} // namespace syr
