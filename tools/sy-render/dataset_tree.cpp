#include "dataset_tree.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "program_io.h"
#include "signals.h"

namespace syr {
namespace {

namespace fs = std::filesystem;

int set_lock(int fd, short type, long slot, bool wait) {
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = slot;
    l.l_len = 1;
    return fcntl(fd, wait ? F_SETLKW : F_SETLK, &l);
}

} // namespace

DatasetLock::DatasetLock(const std::string &dir) {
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
    // stop signal ends the wait.
    while (works_) {
        if (set_lock(fd_, F_WRLCK, slot, false) == 0) {
            return true;
        }
        if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
            // ENOLCK, ENOSYS, EOPNOTSUPP: a file system that keeps no locks.
            works_ = false;
            break;
        }
        if (stop_signal() != 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return stop_signal() == 0;
}

void DatasetLock::unlock(long slot) {
    if (works_) {
        set_lock(fd_, F_UNLCK, slot, false);
    }
}

bool is_complete(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void clear_partials(const std::string &path) {
    const std::string dir = parent_of(path);
    const std::string name = base_name(path);
    std::error_code ec;
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (is_partial_of(entry, name)) {
            found.push_back(entry);
        }
    }
    int n = 0;
    const std::string trash = "." + name + ".trash-";
    for (const std::string &entry : found) {
        std::string doomed = dir;
        doomed += "/";
        doomed += entry;
        if (entry.compare(0, trash.size(), trash) != 0) {
            std::string aside = dir;
            aside += "/";
            aside += trash;
            aside += std::to_string(getpid());
            aside += "-";
            aside += std::to_string(n++);
            if (std::rename(doomed.c_str(), aside.c_str()) != 0) {
                continue; // gone already, or renamed into place by its writer
            }
            doomed = aside;
        }
        fs::remove_all(doomed, ec);
    }
}

void write_whole(const std::string &path, const std::string &text) {
    const std::string pattern = parent_of(path) + "/." + base_name(path) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    int err = ok ? 0 : (errno != 0 ? errno : ENOSPC);
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && std::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(err));
    }
}

void clear_temporaries(const std::string &path) {
    const std::string dir = parent_of(path);
    const std::string prefix = "." + base_name(path) + ".tmp-";
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().compare(0, prefix.size(), prefix) == 0) {
            found.push_back(it->path());
        }
    }
    for (const fs::path &p : found) {
        fs::remove(p, ec);
    }
}

std::string read_text(const std::string &path, bool &exists) {
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    exists = true;
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

} // namespace syr
