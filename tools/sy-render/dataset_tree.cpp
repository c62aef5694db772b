/*
 * Keeps a dataset directory consistent while several processes work in it. Locks are single bytes
 * of one file, polled so that a stop signal can end the wait. Whether a sequence is complete is
 * judged from its files alone, with the cheap exact comparison of seqinfo.ini first and the
 * per-frame checks after it. Removal and replacement both rely on rename within one directory: old
 * entries are moved aside before they are deleted, and new text is written beside its target
 * before it takes the name.
 */
#include "dataset_tree.h"

#include <algorithm>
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

// Locks or unlocks the one byte at offset slot, so different slots never conflict. These locks
// belong to the process: they don't exclude its own threads from each other, and closing any
// descriptor of the lock file in this process drops them all.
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

// Closing the descriptor also releases every slot this process still holds.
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
        // EACCES and EAGAIN both mean that another process holds the byte, depending on the
        // system, and EINTR is only an interruption. These three lead to another try after the
        // pause.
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
    // Reached only when the file system keeps no locks, found out now or in an earlier call, since
    // works_ is never set back. The slot is then granted unless a stop signal has come.
    return stop_signal() == 0;
}

void DatasetLock::unlock(long slot) {
    if (works_) {
        set_lock(fd_, F_UNLCK, slot, false);
    }
}

bool is_directory(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The size of a regular file, or -1.
off_t file_size(const std::string &path) {
    // The -1 for a missing or non-regular file differs from the 0 of an empty one, and rows_whole
    // depends on that: an empty row file is whole, a missing one is not.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

// Every frame's file in folder, 1..frames, there and not empty; of exactly
// `exact` bytes where that is known (> 0).
bool frames_whole(const std::string &path, const std::string &folder, const std::string &ext, int32_t frames,
                  off_t exact) {
    // Frames are numbered from 1, and a count of 0 passes without looking at the disk.
    for (int32_t n = 1; n <= frames; ++n) {
        const off_t size = file_size(path + "/" + frame_file(folder, n, ext));
        if (size <= 0 || (exact > 0 && size != exact)) {
            return false;
        }
    }
    return true;
}

// The library's binary PPM (P6) or PGM (P5) of the frame, header and samples.
off_t netpbm_size(const SequenceShape &s, int32_t channels) {
    // P5 and P6 headers have the same length, so one string serves both. A 1920 x 1080 frame with
    // 3 channels has a 17-byte header and 6220800 sample bytes, 6220817 in all.
    const std::string header = "P6\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n255\n";
    return static_cast<off_t>(header.size()) + static_cast<off_t>(s.width) * s.height * channels;
}

// A row file holds whole rows only: empty, or ending with a newline.
bool rows_whole(const std::string &path) {
    const off_t size = file_size(path);
    if (size <= 0) {
        return size == 0;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char last = 0;
    // Reading the last byte alone is enough to tell a row cut short, however large the file is.
    const bool ok = fd >= 0 && pread(fd, &last, 1, size - 1) == 1 && last == '\n';
    if (fd >= 0) {
        ::close(fd);
    }
    return ok;
}

// The stream: its header line, then "FRAME\n" and the samples of every frame
// (4:4:4, or for luma 4:2:0 with its chroma planes rounded up).
bool stream_whole(const std::string &path, const SequenceShape &s) {
    bool exists = false;
    const std::string text = read_head(path, 256, exists);
    // The header line must end within the 256 bytes read, otherwise the stream counts as
    // incomplete.
    const size_t header = text.find('\n');
    if (!exists || text.compare(0, 10, "YUV4MPEG2 ") != 0 || header == std::string::npos) {
        return false;
    }
    const off_t w = s.width;
    const off_t h = s.height;
    // Rounding up matters for odd sizes: a 5 x 3 luma frame has 15 bytes plus two chroma planes of
    // 3 x 2, so 27. The 6 added below is the length of "FRAME\n".
    const off_t frame = s.luma ? w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2) : 3 * w * h;
    return file_size(path) == static_cast<off_t>(header + 1) + s.frames * (6 + frame);
}

} // namespace

bool is_whole(const std::string &path, const SequenceShape &s) {
    const OutputSettings &o = s.outputs;
    const std::string ext = image_ext(o, s.luma);
    // The seqinfo.ini of a run that did every frame, under this name.
    bool exists = false;
    const std::string info = read_head(path + "/seqinfo.ini", 4096, exists);
    const std::string expected = "[Sequence]\nname=" + s.name + "\nimDir=img1\nframeRate=" + std::to_string(s.fps) +
                                 "\nseqLength=" + std::to_string(s.frames) + "\nimWidth=" + std::to_string(s.width) +
                                 "\nimHeight=" + std::to_string(s.height) + "\nimExt=" + ext + "\n";
    // The whole text must match, so a sequence made with another size, frame rate, length or image
    // format is rejected here, before any frame is looked at.
    if (!exists || info != expected) {
        return false;
    }
    // Only PPM and PGM sizes can be computed in advance. PNG files vary with their content, so 0
    // is passed and they need only be non-empty.
    const bool ppm = o.image_format == ImageFormat::ppm;
    if (!frames_whole(path, "img1", ext, s.frames, ppm ? netpbm_size(s, s.luma ? 1 : 3) : 0)) {
        return false;
    }
    if (o.overlay && !frames_whole(path, "overlay", ppm ? ".ppm" : ".png", s.frames, ppm ? netpbm_size(s, 3) : 0)) {
        return false;
    }
    if (!rows_whole(path + "/gt/gt.txt") || (o.detections && !rows_whole(path + "/det/det.txt")) ||
        (o.masks && !rows_whole(path + "/gt/gt_mots.txt")) || (s.camera && !rows_whole(path + "/gt/camera.txt"))) {
        return false;
    }
    // The id maps, the flow of every frame but the last (of its exact
    // size), and the COCO file, which is written whole at the end.
    const off_t flo = 12 + (off_t{s.width} * s.height * 8);
    if ((o.id_maps && !frames_whole(path, "ids", ".png", s.frames, 0)) ||
        (o.flow && !frames_whole(path, "flow", ".flo", s.frames - 1, flo)) ||
        (o.coco && file_size(path + "/annotations/instances.json") <= 0)) {
        return false;
    }
    // A stream sent to standard output leaves no file to check.
    return !o.y4m || o.y4m_stdout || stream_whole(path + "/sequence.y4m", s);
}

void remove_aside(const std::string &path) {
    // The aside name stays in the same directory, so the rename frees the original name in one
    // step, before the slow removal. The "-x" ending keeps it apart from the numbered names that
    // clear_partials makes.
    const std::string aside = parent_of(path) + "/." + base_name(path) + ".trash-" + std::to_string(getpid()) + "-x";
    std::error_code ec;
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        fs::remove_all(aside, ec);
    } else {
        fs::remove_all(path, ec);
    }
}

