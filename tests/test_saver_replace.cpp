// How sy_saver_to_disk puts a file in place: a regular file (or a path with
// nothing yet) is replaced by a new file written beside it, only once that
// file is whole, so a failed save leaves the old file byte for byte and no
// temporary behind. The image library's writer is interposed, to look at
// the directory while the save is under way and to make the write fail on
// demand; a small tmpfs (mounted when the test runs as root) fills for real.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "image_fixture.h"
#include "interpose.h"
#include "platform/logger.h"
#include "platform/vision.h"
#include "sy_saver.h"

namespace fs = std::filesystem;

namespace {

using sytest::read_file;
using sytest::write_file;

std::vector<std::string> g_formats;
// Runs inside the interposed writer, before the real one.
std::function<void()> g_during_write;
// The writer writes this many bytes and then fails, as a device that fills.
long g_fail_after = -1;

int capture_report(int32_t, const char *, const char *, int32_t, const char *format, ...) {
    g_formats.emplace_back(format != nullptr ? format : "<null>");
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int32_t ox_file_write(FILE *stream,
                                                                        const ox_image *image) PLATFORM_NOEXCEPT {
    using Fn = int32_t (*)(FILE *, const ox_image *);
    static const Fn next = sytest::next_definition<Fn>("ox_file_write");
    if (g_during_write) {
        g_during_write();
    }
    if (g_fail_after >= 0) {
        const std::string part(static_cast<std::size_t>(g_fail_after), 'x');
        std::fwrite(part.data(), 1, part.size(), stream);
        return -1;
    }
    return next(stream, image);
}

namespace {

using sytest::ImagePtr;
using sytest::make_image;

constexpr const char *kOpen = "Can't open file \"%s\" for writing.";
constexpr const char *kWrite = "Can't write file \"%s\".";

ImagePtr patterned(int32_t format, int32_t w, int32_t h, int seed) {
    ImagePtr image = make_image(format, w, h);
    const int32_t planes = format == IMAGE_FORMAT_LUMA ? 1 : 3;
    for (int32_t p = 0; p < planes; ++p) {
        int32_t stride = 0;
        uint8_t *row = ox_image_write_pixels_c(image.get(), p, &stride);
        for (int32_t y = 0; y < h; ++y, row += stride) {
            for (int32_t x = 0; x < w; ++x) {
                row[x] = static_cast<uint8_t>(seed + 3 * x + 5 * y + 7 * p);
            }
        }
    }
    return image;
}

std::set<std::string> names_in(const std::string &dir) {
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

mode_t mode_of(const std::string &path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class SaverReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_reporter_ = logger_reporter;
        saved_level_ = logger_level;
        logger_reporter = capture_report;
        logger_level = 0;
        g_formats.clear();
        char pattern[] = "/tmp/sy_replace_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        g_during_write = nullptr;
        g_fail_after = -1;
        logger_reporter = saved_reporter_;
        logger_level = saved_level_;
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string at(const std::string &name) const { return dir_ + "/" + name; }

    std::string dir_;

private:
    logger_reporter_fn saved_reporter_ = nullptr;
    int32_t saved_level_ = 0;
};

TEST_F(SaverReplaceTest, TheOldFileStandsUntilTheNewOneIsWholeThenOnlyTheNewOneRemains) {
    const std::string path = at("frame.ppm");
    write_file(path, "old contents");
    std::set<std::string> during;
    std::string old_during;
    g_during_write = [&] {
        during = names_in(dir_);
        old_during = read_file(path);
    };
    ImagePtr image = patterned(IMAGE_FORMAT_RGB, 9, 4, 1);
    ASSERT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
    // While the image was written the old file was intact, and the new one a
    // hidden file with an unguessable name beside it.
    EXPECT_EQ(old_during, "old contents");
    ASSERT_EQ(during.size(), 2u);
    during.erase("frame.ppm");
    EXPECT_TRUE(std::regex_match(*during.begin(), std::regex(R"(\.frame\.ppm\.[0-9A-Za-z]{12})"))) << *during.begin();
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"frame.ppm"});
    EXPECT_EQ(read_file(path).substr(0, 11), "P6\n9 4\n255\n");
    EXPECT_EQ(read_file(path).size(), 11u + 9 * 4 * 3);
    EXPECT_TRUE(g_formats.empty());
}

TEST_F(SaverReplaceTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    ImagePtr image = patterned(IMAGE_FORMAT_LUMA, 64, 64, 2);
    const std::string path = at("kept.pgm");
    ASSERT_EQ(sy_saver_to_disk(patterned(IMAGE_FORMAT_LUMA, 5, 5, 9).get(), path.c_str()), 1);
    const std::string old = read_file(path);
    for (const long written : {0L, 100L, 5000L}) {
        SCOPED_TRACE(written);
        g_formats.clear();
        g_fail_after = written;
        EXPECT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 0);
        EXPECT_EQ(g_formats, std::vector<std::string>{kWrite});
        EXPECT_EQ(read_file(path), old);
        EXPECT_EQ(names_in(dir_), std::set<std::string>{"kept.pgm"});
    }
    // A path with nothing yet gets no file at all.
    g_formats.clear();
    EXPECT_EQ(sy_saver_to_disk(image.get(), at("new.pgm").c_str()), 0);
    EXPECT_EQ(g_formats, std::vector<std::string>{kWrite});
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"kept.pgm"});
}

