// The text files of the MOTChallenge layout: the row files (gt/gt.txt,
// det/det.txt), which only ever hold whole rows of whole frames, and
// seqinfo.ini.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace syr {

// A file of rows that grows a frame at a time. Each frame's rows go out in
// one write as the frame is added, so that a frame counted as done is in
// the file whatever fails later; a write that fails is cut back to the end
// of the last frame, so the file never ends inside a row.
class RowFile {
public:
    RowFile() = default;
    RowFile(const RowFile &) = delete;
    RowFile &operator=(const RowFile &) = delete;
    ~RowFile();

    // Creates the file; false (errno set) on failure.
    bool open(const std::string &path);
    // Writes the rows of the next frame (each ended by '\n'); false (errno
    // set) when the write failed, and the frame is not in the file.
    bool add_frame(const std::string &rows);
    // Keeps the first `frames` frames only, where the last frame added
    // could not be kept in the run's other files: at most that one frame
    // goes. False (errno set) when the file could not be cut.
    bool cut(int64_t frames);
    // Closes; false when anything was lost.
    bool close();

private:
    int fd_ = -1;
    int64_t frames_ = 0;
    off_t written_ = 0;    // the end of the last frame
    off_t last_start_ = 0; // where the last frame begins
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

// The text of seqinfo.ini: its [Sequence] section.
std::string seqinfo_text(const SequenceInfo &info);
// Writes seqinfo_text(); false (errno set) on failure.
bool write_seqinfo(const std::string &path, const SequenceInfo &info);

} // namespace syr
