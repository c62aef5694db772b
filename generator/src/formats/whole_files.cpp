/*
 * Reads, lists, replaces and checks files by path. Writing goes through replace_whole(), which
 * fills a temporary file beside the target and renames it over the target, so that a reader finds
 * either the old content or the new. is_temporary_of() and clear_temporaries() recognise leftovers
 * by the name pattern that replace_whole() uses, so the two patterns must change together.
 * png_whole() and rows_whole() judge from a file's size and end bytes whether it was written to
 * its end, without reading it through.
 */
#include "generator/formats/whole_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace syr {
namespace {

namespace fs = std::filesystem;

// Reads exactly n bytes at offset; false when the file holds fewer.
bool read_at(const std::string &path, int64_t offset, char *out, size_t n) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = pread(fd, out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
    ::close(fd);
    return ok;
}

} // namespace

// "out/a.txt" gives "out", "a.txt" gives "." and "/a.txt" gives "/", so the result can always be
// opened as a directory name.
std::string parent_of(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Trailing slashes are dropped first, so "out/run/" gives "run"; "/" alone gives an empty name.
std::string base_name(const std::string &path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') {
        p.pop_back();
    }
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string read_text(const std::string &path, bool &exists) {
    return read_head(path, std::string::npos, exists);
}

// Reads up to most bytes. exists tells only whether the file could be opened, which sets an empty
// file apart from a missing one; a read error other than EINTR ends the text just as the end of
// the file does.
std::string read_head(const std::string &path, size_t most, bool &exists) {
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    exists = true;
    std::string text;
    std::vector<char> buf(65536);
    while (text.size() < most) {
        // Never asks for more than is left of most, so the text can't pass the limit; read_text()
        // passes npos and so reads to the end.
        const ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), most - text.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buf.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Gives -1 for a path that is missing or isn't a regular file, which sets it apart from an empty
// file's 0. Symbolic links are followed.
int64_t file_size(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
}

bool read_tail(const std::string &path, char *out, size_t n) {
    const int64_t size = file_size(path);
    return size >= static_cast<int64_t>(n) && read_at(path, size - static_cast<int64_t>(n), out, n);
}

// Lists everything below dir, relative to it and sorted, since the order of iteration is
// unspecified; directories end in "/". A link to a directory is neither entered nor given the
// slash. An error stops the walk and adds an empty name, which sorts first.
std::vector<std::string> directory_entries(const std::string &dir) {
    std::vector<std::string> out;
    std::error_code ec;
    // Names taken as they are: fs::relative() would resolve a symbolic link
    // and name its target instead.
    std::string root = dir;
    while (root.size() > 1 && root.back() == '/') {
        root.pop_back();
    }
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().lexically_relative(root).string();
        if (it->symlink_status(ec).type() == fs::file_type::directory) {
            entry += "/";
        }
        out.push_back(std::move(entry));
    }
    if (ec) {
        out.emplace_back(); // an entry that no directory of a run holds
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Makes the last level only; its parent must exist.
void make_dir(const std::string &path) {
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        throw std::runtime_error("cannot make the directory '" + path + "': " + std::strerror(errno));
    }
    struct stat st {};
    // mkdir() also reports EEXIST when a plain file has the name, so the type is checked
    // separately.
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        throw std::runtime_error("'" + path + "' is not a directory");
    }
}

// write gets the name of an existing empty file, fills it, and returns false with errno set on
// failure. It must have closed the file by then, as the rename follows at once. On failure the
// temporary file is removed, the target stays as it was, and this throws.
void replace_whole(const std::string &path, const std::function<bool(const std::string &temporary)> &write) {
    // In the target's own directory, because rename() can't cross file systems.
    const std::string pattern = parent_of(path) + "/." + base_name(path) + ".tmp-XXXXXX";
    // mkstemp() writes the chosen name over the X's, so it needs a writable, terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
    }
    // mkstemp() makes the file for its owner alone; a replaced file gets
    // the mode that any new file of the user gets.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    ::close(fd);
    errno = 0;
    bool ok = write(name.data());
    // Kept before unlink() can change errno; EIO stands in when write gave no reason.
    int err = ok ? 0 : (errno != 0 ? errno : EIO);
    if (ok && std::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(err));
    }
}

void write_whole(const std::string &path, const std::string &text) {
    replace_whole(path, [&text](const std::string &temporary) {
        // No O_CREAT: mkstemp() has already made the file.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        size_t done = 0;
        bool ok = true;
        while (ok && done < text.size()) {
            // write() may take only part of the text: of 10 bytes it may take 6, and the next turn
            // offers the other 4.
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // A write of 0 bytes sets no errno, so a reason is supplied and the loop ends instead
            // of spinning.
            if (n == 0) {
                errno = ENOSPC;
            }
            ok = n > 0;
            done += ok ? static_cast<size_t>(n) : 0;
        }
        // Saved across close(), so that replace_whole() reports why the write failed.
        const int err = errno;
        if (::close(fd) != 0) {
            return false;
        }
        errno = err;
        return ok;
    });
}

bool is_temporary_of(const std::string &entry, const std::string &path) {
    const std::string prefix = "." + base_name(path) + ".tmp-";
    return entry.compare(0, prefix.size(), prefix) == 0;
}

// Removes every temporary file of path, including one still being filled, so it must not run while
// replace_whole() works on the same path.
void clear_temporaries(const std::string &path) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(parent_of(path), ec), end; !ec && it != end; it.increment(ec)) {
        if (is_temporary_of(it->path().filename().string(), path)) {
            found.push_back(it->path());
        }
    }
    // Removed only after the listing, since deleting entries during it makes what the iterator
    // sees unspecified.
    for (const fs::path &p : found) {
        fs::remove_all(p, ec);
    }
}

bool png_whole(const std::string &path) {
    static constexpr std::array<unsigned char, 8> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // An empty IEND chunk: its length, its type and its CRC.
    static constexpr std::array<unsigned char, 12> end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    std::array<char, 8> head{};
    std::array<char, 12> tail{};
    // 20 bytes are the 8 of the signature and the 12 of the end chunk. What lies between them
    // isn't checked.
    return file_size(path) >= 20 && read_at(path, 0, head.data(), head.size()) &&
           read_tail(path, tail.data(), tail.size()) && std::memcmp(head.data(), signature.data(), head.size()) == 0 &&
           std::memcmp(tail.data(), end.data(), tail.size()) == 0;
}

// An empty file counts as whole, with no rows; a missing one (-1) doesn't. A last row cut short
// lacks its newline.
bool rows_whole(const std::string &path) {
    const int64_t size = file_size(path);
    if (size <= 0) {
        return size == 0;
    }
    char last = 0;
    return read_at(path, size - 1, &last, 1) && last == '\n';
}

} // namespace syr
