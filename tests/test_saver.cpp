// Saving images, time-stamped directories and names without extensions.
// Every error report is captured by a reporter installed in the logger, so
// the exact arguments of each report can be checked; the backtrace call, the
// image library's copy and creation, and the C library's clock and time text
// are interposed to count calls or to make them fail on demand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "image_fixture.h"
#include "interpose.h"
#include "platform/logger.h"
#include "platform/vision.h"
#include "sy_color.h"
#include "sy_saver.h"

namespace fs = std::filesystem;

namespace {

using sytest::read_file;
using sytest::write_file;

// One captured call of the logger's reporter. The texts are copied into strings, so a report stays
// readable after the call that made it has returned.
struct Report {
    int32_t level;
    std::string file;
    std::string function;
    int32_t line;
    std::string format;
    std::string message;
};

// Filled by capture_report, which is a plain C callback with no object to write to, so the records
// have to be global. SetUp empties them, and tests that run several calls clear them in between.
std::vector<Report> g_reports;
// The depth passed to each backtrace call, in call order.
std::vector<int32_t> g_backtraces;
// Switches read by the interposed functions below. They are process-wide, so a case raises one
// just around the call it wants to fail, and TearDown lowers them again in case a test ends early.
bool g_fail_copy = false;
bool g_fail_create = false;
bool g_fail_ctime = false;
bool g_fixed_clock = false;
std::time_t g_clock = 0;

// Keeps the raw format beside the expanded message, so a test can tell a wrong format from wrong
// arguments. A null file or function becomes "<null>", because a std::string cannot be built from
// a null pointer. Messages are cut at 1023 characters.
int capture_report(int32_t level, const char *file, const char *function, int32_t line, const char *format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    g_reports.push_back({level, file != nullptr ? file : "<null>", function != nullptr ? function : "<null>", line,
                         format != nullptr ? format : "<null>", message});
    return 0;
}

// Expands an expected message with the same vsnprintf and buffer size as capture_report. Text that
// depends on the C library, such as a null pointer under %p, therefore comes out alike on both
// sides.
std::string formatted(const char *format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    return message;
}

} // namespace

// Counted, not forwarded: a backtrace on standard error says nothing a test
// could check.
extern "C" __attribute__((visibility("default"))) void logger_backtrace_stderr(int32_t depth) PLATFORM_NOEXCEPT {
    // The depth is kept so that a test can compare it with the logger_backtrace setting in force.
    g_backtraces.push_back(depth);
}

