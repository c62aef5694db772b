// Saving images to files, time-stamped output directories and names without
// extensions. This is the one family that talks to the file system, and the
// one that explains its failures in words, through the logger library.
#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/logger.h"
#include "platform/vision.h"
#include "sy_color.h"
#include "sy_export_p.h"
#include "sy_saver.h"

// One error report: level -2, this file, the function, the line of the
// report itself, the message and its arguments; made only when the logger's
// level lets it through, and followed by a backtrace when one is asked for.
// A macro rather than a function, so that __LINE__ is the report's own line
// and the arguments reach the variadic reporter unchanged.
#define SAVER_REPORT(function, ...)                                                                                    \
    do {                                                                                                               \
        if (logger_level >= -2) {                                                                                      \
            logger_reporter(-2, logger_strip(__FILE__), function, __LINE__, __VA_ARGS__);                              \
            const int32_t saver_depth = logger_backtrace;                                                              \
            if (saver_depth > 0) {                                                                                     \
                logger_backtrace_stderr(saver_depth);                                                                  \
            }                                                                                                          \
        }                                                                                                              \
    } while (0)

namespace {

// The size of the name block: the longest prefix (SY_SAVER_MAX_PREFIX, 50)
// + time text (24) + terminating zero fit with room.
constexpr std::size_t kNameBlock = 100;
constexpr std::size_t kTimeBlock = 100;

// A path as a report shows it: "%s" must never be handed a null pointer.
const char *shown(const char *path) noexcept {
    return path != nullptr ? path : "(null)";
}

// The image the file receives: luma stays luma, everything else becomes RGB.
// Null when the image library or the conversion cannot make it.
ox_image *image_to_write(const ox_image *image, int32_t format) noexcept {
    switch (format) {
    case IMAGE_FORMAT_LUMA:
    case IMAGE_FORMAT_RGB:
        return ox_image_copy(image, IMAGE_COPY_FLAGS, nullptr);
    case IMAGE_FORMAT_YC:
        return sy_color_yc2rgb(image);
    case IMAGE_FORMAT_FIELD:
        return sy_color_field2rgb(image);
    default:
        return nullptr;
    }
}

bool format_supported(int32_t format) noexcept {
    return format == IMAGE_FORMAT_LUMA || format == IMAGE_FORMAT_RGB || format == IMAGE_FORMAT_YC ||
           format == IMAGE_FORMAT_FIELD;
}

// ---- Writing a file -----------------------------------------------------
//
// A save over a good file must never leave less than that file. So where the
// path names a regular file, or nothing yet, the image goes into a new file
// beside it, which is renamed over the path only once it has been written and
// closed without error: a full disk, a quota or a failing device leaves the
// old file exactly as it was and no temporary behind. Every other kind of
// path (a FIFO, a device, /dev/stdout) is written directly, as before.

// What became of a save; each failure has its own report.
enum class Outcome { saved, not_opened, not_written, write_directly };

// Where a save goes. target is a heap block (null when the path is written
// directly): the regular file that the new file replaces, a symbolic link
// resolved to the file it names.
struct Destination {
    char *target;
    bool existed;
    struct stat old; // the replaced file's status, when it existed
};

// The stream's buffer. The image library interleaves an RGB frame straight
// into it and gathers what comes in small pieces (the header, luma rows)
// there, so its size sets the number of system calls: the stdio default
// (4 KiB) cost about 225 per frame, this one 15.
constexpr std::size_t kStreamBuffer = std::size_t{64} << 10;

// What a replaced file had that the new one takes over once its contents are
// written (take_over_extras).
struct Replaced {
    const char *path;
    mode_t mode;
};

void take_over_extras(int fd, const Replaced &old) noexcept;

// Writes the image into a stream of its own and closes it. True only when the
// writer, the flush, the stream's error flag and the close all succeeded: a
// full disk may show in any of them. When the file replaces another, that
// file's attributes and mode bits are given to it after the last byte is
// written, since writing would clear setuid and setgid again.
bool write_and_close(std::FILE *stream, const ox_image *output, const Replaced *replaced) noexcept {
    char *buffer = static_cast<char *>(std::malloc(kStreamBuffer));
    if (buffer != nullptr && std::setvbuf(stream, buffer, _IOFBF, kStreamBuffer) != 0) {
        std::free(buffer);
        buffer = nullptr; // the stream keeps its own buffer: slower, still right
    }
    const bool written = ox_file_write(stream, output) == 0;
    const bool flushed = std::fflush(stream) == 0;
    const bool stream_ok = std::ferror(stream) == 0;
    if (written && flushed && stream_ok && replaced != nullptr) {
        take_over_extras(fileno(stream), *replaced);
    }
    const bool closed = std::fclose(stream) == 0;
    std::free(buffer);
    return written && flushed && stream_ok && closed;
}

Outcome write_directly(const ox_image *output, const char *path) noexcept {
    std::FILE *stream = std::fopen(path, "w");
    if (stream == nullptr) {
        return Outcome::not_opened;
    }
    return write_and_close(stream, output, nullptr) ? Outcome::saved : Outcome::not_written;
}

// Whether following the symbolic links of path reaches a link of the proc
// file system: a descriptor's magic link, whose "target" is an open file
// rather than a name. Each link is looked at where it lives (the directory
// part of the path so far, itself followed), so /dev/stdout -> /proc/self/fd/1
// and /dev/fd/1 are both found. On doubt (a broken or looping chain, a name
// too long) the answer is yes, which writes the path directly as fopen would.
bool passes_through_descriptor(const char *path) noexcept {
    constexpr long kProcMagic = 0x9fa0; // PROC_SUPER_MAGIC
    constexpr int kMaxHops = 40;        // the kernel's own limit on a chain
    char current[PATH_MAX];
    char link[PATH_MAX];
    if (std::strlen(path) >= sizeof current) {
        return true;
    }
    std::strcpy(current, path);
    for (int hop = 0; hop < kMaxHops; ++hop) {
        struct stat status {};
        if (lstat(current, &status) != 0) {
            return true;
        }
        if (!S_ISLNK(status.st_mode)) {
            return false;
        }
        char *slash = std::strrchr(current, '/');
        const std::size_t dir_length = slash != nullptr ? static_cast<std::size_t>(slash - current) + 1 : 0;
        char dir[PATH_MAX];
        std::memcpy(dir, current, dir_length);
        dir[dir_length] = '\0';
        struct statfs where {};
        if (statfs(dir_length > 0 ? dir : ".", &where) != 0 || where.f_type == kProcMagic) {
            return true;
        }
        const ssize_t length = readlink(current, link, sizeof link - 1);
        if (length <= 0) {
            return true;
        }
        link[length] = '\0';
        if (link[0] == '/') {
            std::memcpy(current, link, static_cast<std::size_t>(length) + 1);
        } else if (dir_length + static_cast<std::size_t>(length) < sizeof current) {
            std::memcpy(current + dir_length, link, static_cast<std::size_t>(length) + 1);
        } else {
            return true;
        }
    }
    return true;
}

// Decides how the path is written. False only when memory runs out.
bool plan_destination(const char *path, Destination &destination) noexcept {
    destination.target = nullptr;
    destination.existed = false;
    const std::size_t length = std::strlen(path);
    // "" and "dir/" name no file that could be made; fopen says so.
    if (length == 0 || path[length - 1] == '/') {
        return true;
    }
    struct stat status {};
    if (lstat(path, &status) != 0) {
        // Nothing there yet: made through a new file like any other. Other
        // errors (a missing search right, a file used as a directory) fail
        // the same way for fopen, which reports them.
        if (errno == ENOENT) {
            destination.target = strdup(path);
            return destination.target != nullptr;
        }
        return true;
    }
    if (S_ISLNK(status.st_mode)) {
        // A link to a regular file: the file is replaced and the link kept.
        // A link to anything else, or to nothing, is written through as fopen
        // does.
        // So is a descriptor's link (/dev/stdout, /dev/fd/N, /proc/self/fd/N):
        // a file open as standard output must be written through that
        // descriptor's file, not replaced under the program's feet.
        struct stat linked {};
        if (stat(path, &linked) != 0 || !S_ISREG(linked.st_mode) || passes_through_descriptor(path)) {
            return true;
        }
        destination.target = realpath(path, nullptr);
        if (destination.target == nullptr) {
            return errno != ENOMEM;
        }
        status = linked;
    } else if (!S_ISREG(status.st_mode)) {
        return true;
    } else {
        destination.target = strdup(path);
        if (destination.target == nullptr) {
            return false;
        }
    }
    // A file that this process may not write keeps fopen's refusal: it is
    // not replaced just because its directory is writable.
    if (faccessat(AT_FDCWD, destination.target, W_OK, AT_EACCESS) != 0) {
        std::free(destination.target);
        destination.target = nullptr;
        return true;
    }
    destination.existed = true;
    destination.old = status;
    return true;
}

// Twelve characters of [0-9A-Za-z] that no other process can guess. From the
// kernel's generator, never from random(): the caller's seeded stream must
// not move.
void random_suffix(char *out, std::size_t count, uint64_t attempt) noexcept {
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char bytes[16] = {};
    const std::size_t wanted = count < sizeof bytes ? count : sizeof bytes;
    if (getrandom(bytes, wanted, GRND_NONBLOCK) != static_cast<ssize_t>(wanted)) {
        // No entropy yet (early boot): a mix of clock, process and attempt
        // still makes a clash unlikely, and O_EXCL makes one harmless.
        struct timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                     (static_cast<uint64_t>(getpid()) << 40) ^ (attempt * 0x9E3779B97F4A7C15ULL);
        for (std::size_t i = 0; i < wanted; ++i) {
            x += 0x9E3779B97F4A7C15ULL;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            bytes[i] = static_cast<unsigned char>(z ^ (z >> 31));
        }
    }
    for (std::size_t i = 0; i < wanted; ++i) {
        out[i] = kAlphabet[bytes[i] % (sizeof kAlphabet - 1)];
    }
}

// Makes the new file ".<name>.<12 random characters>" beside target, with
// the permission bits that fopen would give a new file (0666 less the umask,
// or the directory's default ACL), and returns its descriptor, -1 with errno
// on failure. The name is written into a fresh heap block at *name.
int create_beside(const char *target, char **name) noexcept {
    constexpr std::size_t kSuffix = 12;
    // A long file name is shortened in the temporary's, which must still fit
    // the file system's 255-byte limit.
    constexpr std::size_t kMaxBase = 200;
    const char *slash = std::strrchr(target, '/');
    const std::size_t dir_length = slash != nullptr ? static_cast<std::size_t>(slash - target) + 1 : 0;
    const char *base = target + dir_length;
    const std::size_t base_length = strnlen(base, kMaxBase);
    const std::size_t size = dir_length + 1 + base_length + 1 + kSuffix + 1;
    char *temporary = static_cast<char *>(std::malloc(size));
    if (temporary == nullptr) {
        errno = ENOMEM;
        return -1;
    }
    char *p = temporary;
    std::memcpy(p, target, dir_length);
    p += dir_length;
    *p++ = '.';
    std::memcpy(p, base, base_length);
    p += base_length;
    *p++ = '.';
    char *suffix = p;
    suffix[kSuffix] = '\0';
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        random_suffix(suffix, kSuffix, static_cast<uint64_t>(attempt));
        const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *name = temporary;
            return fd;
        }
        if (errno != EEXIST) {
            break;
        }
    }
    const int error = errno;
    std::free(temporary);
    errno = error;
    return -1;
}

