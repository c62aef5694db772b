// What a dataset run needs of the disk, and what the disk has: the line
// that a dataset run (and --list) prints before it starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace syr {

// Bytes as people read them, in decimal units to two or three digits:
// "512 B", "5.8 GB", "58 MB".
std::string readable_bytes(uint64_t bytes);

// The space free to this user (f_bavail * f_frsize) on the file system
// that path will be made in: that of path, or of its nearest ancestor that
// exists (a directory not made yet, or one that is itself a mount point).
// Nothing when none can be asked.
struct FreeSpace {
    uint64_t bytes = 0;
    std::string where; // the directory asked
};
std::optional<FreeSpace> free_space(const std::string &path);

} // namespace syr