// Default visibility lets calls bind to this definition in place of the library's. The next
// definition is looked up on the first call and kept in the static, and calls go on to it unless
// g_fail_copy is set.
extern "C" __attribute__((visibility("default"))) ox_image *ox_image_copy(const ox_image *image, int32_t flags,
                                                                          void *reserved) PLATFORM_NOEXCEPT {
    using Fn = ox_image *(*)(const ox_image *, int32_t, void *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_copy");
    return g_fail_copy ? nullptr : next(image, flags, reserved);
}

// Works like the copy above, with a switch of its own, so that a failing copy and a failing
// creation can be provoked separately.
extern "C" __attribute__((visibility("default"))) ox_image *ox_image_create(int64_t time, int32_t format, int32_t flags,
                                                                            int32_t width, int32_t height,
                                                                            const int32_t *block) PLATFORM_NOEXCEPT {
    using Fn = ox_image *(*)(int64_t, int32_t, int32_t, int32_t, int32_t, const int32_t *);
    static const Fn next = sytest::next_definition<Fn>("ox_image_create");
    return g_fail_create ? nullptr : next(time, format, flags, width, height, block);
}

extern "C" __attribute__((visibility("default"))) std::time_t time(std::time_t *out) noexcept {
    using Fn = std::time_t (*)(std::time_t *);
    static const Fn next = sytest::next_definition<Fn>("time");
    if (!g_fixed_clock) {
        return next(out);
    }
    // time() hands its result back in two ways, through the pointer and as the return value. Both
    // must give the fixed clock, whichever one the caller reads.
    if (out != nullptr) {
        *out = g_clock;
    }
    return g_clock;
}

// Null is what ctime_r returns when it cannot render a time, so the caller sees an ordinary
// failure of the C library.
extern "C" __attribute__((visibility("default"))) char *ctime_r(const std::time_t *when, char *buffer) noexcept {
    using Fn = char *(*)(const std::time_t *, char *);
    static const Fn next = sytest::next_definition<Fn>("ctime_r");
    return g_fail_ctime ? nullptr : next(when, buffer);
}

namespace {

using sytest::ImagePtr;
using sytest::make_image;

// These formats are compared character for character with the ones the saver passes to the logger,
// and they also serve to build the expected messages. A change of wording in the saver has to be
// made here too.
constexpr const char *kNoImage = "Can't save file '%s'. Image is %p.";
constexpr const char *kFormat = "Image format (%d) not supported.";
constexpr const char *kConvert = "Can't convert image for file '%s'.";
constexpr const char *kOpen = "Can't open file \"%s\" for writing.";
constexpr const char *kWrite = "Can't write file \"%s\".";
constexpr const char *kPrefix = "Prefix (%s) is too long. Max allowed length is %d.";
constexpr const char *kMkdir = "mkdir failed for '%s'";
constexpr const char *kTime = "Can't render the current time for prefix '%s'.";

// The 24-character time text: "Thu_Jan__1_00_00_00_1970".
const std::regex kTimeText("[A-Z][a-z]{2}_[A-Z][a-z]{2}_(_[1-9]|[1-3][0-9])_[0-2][0-9]_[0-5][0-9]_[0-6][0-9]_[0-9]{4}");

// A pattern that differs in every sample and plane.
void fill_pattern(ox_image *image, int32_t planes, int32_t seed) {
    const int32_t w = ox_image_get_width(image);
    const int32_t h = ox_image_get_height(image);
    for (int32_t p = 0; p < planes; ++p) {
        int32_t stride = 0;
        uint8_t *row = ox_image_write_pixels_c(image, p, &stride);
        // A fatal assertion in a helper returns from the helper alone; the calling test carries
        // on.
        ASSERT_NE(row, nullptr);
        // Rows are stepped by the stride, which may be larger than the width.
        for (int32_t y = 0; y < h; ++y, row += stride) {
            for (int32_t x = 0; x < w; ++x) {
                // The sum wraps modulo 256. With seed 9, the sample at x = 2, y = 2 of plane 0 is
                // 9 + 74 + 202 = 285, stored as 29.
                row[x] = static_cast<uint8_t>(seed + 37 * x + 101 * y + 71 * p);
            }
        }
    }
}

// Asks for planes 0 to 2 whatever the format, so comparing the results from before and after a
// save also covers planes that fill_pattern was not told to fill.
std::vector<std::vector<uint8_t>> all_planes(const ox_image *image) {
    std::vector<std::vector<uint8_t>> planes;
    for (int32_t p = 0; p < 3; ++p) {
        planes.push_back(sytest::plane_samples(image, p));
    }
    return planes;
}

// Builds the whole expected file: a text header followed by the samples with no padding. A 5 by 3
// luma image gives 11 header bytes and 15 samples, 26 bytes in all. The samples are added as a
// range, so zero bytes among them do not end the string.
std::string netpbm(const char *magic, int32_t w, int32_t h, const std::vector<uint8_t> &samples) {
    return formatted("%s\n%d %d\n255\n", magic, static_cast<int>(w), static_cast<int>(h)) +
           std::string(samples.begin(), samples.end());
}

// Gives each test a scratch directory of its own and swaps the logger's global settings for the
// test's, putting the old ones back afterwards.
class SaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_reporter_ = logger_reporter;
        saved_level_ = logger_level;
        saved_backtrace_ = logger_backtrace;
        logger_reporter = capture_report;
        // The saver reports at level -2, which a setting of 0 lets through. With the backtrace
        // depth at 0, none is requested.
        logger_level = 0;
        logger_backtrace = 0;
        g_reports.clear();
        g_backtraces.clear();
        // mkdtemp writes the final name over the X characters, so this must be a writable array.
        // The result is 20 characters long, short enough to leave room below the prefix limit for
        // the names that tests append.
        char pattern[] = "/tmp/sy_saver_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
    }
    void TearDown() override {
        logger_reporter = saved_reporter_;
        logger_level = saved_level_;
        logger_backtrace = saved_backtrace_;
        g_fail_copy = g_fail_create = g_fail_ctime = g_fixed_clock = false;
        // The overload taking an error code does not throw, so a failed cleanup cannot end the
        // test run.
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

public:
    // Public, as is scratch_, because the callables in FailureCase and the helper long_prefix use
    // them from outside the class.
    std::string in_scratch(const std::string &name) const { return scratch_ + "/" + name; }

    std::string scratch_;

private:
    logger_reporter_fn saved_reporter_ = nullptr;
    int32_t saved_level_ = 0;
    int32_t saved_backtrace_ = 0;
};

// Checks one report in full except for its line number, which need only be positive, so edits to
// the saver that move the call do not break the tests.
void expect_report(const Report &r, const char *function, const char *format, const std::string &message) {
    EXPECT_EQ(r.level, -2);
    EXPECT_EQ(r.file, "src/sy_saver.cpp");
    EXPECT_EQ(r.function, function);
    EXPECT_GT(r.line, 0);
    EXPECT_EQ(r.format, format);
    EXPECT_EQ(r.message, message);
}

// ---- Failures and their reports ---------------------------------------

struct FailureCase {
    // Identifies the case in failure output. The function and format that follow are the ones its
    // report must carry.
    const char *name;
    const char *function;
    const char *format;
    // Runs the failing call; true when it gave its failure result (0 or null).
    std::function<bool(SaverTest &)> call;
    // The expected formatted message; "" when only its shape can be known.
    std::function<std::string(const SaverTest &)> message;
    // The file "target" that exists before the call keeps its contents.
    bool keeps_target;
};

bool save_failed(const ox_image *image, const std::string &path) {
    return sy_saver_to_disk(image, path.c_str()) == 0;
}

// A null name means failure. On success the caller owns the name, and freeing it unconditionally
// is fine because free accepts null.
bool dir_failed(const std::string &prefix) {
    char *name = sy_saver_create_temp_dir(prefix.c_str());
    const bool failed = name == nullptr;
    std::free(name);
    return failed;
}

// With the 20-character scratch path and a limit of 50, this is 20 + 1 + 30 = 51 characters.
std::string long_prefix(const SaverTest &t) {
    return t.scratch_ + "/" + std::string(SY_SAVER_MAX_PREFIX - t.scratch_.size(), 'p'); // one too many with the '/'
}

// The order matters: EachFailureReportsOnceWithItsExactArgumentsAndKeepsTheTarget compares report
// lines by index into this list. Index 2 is "copy fails", 4 is "missing directory" and 9 is "time
// not rendered". Insert a case in the middle and those indices must be moved as well.
std::vector<FailureCase> failure_cases() {
    return {
        {"no image", "sy_saver_to_disk", kNoImage,
         [](SaverTest &t) { return save_failed(nullptr, t.in_scratch("target")); },
         [](const SaverTest &t) {
             // %p takes a void pointer, and a bare nullptr passed through variable arguments would
             // not say so, hence the cast.
             return formatted(kNoImage, t.in_scratch("target").c_str(), static_cast<void *>(nullptr));
         },
         true},
        {"format 5", "sy_saver_to_disk", kFormat,
         [](SaverTest &t) { return save_failed(make_image(5, 4, 4).get(), t.in_scratch("target")); },
         [](const SaverTest &) { return std::string("Image format (5) not supported."); }, true},
        {"copy fails", "sy_saver_to_disk", kConvert,
         [](SaverTest &t) {
             // The image is made before the switch goes up, so the forced failure can hit nothing
             // but the save.
             ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 4, 4);
             g_fail_copy = true;
             const bool failed = save_failed(image.get(), t.in_scratch("target"));
             g_fail_copy = false;
             return failed;
         },
         [](const SaverTest &t) { return formatted(kConvert, t.in_scratch("target").c_str()); }, true},
        {"conversion fails", "sy_saver_to_disk", kConvert,
         [](SaverTest &t) {
             // A YC image is chosen because it is saved as RGB, so the save has to convert it. As
             // above, it exists before creation starts to fail.
             ImagePtr image = make_image(IMAGE_FORMAT_YC, 4, 4);
             g_fail_create = true;
             const bool failed = save_failed(image.get(), t.in_scratch("target"));
             g_fail_create = false;
             return failed;
         },
         [](const SaverTest &t) { return formatted(kConvert, t.in_scratch("target").c_str()); }, true},
        {"missing directory", "sy_saver_to_disk", kOpen,
         [](SaverTest &t) {
             // The temporary image lives until the end of the full expression, so the raw pointer
             // stays valid throughout the save.
             return save_failed(make_image(IMAGE_FORMAT_LUMA, 4, 4).get(), t.in_scratch("missing/a.pgm"));
         },
         [](const SaverTest &t) { return formatted(kOpen, t.in_scratch("missing/a.pgm").c_str()); }, true},
        {"path is a directory", "sy_saver_to_disk", kOpen,
         [](SaverTest &t) { return save_failed(make_image(IMAGE_FORMAT_RGB, 4, 4).get(), t.scratch_); },
         [](const SaverTest &t) { return formatted(kOpen, t.scratch_.c_str()); }, true},
        {"full device", "sy_saver_to_disk", kWrite,
         [](SaverTest &) { return save_failed(make_image(IMAGE_FORMAT_LUMA, 300, 300).get(), "/dev/full"); },
         [](const SaverTest &) { return formatted(kWrite, "/dev/full"); }, true},
        {"prefix of 51", "sy_saver_create_temp_dir", kPrefix, [](SaverTest &t) { return dir_failed(long_prefix(t)); },
         [](const SaverTest &t) { return formatted(kPrefix, long_prefix(t).c_str(), SY_SAVER_MAX_PREFIX); }, true},
        {"parent missing", "sy_saver_create_temp_dir", kMkdir,
         [](SaverTest &t) { return dir_failed(t.in_scratch("missing/")); },
         [](const SaverTest &) { return std::string(); }, true},
        {"time not rendered", "sy_saver_create_temp_dir", kTime,
         [](SaverTest &t) {
             // The prefix itself is usable, so the failed time text is the one thing that can stop
             // this call.
             g_fail_ctime = true;
             const bool failed = dir_failed(t.in_scratch("run_"));
             g_fail_ctime = false;
             return failed;
         },
         [](const SaverTest &t) { return formatted(kTime, t.in_scratch("run_").c_str()); }, true},
    };
}

