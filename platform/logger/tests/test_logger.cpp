/*
 * Pins down what callers of the logger can observe: the starting globals, path shortening, the
 * exact text of a report and the frame limit of a backtrace. Reports go through the
 * logger_reporter pointer, so the expected text holds only while the default reporter is
 * installed; no test here replaces it. Output is checked by capturing standard error around the
 * calls, and one capture has to end before the next begins.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/logger.h"

namespace {

TEST(LoggerGlobals, StartQuietWithACallableReporter) {
    EXPECT_EQ(logger_level, 0);
    EXPECT_EQ(logger_backtrace, 0);
    ASSERT_NE(logger_reporter, nullptr);
}

TEST(LoggerStrip, KeepsTheSourceTreePartOfAPath) {
    struct Case {
        const char *path;
        const char *expected;
    };
    // In "/src/a/src/sy_saver.cpp" the matches start at offsets 0 and 6, and the result begins one
    // past the last, at 7.
    const Case cases[] = {
        {"src/sy_saver.cpp", "src/sy_saver.cpp"},              // relative: unchanged
        {"sy_saver.cpp", "sy_saver.cpp"},                      //
        {"", ""},                                              //
        {"/home/me/lib/src/sy_saver.cpp", "src/sy_saver.cpp"}, // absolute: from "/src/" on
        {"/src/a/src/sy_saver.cpp", "src/sy_saver.cpp"},       // the last "/src/" wins
        {"/work/src/deep/dir/x.cpp", "src/deep/dir/x.cpp"},    //
        {"/work/srcx/x.cpp", "/work/srcx/x.cpp"},              // no "/src/": unchanged
        {"/work/mysrc/x.cpp", "/work/mysrc/x.cpp"},            //
        {"/work/src/", "src/"},                                //
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(logger_strip(c.path), c.expected) << c.path;
    }
    EXPECT_STREQ(logger_strip(nullptr), "");
}

TEST(LoggerStrip, ReturnsAPointerIntoTheGivenPath) {
    const char *path = "/a/src/b.cpp";
    // Equal pointers show that nothing is copied, so the result lives only as long as the
    // argument.
    EXPECT_EQ(logger_strip(path), path + 3);
}

TEST(LoggerReporter, DefaultWritesOneFormattedLineToStderr) {
    testing::internal::CaptureStderr();
    const int written =
        logger_reporter(-2, "src/sy_saver.cpp", "sy_saver_to_disk", 42, "Image format (%d) not supported.", 5);
    const std::string out = testing::internal::GetCapturedStderr();
    const std::string expected = "src/sy_saver.cpp:42: sy_saver_to_disk: ERROR: Image format (5) not supported.\n";
    EXPECT_EQ(out, expected);
    // The return value counts prefix, message and newline together.
    EXPECT_EQ(written, static_cast<int>(expected.size()));
}

TEST(LoggerReporter, NamesEveryLevelAndSurvivesNullStrings) {
    struct Case {
        int32_t level;
        const char *name;
    };
    const Case cases[] = {{-5, "FATAL"}, {-3, "FATAL"}, {-2, "ERROR"}, {-1, "WARNING"}, {0, "INFO"}, {3, "DEBUG"}};
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        logger_reporter(c.level, "f.c", "fn", 1, "%s|%p", "x", static_cast<void *>(nullptr));
        const std::string out = testing::internal::GetCapturedStderr();
        // How %p prints a null pointer is up to the C library, so only the text before it is
        // compared; rfind from position 0 is a prefix test.
        EXPECT_EQ(out.rfind(std::string("f.c:1: fn: ") + c.name + ": x|", 0), 0u) << out;
    }
    testing::internal::CaptureStderr();
    // A null format skips the message, yet the prefix and newline are still written.
    logger_reporter(-2, nullptr, nullptr, 7, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ":7: : ERROR: \n");
}

TEST(LoggerBacktrace, PrintsAtMostTheAskedFramesAndNothingForZero) {
    testing::internal::CaptureStderr();
    logger_backtrace_stderr(0);
    logger_backtrace_stderr(-4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    logger_backtrace_stderr(2);
    const std::string two = testing::internal::GetCapturedStderr();
    const auto lines = std::count(two.begin(), two.end(), '\n');
    // The stack may hold fewer frames than asked for, so the count is only bounded.
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 2);

    testing::internal::CaptureStderr();
    logger_backtrace_stderr(1 << 30); // capped, never an oversized stack array
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
}

} // namespace
