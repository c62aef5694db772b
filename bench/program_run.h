// A program that a benchmark runs to its end, as the command line runs it,
// measured by the clock and by the kernel's count of its processor time.
#pragma once

#include <string>
#include <vector>

namespace sybench {

struct ProgramRun {
    bool ok = false;        // started and exited with 0
    double wall = 0.0;      // seconds from fork to exit
    double processor = 0.0; // user and system seconds of it and all its threads
};

// Runs args[0] with its arguments, its standard output to /dev/null.
ProgramRun run_program(const std::vector<std::string> &args);

} // namespace sybench
