#include "generator/mot_files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace syr {
namespace {

constexpr size_t flush_at = size_t{256} << 10;

} // namespace

RowFile::~RowFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool RowFile::open(const std::string &path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
}

bool RowFile::write_pending() {
    size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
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
    written_ += static_cast<off_t>(pending_.size());
    pending_.clear();
    return true;
}

bool RowFile::add_frame(const std::string &rows) {
    pending_ += rows;
    return pending_.size() < flush_at || write_pending();
}

bool RowFile::close() {
    if (fd_ < 0) {
        return true;
    }
    bool ok = write_pending();
    const int err = errno;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!ok && err != 0) {
        errno = err;
    }
    return ok;
}

bool write_seqinfo(const std::string &path, const SequenceInfo &info) {
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "[Sequence]\nname=%s\nimDir=%s\nframeRate=%d\nseqLength=%d\nimWidth=%d\nimHeight=%d\nimExt=%s\n",
                 info.name.c_str(), info.image_dir.c_str(), info.fps, info.frames, info.width, info.height,
                 info.image_ext.c_str());
    const bool ok = std::fflush(file) == 0 && std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

} // namespace syr
