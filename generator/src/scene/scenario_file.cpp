#include "generator/scene/scenario_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace syr {
namespace {

bool readable_kind(mode_t mode) {
    return S_ISREG(mode) || S_ISFIFO(mode);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

std::string read_scenario_file(const std::string &path) {
    const std::string name = "scenario '" + path + "': ";
    const auto system_error = [&](int error) { return ScenarioFileError(name + std::strerror(error), error); };
    const auto too_large = [&] {
        return InputError(name + "larger than the " + std::to_string(max_scenario_bytes >> 20) +
                          " MiB a scenario may have");
    };
    const auto wrong_kind = [&] { return InputError(name + "not a regular file or a pipe"); };
    // Looked at before it is opened: opening a device may itself do things
    // (a tape rewinds, a terminal becomes the controlling one).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw system_error(errno);
    }
    if (!readable_kind(st.st_mode)) {
        throw wrong_kind();
    }
    if (S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) > max_scenario_bytes) {
        throw too_large();
    }
    int fd = -1;
    do {
        // A FIFO waits here for its writer, as any reader of a pipe does.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw system_error(errno);
    }
    const Descriptor file(fd);
    // The name may have been given to something else since it was looked at.
    if (::fstat(fd, &st) != 0) {
        throw system_error(errno);
    }
    if (!readable_kind(st.st_mode)) {
        throw wrong_kind();
    }
    std::string text;
    if (S_ISREG(st.st_mode)) {
        if (static_cast<uint64_t>(st.st_size) > max_scenario_bytes) {
            throw too_large();
        }
        text.reserve(static_cast<size_t>(st.st_size));
    }
    // A file may grow while it is read, and a pipe tells nothing beforehand:
    // the bound holds for what is read, a byte past it refuses the file.
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw system_error(errno);
        }
        if (got == 0) {
            return text;
        }
        if (static_cast<size_t>(got) > max_scenario_bytes - text.size()) {
            throw too_large();
        }
        text.append(chunk, static_cast<size_t>(got));
    }
}

} // namespace syr