void clear_partials(const std::string &path) {
    const std::string dir = parent_of(path);
    const std::string name = base_name(path);
    std::error_code ec;
    // Names are collected before anything is touched, because renaming and deleting entries during
    // the scan could change what the iterator returns.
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
        // Entries that already carry the trash prefix were moved aside earlier and are deleted
        // directly. Others get the process id and a counter, such as .a.trash-42-0 and then
        // .a.trash-42-1, so several copies don't collide.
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
    // The temporary file lies in the target's directory because rename cannot cross file systems.
    const std::string pattern = parent_of(path) + "/." + base_name(path) + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
    }
    // mkstemp creates the file readable by its owner only, so the usual permissions are restored:
    // a mask of 022 gives 0644. The mask can only be read by setting it, hence the second call.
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
        // A write may take only part of the text, so done advances by what was accepted and the
        // loop continues from there.
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    int err = ok ? 0 : (errno != 0 ? errno : ENOSPC);
    // Some file systems report a failed write only at close, so its result is checked before the
    // rename replaces the old file.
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

// Removes every file with the prefix, whichever process made it, so it must not run while another
// process is writing path.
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
    return read_head(path, std::string::npos, exists);
}

std::string read_head(const std::string &path, size_t most, bool &exists) {
    exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    // Set as soon as the file opens, so an empty file, or one whose reading fails later, still
    // counts as existing, and the bytes read so far are returned.
    exists = true;
    std::string text;
    char buf[65536];
    while (text.size() < most) {
        // The request never exceeds what is left of most, so the text cannot grow past the limit.
        // read_text passes npos, which in effect sets none.
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, most - text.size()));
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
