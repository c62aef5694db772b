#include "generator/datasets/dataset_lock.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <utility>

namespace syr {
namespace {

int set_lock(int fd, short type, long slot, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = slot;
    l.l_len = 1;
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &l);
}

} // namespace

DatasetLock::DatasetLock(const std::string &dir, std::function<bool()> stopped) : stopped_(std::move(stopped)) {
    const std::string path = dir + "/.sy-render.lock";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
    }
}

DatasetLock::~DatasetLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool DatasetLock::lock(long slot) {
    // Tried again and again rather than waited for in the kernel, so that a
    // stop ends the wait.
    while (works_) {
        if (set_lock(fd_, F_WRLCK, slot, false) == 0) {
            return true;
        }
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
            // ENOLCK, ENOSYS, EOPNOTSUPP: a file system that keeps no locks.
            works_ = false;
            break;
        }
        if (stopped_()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return !stopped_();
}

void DatasetLock::unlock(long slot) {
    if (works_) {
        set_lock(fd_, F_UNLCK, slot, false);
    }
}

} // namespace syr
