// Running sy-render as its users do: through the shell, in a scratch
// directory of the test's own, with its output and its messages kept apart.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace syr_test {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string slurp(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string quote(const std::string &s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

// sy-render (through the emulator in a cross build), quoted for the shell.
inline std::string sy_render() {
    return std::string(SY_RENDER_EMULATOR) + " " + quote(SY_RENDER_PATH);
}

inline bool cross_build() {
    return std::string(SY_RENDER_EMULATOR).find_first_not_of(' ') != std::string::npos;
}

// A scratch directory of the test's own, left behind only when the test
// failed, for a look at what it made.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::absolute(std::filesystem::path("scratch") /
                                         (std::string(info->test_suite_name()) + "." + info->name()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::filesystem::remove_all(dir_);
        }
    }

    // Runs a shell command in the scratch directory: its exit status (-1
    // when it did not exit), its standard output and its standard error.
    Outcome shell(const std::string &command) const {
        const std::string cmd =
            "cd " + quote(dir_.string()) + " && { " + command + "; } 2>" + quote((dir_ / "stderr.txt").string());
        Outcome r;
        std::FILE *pipe = popen(cmd.c_str(), "r");
        if (pipe == nullptr) {
            return r;
        }
        std::array<char, 4096> buf{};
        size_t n = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) {
            r.out.append(buf.data(), n);
        }
        const int status = pclose(pipe);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.err = slurp(dir_ / "stderr.txt");
        std::filesystem::remove(dir_ / "stderr.txt");
        return r;
    }

    std::filesystem::path dir_;
};

// Shell text that waits for the background run $pid after it was sent
// SIG, sending SIG again every two seconds while it runs (ThreadSanitizer
// defers a signal to a point of its own choosing and has been seen to lose
// one), and leaves the run's exit status in $s.
inline std::string resend(const std::string &sig) {
    return "(while sleep 2; do kill -" + sig + " $pid 2>/dev/null || exit 0; done) & r=$!; wait $pid; s=$?; " +
           "kill $r 2>/dev/null; ";
}

} // namespace syr_test
