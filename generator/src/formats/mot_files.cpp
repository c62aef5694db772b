#include "generator/formats/mot_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace syr {

RowFile::~RowFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool RowFile::open(const std::string &path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool RowFile::add_frame(const std::string &rows) {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    size_t done = 0;
    while (done < rows.size()) {
        const ssize_t n = ::write(fd_, rows.data() + done, rows.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const int err = n < 0 ? errno : ENOSPC;
            // Back to the last whole frame: a short write may end mid-row.
            if (ftruncate(fd_, written_) != 0) {
                // Nothing more can be done; the caller reports the write.
            }
            errno = err;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    last_start_ = written_;
    written_ += static_cast<off_t>(rows.size());
    ++frames_;
    return true;
}

bool RowFile::cut(int64_t frames) {
    if (frames >= frames_) {
        return true;
    }
    if (fd_ < 0 || frames != frames_ - 1) {
        errno = EINVAL;
        return false;
    }
    if (ftruncate(fd_, last_start_) != 0 || lseek(fd_, last_start_, SEEK_SET) != last_start_) {
        return false;
    }
    written_ = last_start_;
    frames_ = frames;
    return true;
}

bool RowFile::close() {
    if (fd_ < 0) {
        return true;
    }
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
}

std::string seqinfo_text(const SequenceInfo &info) {
    return "[Sequence]\nname=" + info.name + "\nimDir=" + info.image_dir + "\nframeRate=" + std::to_string(info.fps) +
           "\nseqLength=" + std::to_string(info.frames) + "\nimWidth=" + std::to_string(info.width) +
           "\nimHeight=" + std::to_string(info.height) + "\nimExt=" + info.image_ext + "\n";
}

bool write_seqinfo(const std::string &path, const SequenceInfo &info) {
    const std::string text = seqinfo_text(info);
    // Written over what is there, not truncated first: the file's first
    // block stays its own, so a run that made it at its start can still say
    // how many frames it kept once the disk is full.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = true;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && ftruncate(fd, static_cast<off_t>(text.size())) == 0;
    const int err = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok && err != 0) {
        errno = err;
    }
    return ok;
}

} // namespace syr