TEST_F(SaverReplaceTest, ModesAreWhatFopenWouldHaveLeft) {
    ImagePtr image = patterned(IMAGE_FORMAT_LUMA, 3, 3, 3);
    // A new file: 0666 less the umask.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const std::string path = at("new_" + std::to_string(mask) + ".pgm");
        const mode_t saved = umask(mask);
        EXPECT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
        umask(saved);
        EXPECT_EQ(mode_of(path), 0666 & ~mask);
    }
    // An existing file keeps its own, whatever the umask, setuid, setgid and
    // sticky bits included. The file is this process's own, in its own group,
    // so the bits that chmod set are the ones the save may set: all of them
    // as root, and for an ordinary user whatever the kernel let chmod keep.
    const std::string path = at("existing.pgm");
    write_file(path, "old");
    const mode_t saved = umask(077);
    for (const mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0777}, mode_t{04755}, mode_t{02775}, mode_t{01777},
                              mode_t{06750}, mode_t{07600}}) {
        SCOPED_TRACE(std::to_string(mode >> 9) + std::to_string((mode >> 6) & 7) + std::to_string((mode >> 3) & 7) +
                     std::to_string(mode & 7));
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        const mode_t before = mode_of(path);
        if (geteuid() == 0) {
            ASSERT_EQ(before, mode);
        }
        EXPECT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
        EXPECT_EQ(mode_of(path), before);
        EXPECT_EQ(read_file(path).substr(0, 2), "P5");
    }
    umask(saved);
}

// The raw value of an extended attribute, or nullopt when the file has none
// of that name.
std::optional<std::string> attribute(const std::string &path, const char *name) {
    const ssize_t size = getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) {
        return std::nullopt;
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    if (getxattr(path.c_str(), name, value.data(), value.size()) != size) {
        return std::nullopt;
    }
    return value;
}

