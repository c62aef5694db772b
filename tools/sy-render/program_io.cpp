/*
 * Guards the three standard descriptors before files are opened, and turns a failed write to
 * standard output or standard error into an exit status for the caller.
 */
#include "program_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace syr {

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
    // Text may still sit in the stdio buffer after fputs, so the flush is what brings a failed
    // write out; ferror also reports one from earlier output.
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

} // namespace syr
