#include "program_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace syr {
namespace {

bool starts_with(const std::string &s, const std::string &prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string &s, const std::string &suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool all_digits(const std::string &s) {
    if (s.empty()) {
        return false;
    }
    for (const char c : s) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

} // namespace

bool claim_standard_descriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // The lowest free descriptor is this one, since those below it are
        // open by now.
        const int taken = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
        if (taken != fd) {
            if (taken >= 0) {
                close(taken);
            }
            return false;
        }
    }
    return true;
}

int put_stdout(const std::string &text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "sy-render: cannot write standard output: %s\n", std::strerror(errno));
        return exit_output;
    }
    return 0;
}

int put_stderr(const std::string &text) {
    std::fputs(text.c_str(), stderr);
    return std::fflush(stderr) != 0 || std::ferror(stderr) != 0 ? exit_output : 0;
}

std::string parent_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name(const std::string &path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    const size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string partial_pattern(const std::string &target) {
    return parent_of(target) + "/." + base_name(target) + std::string(partial_tail);
}

bool is_partial_of(const std::string &entry, const std::string &name) {
    if (starts_with(entry, "." + name + ".partial-") || starts_with(entry, "." + name + ".trash-")) {
        return true;
    }
    const std::string incomplete = incomplete_suffix;
    if (!starts_with(entry, name) || !ends_with(entry, incomplete)) {
        return false;
    }
    const std::string middle = entry.substr(name.size(), entry.size() - name.size() - incomplete.size());
    return middle.empty() || (middle[0] == '_' && all_digits(middle.substr(1)));
}

} // namespace syr