TEST_F(SaverTest, EachFailureReportsOnceWithItsExactArgumentsAndKeepsTheTarget) {
    // The "full device" case relies on this device, which accepts an open and then refuses the
    // data for lack of space. Without it, that path would be an ordinary missing file.
    ASSERT_TRUE(fs::exists("/dev/full"));
    const std::string target = in_scratch("target");
    std::vector<int32_t> lines;
    for (const FailureCase &c : failure_cases()) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so damage done by one case cannot be mistaken for the work
        // of the next.
        write_file(target, "kept");
        g_reports.clear();
        g_backtraces.clear();
        EXPECT_TRUE(c.call(*this));
        // Fatal, because the checks below read g_reports[0].
        ASSERT_EQ(g_reports.size(), 1u);
        const std::string message = c.message(*this);
        // An empty expected message marks the mkdir case, whose text contains the current time and
        // so cannot be written down beforehand.
        if (!message.empty()) {
            expect_report(g_reports[0], c.function, c.format, message);
        } else {
            // mkdir: the whole name, prefix and a time text.
            expect_report(g_reports[0], c.function, c.format, g_reports[0].message);
            const std::string prefix = in_scratch("missing/");
            const std::string head = "mkdir failed for '" + prefix;
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // "starts with" test.
            ASSERT_EQ(g_reports[0].message.rfind(head, 0), 0u) << g_reports[0].message;
            const std::string rest = g_reports[0].message.substr(head.size());
            // 24 characters of time text and the closing quote.
            ASSERT_EQ(rest.size(), 25u);
            EXPECT_TRUE(std::regex_match(rest.substr(0, 24), kTimeText)) << rest;
            EXPECT_EQ(rest.back(), '\'');
        }
        EXPECT_TRUE(g_backtraces.empty());
        if (c.keeps_target) {
            EXPECT_EQ(read_file(target), "kept");
        }
        lines.push_back(g_reports[0].line);
    }
    // Each report stands on its own line, the two open failures on the same one.
    EXPECT_EQ(lines[4], lines[5]);
    // A failed copy and a failed conversion also share one report.
    EXPECT_EQ(lines[2], lines[3]);
    EXPECT_NE(lines[0], lines[1]);
    EXPECT_NE(lines[1], lines[2]);
    EXPECT_NE(lines[2], lines[4]);
    EXPECT_NE(lines[4], lines[6]);
    EXPECT_NE(lines[7], lines[8]);
    EXPECT_NE(lines[8], lines[9]);
    // Nothing was made by the failing directory calls.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch_), fs::directory_iterator()), 1); // just "target"
}