// Gives the new file the replaced file's permission bits, owner and group, so
// that replacing it changes no more than writing into it would. False when
// that cannot be done (another user's file this process may only write).
// Only the permission bits here: setuid and setgid come once the file is
// written (take_over_extras), and never before its owner and group are set,
// as a change of owner clears them.
bool take_over_status(int fd, const struct stat &old) noexcept {
    if (fchmod(fd, old.st_mode & 0777) != 0) {
        return false;
    }
    struct stat made {};
    if (fstat(fd, &made) != 0) {
        return false;
    }
    if (made.st_uid == old.st_uid && made.st_gid == old.st_gid) {
        return true;
    }
    return fchown(fd, old.st_uid, old.st_gid) == 0;
}

// The names of a file's extended attributes, as listxattr gives them (each
// ended by a zero byte), in a heap block; null with *size 0 when it has none,
// the file system keeps none, or they cannot be read.
char *attribute_names(const char *path, ssize_t *size) noexcept {
    *size = 0;
    for (int attempt = 0; attempt < 4; ++attempt) { // the list may grow between the two calls
        const ssize_t wanted = listxattr(path, nullptr, 0);
        if (wanted <= 0) {
            return nullptr;
        }
        char *names = static_cast<char *>(std::malloc(static_cast<std::size_t>(wanted)));
        if (names == nullptr) {
            return nullptr;
        }
        const ssize_t got = listxattr(path, names, static_cast<std::size_t>(wanted));
        if (got >= 0) {
            *size = got;
            return names;
        }
        std::free(names);
        if (errno != ERANGE) {
            return nullptr;
        }
    }
    return nullptr;
}