// A POSIX ACL in the kernel's attribute form: version 2, then entries of tag,
// permissions and id, little-endian.
std::string acl_value(const std::vector<std::array<uint32_t, 3>> &entries) {
    std::string out;
    auto put = [&](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            out.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
        }
    };
    put(2, 4);
    for (const auto &[tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return out;
}

constexpr uint32_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclMask = 0x10, kAclOther = 0x20;
constexpr uint32_t kAclAnyone = 0xffffffffu;

TEST_F(SaverReplaceTest, ExtendedAttributesAndAclsSurviveAReplace) {
    ImagePtr image = patterned(IMAGE_FORMAT_LUMA, 3, 3, 10);
    const std::string path = at("tagged.pgm");
    write_file(path, "old");
    constexpr char kTag[] = "made by\0 the camera rig";
    const std::string tag(kTag, sizeof kTag - 1); // any bytes, a zero among them
    if (setxattr(path.c_str(), "user.sy.origin", tag.data(), tag.size(), 0) != 0) {
        GTEST_SKIP() << dir_ << " keeps no user attributes (errno " << errno << ")";
    }
    ASSERT_EQ(setxattr(path.c_str(), "user.sy.empty", "", 0, 0), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
    EXPECT_EQ(read_file(path).substr(0, 2), "P5");
    EXPECT_EQ(attribute(path, "user.sy.origin"), tag);
    EXPECT_EQ(attribute(path, "user.sy.empty"), std::string());
    EXPECT_EQ(mode_of(path), 0640u);

    // An access ACL granting one more user, and a default ACL on the
    // directory, which a new file would inherit: the replaced file keeps its
    // own ACL, and one that had none does not gain the directory's.
    const std::string acl = acl_value({{kAclUserObj, 6, kAclAnyone},
                                       {kAclUser, 6, 54321},
                                       {kAclGroupObj, 4, kAclAnyone},
                                       {kAclMask, 6, kAclAnyone},
                                       {kAclOther, 0, kAclAnyone}});
    if (setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        GTEST_SKIP() << dir_ << " keeps no POSIX ACLs (errno " << errno << ")";
    }
    const auto kept_acl = attribute(path, "system.posix_acl_access");
    const mode_t acl_mode = mode_of(path);
    const std::string inherited = acl_value({{kAclUserObj, 7, kAclAnyone},
                                             {kAclUser, 7, 11111},
                                             {kAclGroupObj, 5, kAclAnyone},
                                             {kAclMask, 7, kAclAnyone},
                                             {kAclOther, 5, kAclAnyone}});
    ASSERT_EQ(setxattr(dir_.c_str(), "system.posix_acl_default", inherited.data(), inherited.size(), 0), 0);
    const std::string plain = at("plain.pgm");
    write_file(plain, "old"); // inherits the default ACL, which is taken off again
    ASSERT_EQ(removexattr(plain.c_str(), "system.posix_acl_access"), 0);
    ASSERT_EQ(chmod(plain.c_str(), 0600), 0);

    ASSERT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
    ASSERT_EQ(sy_saver_to_disk(image.get(), plain.c_str()), 1);
    EXPECT_EQ(attribute(path, "system.posix_acl_access"), kept_acl);
    EXPECT_EQ(mode_of(path), acl_mode);
    EXPECT_EQ(attribute(path, "user.sy.origin"), tag);
    EXPECT_EQ(attribute(plain, "system.posix_acl_access"), std::nullopt);
    EXPECT_EQ(mode_of(plain), 0600u);
}

TEST_F(SaverReplaceTest, ALinkToAFileReplacesTheFileAndKeepsTheLink) {
    fs::create_directory(at("real"));
    const std::string file = at("real/target.pgm");
    write_file(file, "old");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    fs::create_symlink("real/target.pgm", at("link.pgm"));
    ImagePtr image = patterned(IMAGE_FORMAT_LUMA, 4, 2, 4);
    ASSERT_EQ(sy_saver_to_disk(image.get(), at("link.pgm").c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(at("link.pgm")));
    EXPECT_EQ(fs::read_symlink(at("link.pgm")), "real/target.pgm");
    EXPECT_EQ(read_file(file).substr(0, 9), "P5\n4 2\n25");
    EXPECT_EQ(mode_of(file), 0640u);
    // The new file was made beside the target, not beside the link.
    EXPECT_EQ(names_in(at("real")), std::set<std::string>{"target.pgm"});
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"link.pgm", "real"}));

    // A dangling link is written through, as fopen does: the file it names
    // is made.
    fs::create_symlink("real/made.pgm", at("dangling.pgm"));
    ASSERT_EQ(sy_saver_to_disk(image.get(), at("dangling.pgm").c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(at("dangling.pgm")));
    EXPECT_EQ(read_file(at("real/made.pgm")), read_file(file));
}

TEST_F(SaverReplaceTest, AFifoIsWrittenDirectly) {
    const std::string path = at("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // The reading end is opened first, so that the save's open does not wait,
    // and the image fits the pipe's buffer, so that no write does: no second
    // thread or process (some emulators cannot start either).
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ImagePtr image = patterned(IMAGE_FORMAT_LUMA, 100, 100, 5);
    EXPECT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
    std::string received(20000, '\0');
    const ssize_t got = read(reader, received.data(), received.size());
    close(reader);
    ASSERT_EQ(got, 15 + 100 * 100);
    EXPECT_EQ(received.substr(0, 15), "P5\n100 100\n255\n");
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"pipe"});
}

TEST_F(SaverReplaceTest, AFileOpenAsADescriptorIsWrittenThroughItNotReplaced) {
    // As /dev/stdout is when standard output goes to a file: replacing that
    // file would leave the program writing into an unlinked one.
    const std::string path = at("stdout.pgm");
    ImagePtr image = patterned(IMAGE_FORMAT_LUMA, 4, 4, 8);
    for (const std::string prefix : {"/proc/self/fd/", "/dev/fd/"}) {
        SCOPED_TRACE(prefix);
        write_file(path, "old");
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        struct stat before {};
        ASSERT_EQ(fstat(fd, &before), 0);
        EXPECT_EQ(sy_saver_to_disk(image.get(), (prefix + std::to_string(fd)).c_str()), 1);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        close(fd);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_file(path).substr(0, 11), "P5\n4 4\n255\n");
        EXPECT_EQ(names_in(dir_), std::set<std::string>{"stdout.pgm"});
    }
}