TEST_F(SaverTest, LevelAndBacktraceGovernOnlyTheReports) {
    struct Setting {
        int32_t level;
        int32_t backtrace;
        bool reported;
    };
    // Reports are made at level -2, so settings of -2 and above let them through while -3 and -100
    // silence them. The pair {-3, 3} shows that a silenced report asks for no backtrace either,
    // even with a depth set.
    const Setting settings[] = {{-2, 0, true}, {-2, 3, true}, {7, 1, true}, {-3, 3, false}, {-100, 0, false}};
    int index = 0;
    for (const Setting &s : settings) {
        ++index;
        // Changed in place; TearDown puts back the values from before the test.
        logger_level = s.level;
        logger_backtrace = s.backtrace;
        for (const FailureCase &c : failure_cases()) {
            SCOPED_TRACE(std::string(c.name) + " at level " + std::to_string(s.level));
            g_reports.clear();
            g_backtraces.clear();
            EXPECT_TRUE(c.call(*this));
            EXPECT_EQ(g_reports.size(), s.reported ? 1u : 0u);
            if (s.reported && s.backtrace > 0) {
                // One call, with the configured depth passed on unchanged.
                EXPECT_EQ(g_backtraces, std::vector<int32_t>{s.backtrace});
            } else {
                EXPECT_TRUE(g_backtraces.empty());
            }
        }
        // Successes are silent at every level and results do not change.
        g_reports.clear();
        g_backtraces.clear();
        ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 3, 2);
        EXPECT_EQ(sy_saver_to_disk(image.get(), in_scratch("ok.pgm").c_str()), 1);
        // The index keeps the prefixes apart. Several rounds can fall within one second, and with
        // a shared prefix the second mkdir would then meet the directory of the first.
        char *name = sy_saver_create_temp_dir(in_scratch("setting_" + std::to_string(index) + "_").c_str());
        EXPECT_NE(name, nullptr);
        std::free(name);
        EXPECT_TRUE(g_reports.empty());
        EXPECT_TRUE(g_backtraces.empty());
    }
}