bool has_name(const char *names, ssize_t size, const char *name) noexcept {
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        if (std::strcmp(names + at, name) == 0) {
            return true;
        }
    }
    return false;
}

// Copies the extended attributes of the file at path onto fd: user
// attributes, POSIX ACLs, and those of the security and trusted name spaces
// where this process may set them. Each that cannot be read or set is left
// out; the save goes on without it.
void copy_attributes(const char *path, int fd) noexcept {
    ssize_t size = 0;
    char *names = attribute_names(path, &size);
    for (ssize_t at = 0; at < size; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char *name = names + at;
        const ssize_t wanted = getxattr(path, name, nullptr, 0);
        if (wanted < 0) {
            continue;
        }
        // An attribute may be empty; malloc(0) may give null, so one byte more.
        char *value = static_cast<char *>(std::malloc(static_cast<std::size_t>(wanted) + 1));
        if (value == nullptr) {
            continue;
        }
        const ssize_t got = getxattr(path, name, value, static_cast<std::size_t>(wanted));
        if (got >= 0) {
            fsetxattr(fd, name, value, static_cast<std::size_t>(got), 0);
        }
        std::free(value);
    }
    // A new file inherits the directory's default ACL; the file it replaces
    // had none of its own, so neither has the new one.
    constexpr const char *kAccessAcl = "system.posix_acl_access";
    if (!has_name(names, size, kAccessAcl)) {
        fremovexattr(fd, kAccessAcl);
    }
    std::free(names);
}

