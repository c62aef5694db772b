// The text files of the MOTChallenge layout: the row files (gt/gt.txt,
// det/det.txt), which only ever hold whole rows of whole frames, and
// seqinfo.ini.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace syr {

// A file of rows that grows a frame at a time. Rows collect in memory and go
// out in large writes; a write that fails is cut back to the last rows that
// went out whole, so the file never ends inside a row.
class RowFile {
public:
    RowFile() = default;
    RowFile(const RowFile &) = delete;
    RowFile &operator=(const RowFile &) = delete;
    ~RowFile();

    // Creates the file; false (errno set) on failure.
    bool open(const std::string &path);
    // Adds the rows of one frame (each ended by '\n'); they go out once
    // enough have collected. False (errno set) when a write failed.
    bool add_frame(const std::string &rows);
    // Writes what has collected and closes; false when anything was lost.
    bool close();

private:
    bool write_pending();

    int fd_ = -1;
    std::string pending_;
    off_t written_ = 0;
};

struct SequenceInfo {
    std::string name;
    std::string image_dir = "img1";
    int32_t fps = 25;
    int32_t frames = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::string image_ext; // with its dot
};

// The [Sequence] section of seqinfo.ini; false (errno set) on failure.
bool write_seqinfo(const std::string &path, const SequenceInfo &info);

} // namespace syr