// ---- Saving -----------------------------------------------------------

TEST_F(SaverTest, LumaIsSavedAsLumaAndTheImageIsUnchanged) {
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 5, 3); // odd width: rows without padding in the file
    fill_pattern(image.get(), 1, 9);
    // Taken before the save, to serve both as the expected file contents and as proof that the
    // image was left alone.
    const auto before = all_planes(image.get());
    const std::string path = in_scratch("luma.pgm");
    ASSERT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
    EXPECT_EQ(read_file(path), netpbm("P5", 5, 3, before[0]));
    EXPECT_EQ(all_planes(image.get()), before);
    EXPECT_EQ(ox_image_get_format(image.get()), IMAGE_FORMAT_LUMA);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(SaverTest, RgbYcAndFieldImagesAreSavedAsRgb) {
    constexpr int32_t w = 7;
    constexpr int32_t h = 3;
    for (const int32_t format : {IMAGE_FORMAT_RGB, IMAGE_FORMAT_YC, IMAGE_FORMAT_FIELD}) {
        SCOPED_TRACE(format);
        ImagePtr image = make_image(format, w, h);
        // A field image gets a pattern in planes 0 and 1 only; its colours are looked up from
        // plane 1, so plane 2 plays no part.
        fill_pattern(image.get(), format == IMAGE_FORMAT_FIELD ? 2 : 3, 200);
        const auto before = all_planes(image.get());
        std::vector<uint8_t> rgb;
        // The samples are packed without padding, so one index serves all planes: in this 7 by 3
        // image, x = 3, y = 1 is sample 10.
        for (int32_t i = 0; i < w * h; ++i) {
            const auto k = static_cast<std::size_t>(i);
            // For an RGB image these plain plane values are already the expected pixel. The two
            // branches below overwrite them for the other formats.
            uint8_t r = before[0][k];
            uint8_t g = before[1][k];
            uint8_t b = format == IMAGE_FORMAT_FIELD ? 0 : before[2][k];
            if (format == IMAGE_FORMAT_YC) {
                sy_color_pixel_yc2rgb(&r, &g, &b, before[0][k], before[1][k], before[2][k]);
            } else if (format == IMAGE_FORMAT_FIELD) {
                const uint8_t label = before[1][k]; // looked up raw: 255 is green here
                r = lut_flag_r[label];
                g = lut_flag_g[label];
                b = lut_flag_b[label];
            }
            // The file holds interleaved pixels, whereas the image holds separate planes.
            rgb.insert(rgb.end(), {r, g, b});
        }
        const std::string path = in_scratch("rgb.ppm");
        ASSERT_EQ(sy_saver_to_disk(image.get(), path.c_str()), 1);
        EXPECT_EQ(read_file(path), netpbm("P6", w, h, rgb));
        // Conversion must not show in the caller's image: its samples and its format are what they
        // were before the save.
        EXPECT_EQ(all_planes(image.get()), before);
        EXPECT_EQ(ox_image_get_format(image.get()), format);
    }
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(SaverTest, SavingTwiceLeavesOnlyTheSecondImage) {
    const std::string path = in_scratch("twice.pgm");
    // The first file has 13 + 1200 bytes and the second 11 + 4, so any remainder of the first
    // would show up as extra bytes at the end.
    ImagePtr big = make_image(IMAGE_FORMAT_LUMA, 40, 30);
    fill_pattern(big.get(), 1, 1);
    ImagePtr small = make_image(IMAGE_FORMAT_LUMA, 2, 2);
    fill_pattern(small.get(), 1, 50);
    ASSERT_EQ(sy_saver_to_disk(big.get(), path.c_str()), 1);
    ASSERT_EQ(sy_saver_to_disk(small.get(), path.c_str()), 1);
    EXPECT_EQ(read_file(path), netpbm("P5", 2, 2, sytest::plane_samples(small.get(), 0)));
}

TEST_F(SaverTest, ANullPathIsAnOpenFailure) {
    ImagePtr image = make_image(IMAGE_FORMAT_LUMA, 2, 2);
    EXPECT_EQ(sy_saver_to_disk(image.get(), nullptr), 0);
    ASSERT_EQ(g_reports.size(), 1u);
    // "(null)" is how glibc prints a null pointer given for %s.
    expect_report(g_reports[0], "sy_saver_to_disk", kOpen, "Can't open file \"(null)\" for writing.");
}

// ---- Directories --------------------------------------------------------

TEST_F(SaverTest, APrefixOfFiftyGivesASeventyFourCharacterDirectory) {
    // 20 characters of scratch path, the slash and 29 letters make 50, the longest prefix
    // accepted. The 24 characters of time text bring the name to 74.
    const std::string prefix = scratch_ + "/" + std::string(49 - scratch_.size(), 'q');
    ASSERT_EQ(prefix.size(), 50u);
    char *name = sy_saver_create_temp_dir(prefix.c_str());
    ASSERT_NE(name, nullptr);
    const std::string made = name;
    std::free(name);
    EXPECT_EQ(made.size(), 74u);
    EXPECT_EQ(made.substr(0, 50), prefix);
    EXPECT_TRUE(std::regex_match(made.substr(50), kTimeText)) << made;
    struct stat st {};
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The umask can be read only by setting it, so it is set to 0 and put back at once.
    const mode_t mask = umask(0);
    umask(mask);
    // Masking with 0777 drops the file type and the special bits. A umask of 022 leaves 0755, and
    // 077 leaves 0700.
    EXPECT_EQ(st.st_mode & 0777u, 0755u & ~mask);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(SaverTest, AnEmptyPrefixMakesTheTimeTextInTheWorkingDirectory) {
    // The working directory is switched so that the new directory lands in the scratch area and is
    // removed with it. It is switched back before the first fatal assertion, so a failure cannot
    // leave later tests in a directory that is gone.
    const fs::path home = fs::current_path();
    fs::current_path(scratch_);
    char *name = sy_saver_create_temp_dir("");
    fs::current_path(home);
    ASSERT_NE(name, nullptr);
    const std::string made = name;
    std::free(name);
    EXPECT_TRUE(std::regex_match(made, kTimeText)) << made;
    // The returned name is relative, so it has to be joined to the scratch path now that the
    // working directory is restored.
    EXPECT_TRUE(fs::is_directory(in_scratch(made)));
}

TEST_F(SaverTest, ANullPrefixGivesNullSilently) {
    // Unlike the other failures, a null prefix makes no report.
    EXPECT_EQ(sy_saver_create_temp_dir(nullptr), nullptr);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(SaverTest, TheTimeTextFollowsTheLocalTime) {
    const char *old_tz = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned. Afterwards old_tz serves
    // only to tell a variable that was unset from one that was set, perhaps to an empty string.
    const std::string saved_tz = old_tz != nullptr ? old_tz : "";
    setenv("TZ", "UTC0", 1);
    // ctime_r is not required to reread TZ, so the change is applied explicitly here and again
    // after the restore.
    tzset();
    g_fixed_clock = true;
    struct Case {
        std::time_t when;
        const char *text;
    };
    // The text is that of ctime with spaces and colons turned into underscores and the final
    // newline dropped. A one-digit day is padded with a space, which explains the double
    // underscore in "Jan__1".
    const Case cases[] = {{0, "Thu_Jan__1_00_00_00_1970"},
                          {1000000000, "Sun_Sep__9_01_46_40_2001"},
                          {1700000000, "Tue_Nov_14_22_13_20_2023"}};
    for (const Case &c : cases) {
        g_clock = c.when;
        char *name = sy_saver_create_temp_dir(in_scratch("t-").c_str());
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(std::string(name), in_scratch("t-") + c.text);
        std::free(name);
    }
    g_fixed_clock = false;
    if (old_tz != nullptr) {
        setenv("TZ", saved_tz.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST_F(SaverTest, TheSecondDirectoryOfTheSameSecondFailsNamingTheFirst) {
    const std::string prefix = in_scratch("same_");
    bool checked = false;
    // Both calls must fall within the same second for the names to collide. Five attempts make it
    // very unlikely that a second boundary spoils them all.
    for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
        g_reports.clear();
        char *first = sy_saver_create_temp_dir(prefix.c_str());
        ASSERT_NE(first, nullptr);
        char *second = sy_saver_create_temp_dir(prefix.c_str());
        if (second != nullptr) {
            // The clock passed a second between the calls: try again.
            fs::remove(first);
            fs::remove(second);
            std::free(first);
            std::free(second);
            continue;
        }
        ASSERT_EQ(g_reports.size(), 1u);
        // The report names the path that was refused, which is the same as the first directory's.
        expect_report(g_reports[0], "sy_saver_create_temp_dir", kMkdir, formatted(kMkdir, first));
        EXPECT_TRUE(fs::is_directory(first));
        std::free(first);
        checked = true;
    }
    // Fails the test if no attempt got both calls into one second, so it cannot pass without
    // having checked anything.
    EXPECT_TRUE(checked);
}

// ---- Names ------------------------------------------------------------

TEST(SaverStripExtension, CutsAtTheFirstDot) {
    struct Case {
        const char *name;
        const char *stripped;
    };
    // The cut is at the first dot anywhere in the string, directories included: "./out/a.png"
    // becomes empty and "out.d/a" becomes "out". Callers with such paths must not expect the usual
    // removal of a last suffix.
    const Case cases[] = {{"", ""},
                          {"frame", "frame"},
                          {"a.b.c", "a"},
                          {"frame.0001.png", "frame"},
                          {"./out/a.png", ""},
                          {"out.d/a", "out"},
                          {".hidden", ""},
                          {"trailing.", "trailing"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char *copy = sy_saver_strip_extension(c.name);
        ASSERT_NE(copy, nullptr);
        // Compares addresses, not text: the result is a new allocation even when nothing was cut,
        // and the caller frees it.
        EXPECT_NE(copy, c.name);
        EXPECT_STREQ(copy, c.stripped);
        std::free(copy);
    }
    // Null in gives null out, whereas an empty name gives an empty string that still has to be
    // freed.
    EXPECT_EQ(sy_saver_strip_extension(nullptr), nullptr);
}

} // namespace
