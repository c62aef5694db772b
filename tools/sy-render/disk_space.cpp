/*
 * Formats byte counts for people, and finds the free space for a path by asking statvfs about it
 * and then its parents until one exists.
 */
#include "disk_space.h"

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <sys/statvfs.h>

namespace syr {

std::string readable_bytes(uint64_t bytes) {
    static const char *const units[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes);
    size_t unit = 0;
    // The limit is 999.5 because "%.0f" rounds up from there: 999700 bytes become "1.0 MB", not
    // "1000 kB".
    while (value >= 999.5 && unit + 1 < std::size(units)) {
        value /= 1000;
        ++unit;
    }
    char text[32];
    // From 9.95 on, one decimal would print as "10.0", a third digit.
    if (unit == 0 || value >= 9.95) {
        std::snprintf(text, sizeof text, "%.0f %s", value, units[unit]);
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    }
    return text;
}

std::optional<FreeSpace> free_space(const std::string &path) {
    std::string dir = path.empty() ? "." : path;
    for (;;) {
        struct statvfs st {};
        if (statvfs(dir.c_str(), &st) == 0) {
            return FreeSpace{static_cast<uint64_t>(st.f_bavail) * st.f_frsize, dir};
        }
        // Only a missing component justifies climbing; another error, such as denied access, ends
        // the search.
        if (errno != ENOENT && errno != ENOTDIR) {
            return std::nullopt;
        }
        // Up one level: "a/b/c" to "a/b", "a" to ".", "/a" to "/".
        while (dir.size() > 1 && dir.back() == '/') {
            dir.pop_back();
        }
        const size_t slash = dir.rfind('/');
        if (dir == "." || dir == "/") {
            return std::nullopt;
        }
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    }
}

} // namespace syr