void take_over_extras(int fd, const Replaced &old) noexcept {
    copy_attributes(old.path, fd);
    // Last: an ACL set above rewrites the permission bits, and the kernel may
    // have cleared setgid on the way. What it refuses here (setgid outside
    // the process's groups) stays off; the permission bits are already set.
    fchmod(fd, old.mode & 07777);
}

// Writes the image into a new file beside the destination and renames it into
// place. Falls back to writing the path directly where that is what fopen
// would have done and no new file can stand in for the old one.
Outcome write_replacing(const ox_image *output, const Destination &destination) noexcept {
    if (destination.target == nullptr) {
        return Outcome::write_directly;
    }
    char *temporary = nullptr;
    const int fd = create_beside(destination.target, &temporary);
    if (fd < 0) {
        // A file that may be written in a directory that may not: the old way
        // is the only way. Anything else (no space for even an empty file, no
        // such directory) fails here, before the old file is touched.
        if (destination.existed && (errno == EACCES || errno == EPERM)) {
            return Outcome::write_directly;
        }
        return Outcome::not_opened;
    }
    if (destination.existed && !take_over_status(fd, destination.old)) {
        close(fd);
        unlink(temporary);
        std::free(temporary);
        return Outcome::write_directly;
    }
    std::FILE *stream = fdopen(fd, "w");
    if (stream == nullptr) {
        close(fd);
        unlink(temporary);
        std::free(temporary);
        return Outcome::not_opened;
    }
    Outcome outcome = Outcome::saved;
    const Replaced replaced{destination.target, destination.old.st_mode};
    if (!write_and_close(stream, output, destination.existed ? &replaced : nullptr)) {
        unlink(temporary);
        outcome = Outcome::not_written;
    } else if (rename(temporary, destination.target) != 0) {
        const int error = errno;
        unlink(temporary);
        // A file mounted over (a container's bound file) cannot be replaced,
        // only written.
        outcome = error == EBUSY || error == EXDEV ? Outcome::write_directly : Outcome::not_written;
    }
    std::free(temporary);
    return outcome;
}

} // namespace

