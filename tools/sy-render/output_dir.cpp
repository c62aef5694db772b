#include "output_dir.h"

#include "generator/datasets/sequence_dirs.h"
#include "generator/formats/whole_files.h"
#include "program_io.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace syr {
namespace {

// Renames without ever replacing: rename(2) alone would put a directory in
// place of an existing empty one.
bool rename_noreplace(const std::string &from, const std::string &to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system without RENAME_NOREPLACE: look first, then rename.
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

std::string local_time_text() {
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    if (ctime_r(&now, text) == nullptr) {
        return "unknown_time";
    }
    std::string out = text;
    for (char &c : out) {
        if (c == ':' || std::isspace(static_cast<unsigned char>(c)) != 0) {
            c = '_';
        }
    }
    if (!out.empty()) {
        out.pop_back(); // the newline
    }
    return out;
}

OutputDir::OutputDir(const std::string &path, bool exact, bool reserve) : exact_(exact) {
    target_ = exact ? path : path + local_time_text();
    while (exact && target_.size() > 1 && target_.back() == '/') {
        target_.pop_back();
    }
    if (exact && reserve) {
        // Private while empty, so that nobody else's files go into it.
        if (mkdir(target_.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                throw TargetTaken("'" + target_ + "' already exists");
            }
            throw std::runtime_error(std::strerror(errno));
        }
        reserved_ = true;
    }
    std::string pattern = partial_pattern(target_);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        const int err = errno;
        if (reserved_) {
            rmdir(target_.c_str());
        }
        throw std::runtime_error(std::strerror(err));
    }
    work_ = name.data();
    // mkdtemp makes it private; a finished sequence is as readable as any
    // directory the user makes.
    const mode_t mask = umask(0);
    umask(mask);
    chmod(work_.c_str(), 0755 & ~mask);
}

OutputDir::~OutputDir() {
    if (reserved_) {
        rmdir(target_.c_str());
    }
}

std::string OutputDir::publish(const std::string &suffix, const std::function<void(const std::string &name)> &before) {
    if (reserved_ && suffix.empty()) {
        before(target_);
        // rename(2) puts a directory in place of an empty one, and of
        // nothing else, in one step: the name is never free meanwhile.
        if (std::rename(work_.c_str(), target_.c_str()) == 0) {
            reserved_ = false;
            return target_;
        }
        const int err = errno;
        throw std::runtime_error("cannot rename '" + work_ + "' to '" + target_ + "': " + std::strerror(err));
    }
    if (reserved_) {
        // Only an empty directory goes: one that someone filled is theirs.
        rmdir(target_.c_str());
        reserved_ = false;
    }
    // A complete exact target has one name only; everything else counts up.
    const int32_t attempts = exact_ && suffix.empty() ? 1 : 1000;
    for (int32_t n = 1; n <= attempts; ++n) {
        std::string name = target_ + (n == 1 ? "" : "_" + std::to_string(n)) + suffix;
        before(name);
        if (rename_noreplace(work_, name)) {
            return name;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            break;
        }
    }
    const int err = errno;
    throw std::runtime_error("cannot rename '" + work_ + "' to '" + target_ + suffix + "': " + std::strerror(err));
}

} // namespace syr
