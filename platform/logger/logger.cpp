// liblogger stand-in: a level, a replaceable reporter that writes one line
// per report to standard error, path shortening and a backtrace on demand.
#include "platform/logger.h"

#include <execinfo.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#define LOGGER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char *level_name(int32_t level) noexcept {
    if (level <= -3) {
        return "FATAL";
    }
    switch (level) {
    case -2:
        return "ERROR";
    case -1:
        return "WARNING";
    case 0:
        return "INFO";
    default:
        return "DEBUG";
    }
}

// "file:line: function: LEVEL: message", one line. The stream is locked for
// the whole line so that reports from several threads do not interleave.
int default_reporter(int32_t level, const char *file, const char *function, int32_t line, const char *format, ...) {
    std::FILE *out = stderr;
    flockfile(out);
    int written = std::fprintf(out, "%s:%d: %s: %s: ", file != nullptr ? file : "", static_cast<int>(line),
                               function != nullptr ? function : "", level_name(level));
    if (written >= 0 && format != nullptr) {
        va_list args;
        va_start(args, format);
        const int message = std::vfprintf(out, format, args);
        va_end(args);
        written = message < 0 ? message : written + message;
    }
    if (written >= 0) {
        written = std::fputc('\n', out) == EOF ? -1 : written + 1;
    }
    funlockfile(out);
    return written;
}

// Deep enough for any real call chain, small enough for the stack.
constexpr int kMaxBacktraceFrames = 256;

} // namespace

// The header gives the globals C linkage and default visibility.
int32_t logger_level = 0;
int32_t logger_backtrace = 0;
logger_reporter_fn logger_reporter = default_reporter;

LOGGER_EXPORT const char *logger_strip(const char *path) noexcept {
    if (path == nullptr) {
        return "";
    }
    if (path[0] != '/') {
        return path;
    }
    // The last "/src/" names the source tree; what lies before it is where
    // the tree happened to be checked out.
    const char *keep = nullptr;
    for (const char *hit = std::strstr(path, "/src/"); hit != nullptr; hit = std::strstr(hit + 1, "/src/")) {
        keep = hit + 1;
    }
    return keep != nullptr ? keep : path;
}

LOGGER_EXPORT void logger_backtrace_stderr(int32_t depth) noexcept {
    if (depth <= 0) {
        return;
    }
    const int wanted = depth < kMaxBacktraceFrames ? static_cast<int>(depth) : kMaxBacktraceFrames;
    void *frames[kMaxBacktraceFrames + 1];
    // One frame more than asked for, because the first is this function.
    const int got = backtrace(frames, wanted + 1);
    if (got > 1) {
        std::fflush(stderr);
        backtrace_symbols_fd(frames + 1, got - 1, fileno(stderr));
    }
}