TEST_F(SaverReplaceTest, AMissingDirectoryOrAnUnwritableOneIsAnOpenFailure) {
    ImagePtr image = patterned(IMAGE_FORMAT_LUMA, 3, 3, 6);
    EXPECT_EQ(sy_saver_to_disk(image.get(), at("missing/a.pgm").c_str()), 0);
    EXPECT_EQ(sy_saver_to_disk(image.get(), (dir_ + "/").c_str()), 0);
    EXPECT_EQ(sy_saver_to_disk(image.get(), ""), 0);
    EXPECT_EQ(g_formats, (std::vector<std::string>{kOpen, kOpen, kOpen}));
    if (geteuid() != 0) {
        // Root writes everywhere: this part needs an ordinary user.
        fs::create_directory(at("locked"));
        write_file(at("locked/old.pgm"), "old");
        ASSERT_EQ(chmod(at("locked").c_str(), 0555), 0);
        g_formats.clear();
        EXPECT_EQ(sy_saver_to_disk(image.get(), at("locked/new.pgm").c_str()), 0);
        EXPECT_EQ(g_formats, std::vector<std::string>{kOpen});
        // A writable file in it is still written, in place.
        EXPECT_EQ(sy_saver_to_disk(image.get(), at("locked/old.pgm").c_str()), 1);
        EXPECT_EQ(read_file(at("locked/old.pgm")).substr(0, 2), "P5");
        ASSERT_EQ(chmod(at("locked").c_str(), 0755), 0);
    }
}

// ---- A file system that fills ------------------------------------------

// A tmpfs of a few hundred KiB mounted on a fresh directory, unmounted and
// removed again at the end. Needs root (or CAP_SYS_ADMIN); the test that
// uses it is skipped otherwise.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const char *size) {
        char pattern[] = "/tmp/sy_fullfs_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        dir_ = pattern;
        const std::string options = std::string("size=") + size + ",mode=0755";
        if (mount("sy_saver_test", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            error_ = errno;
            rmdir(dir_.c_str());
        }
    }
    ~SmallFileSystem() {
        if (mounted_) {
            umount2(dir_.c_str(), MNT_DETACH);
            rmdir(dir_.c_str());
        }
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool mounted() const { return mounted_; }
    int error() const { return error_; }
    const std::string &dir() const { return dir_; }

private:
    std::string dir_;
    bool mounted_ = false;
    int error_ = 0;
};

// Fills the file system with one file until at most `left` bytes remain.
void fill_leaving(const std::string &path, std::size_t left) {
    std::FILE *f = std::fopen(path.c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::vector<char> block(4096, 'f');
    for (;;) {
        const std::size_t before = static_cast<std::size_t>(std::ftell(f));
        const std::size_t free_bytes = fs::space(fs::path(path).parent_path()).available;
        if (free_bytes <= left) {
            break;
        }
        if (std::fwrite(block.data(), 1, block.size(), f) != block.size()) {
            std::clearerr(f);
            ASSERT_EQ(ftruncate(fileno(f), static_cast<off_t>(before)), 0);
            break;
        }
    }
    std::fclose(f);
}

TEST_F(SaverReplaceTest, OnAFullFileSystemTheOldFileSurvivesByteForByte) {
    SmallFileSystem small("320k");
    if (!small.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs (errno " << small.error() << "); needs root";
    }
    const std::string path = small.dir() + "/frame.ppm";
    ImagePtr old_image = patterned(IMAGE_FORMAT_RGB, 160, 120, 7); // 57615 bytes
    ASSERT_EQ(sy_saver_to_disk(old_image.get(), path.c_str()), 1);
    const std::string old = read_file(path);
    ASSERT_EQ(old.size(), 57615u);

    // Larger than what is left, in both cases: no room at all, and room for
    // a good part of the new file.
    ImagePtr big = patterned(IMAGE_FORMAT_YC, 200, 150, 8); // 90015 bytes as RGB
    for (const std::size_t left : {std::size_t{0}, std::size_t{64} << 10}) {
        SCOPED_TRACE(left);
        fill_leaving(small.dir() + "/filler", left);
        g_formats.clear();
        EXPECT_EQ(sy_saver_to_disk(big.get(), path.c_str()), 0);
        ASSERT_EQ(g_formats.size(), 1u);
        EXPECT_TRUE(g_formats[0] == kWrite || g_formats[0] == kOpen) << g_formats[0];
        EXPECT_EQ(read_file(path), old);
        EXPECT_EQ(names_in(small.dir()), (std::set<std::string>{"filler", "frame.ppm"}));
        // And a new path gets nothing.
        EXPECT_EQ(sy_saver_to_disk(big.get(), (small.dir() + "/new.ppm").c_str()), 0);
        EXPECT_EQ(names_in(small.dir()), (std::set<std::string>{"filler", "frame.ppm"}));
        fs::remove(small.dir() + "/filler");
    }
    // With the room back, the same save succeeds.
    EXPECT_EQ(sy_saver_to_disk(big.get(), path.c_str()), 1);
    EXPECT_EQ(read_file(path).size(), 90015u);
}

} // namespace