SY_EXPORT int32_t sy_saver_to_disk(const ox_image *image, const char *path) noexcept {
    if (image == nullptr) {
        SAVER_REPORT("sy_saver_to_disk", "Can't save file '%s'. Image is %p.", shown(path),
                     static_cast<const void *>(image));
        return 0;
    }
    const int32_t format = ox_image_get_format(image);
    if (!format_supported(format)) {
        SAVER_REPORT("sy_saver_to_disk", "Image format (%d) not supported.", static_cast<int>(format));
        return 0;
    }
    // Made before the file is opened: when there is nothing to write, an
    // existing file at the path must not be touched for nothing.
    ox_image *output = image_to_write(image, format);
    if (output == nullptr) {
        SAVER_REPORT("sy_saver_to_disk", "Can't convert image for file '%s'.", shown(path));
        return 0;
    }
    Outcome outcome = Outcome::not_opened;
    if (path != nullptr) {
        Destination destination{};
        outcome = plan_destination(path, destination) ? write_replacing(output, destination) : Outcome::not_opened;
        if (outcome == Outcome::write_directly) {
            outcome = write_directly(output, path);
        }
        std::free(destination.target);
    }
    ox_image_delete(output);
    switch (outcome) {
    case Outcome::saved:
        return 1;
    case Outcome::not_written:
        SAVER_REPORT("sy_saver_to_disk", "Can't write file \"%s\".", shown(path));
        return 0;
    default:
        SAVER_REPORT("sy_saver_to_disk", "Can't open file \"%s\" for writing.", shown(path));
        return 0;
    }
}

SY_EXPORT char *sy_saver_create_temp_dir(const char *prefix) noexcept {
    if (prefix == nullptr) {
        return nullptr;
    }
    const std::size_t prefix_length = std::strlen(prefix);
    if (prefix_length > static_cast<std::size_t>(SY_SAVER_MAX_PREFIX)) {
        SAVER_REPORT("sy_saver_create_temp_dir", "Prefix (%s) is too long. Max allowed length is %d.", prefix,
                     static_cast<int>(SY_SAVER_MAX_PREFIX));
        return nullptr;
    }
    char *name = static_cast<char *>(std::malloc(kNameBlock));
    if (name == nullptr) {
        return nullptr;
    }
    std::memcpy(name, prefix, prefix_length + 1);

    char *text = static_cast<char *>(std::malloc(kTimeBlock));
    if (text == nullptr) {
        std::free(name);
        return nullptr;
    }
    const std::time_t now = std::time(nullptr);
    // ctime_r fails for a time it cannot render (a year beyond its range). The
    // text is also bounded here, so that an unexpected rendering can never
    // run past either block.
    std::size_t text_length = 0;
    if (ctime_r(&now, text) != nullptr) {
        text_length = strnlen(text, kTimeBlock);
    }
    if (text_length == 0 || text_length == kTimeBlock || prefix_length + text_length > kNameBlock) {
        SAVER_REPORT("sy_saver_create_temp_dir", "Can't render the current time for prefix '%s'.", prefix);
        std::free(text);
        std::free(name);
        return nullptr;
    }
    // "Thu Jan  1 00:00:00 1970\n" becomes "Thu_Jan__1_00_00_00_1970": every
    // ':' and white space turned into '_', then the former newline dropped.
    for (std::size_t i = 0; i < text_length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':' || std::isspace(c) != 0) {
            text[i] = '_';
        }
    }
    text[text_length - 1] = '\0';
    std::memcpy(name + prefix_length, text, text_length);
    std::free(text);

    if (mkdir(name, 0755) != 0) {
        SAVER_REPORT("sy_saver_create_temp_dir", "mkdir failed for '%s'", name);
        std::free(name);
        return nullptr;
    }
    return name;
}

SY_EXPORT char *sy_saver_strip_extension(const char *name) noexcept {
    if (name == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(name);
    char *copy = static_cast<char *>(std::malloc(length + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, name, length + 1);
    // The first '.', not the last: "frame.0001.png" gives "frame".
    const char *dot = std::strchr(name, '.');
    if (dot != nullptr) {
        copy[dot - name] = '\0';
    }
    return copy;
}

// The exported names of the functions the library also calls itself
// (sy_self_calls_p.h).
SY_EXPORT_ALIAS(sy_saver_to_disk);
