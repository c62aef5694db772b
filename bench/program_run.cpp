/*
 * Forks, execs the program in the child and waits with wait4, which gives the exit status and the
 * resource usage together. Until the child is known to have exited with 0, the result keeps its
 * defaults: ok false, both times 0.
 */
#include "program_run.h"

#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sybench {

ProgramRun run_program(const std::vector<std::string> &args) {
    // execv takes a null-terminated array of non-const pointers; the strings stay owned by args.
    // args[0] must be a path, since execv does not search PATH.
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const std::string &a : args) {
        argv.push_back(const_cast<char *>(a.c_str()));
    }
    argv.push_back(nullptr);
    ProgramRun run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        return run;
    }
    if (child == 0) {
        std::freopen("/dev/null", "w", stdout);
        execv(argv[0], argv.data());
        // Reached when execv fails: the non-zero status leaves ok false in the parent.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return run;
    }
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    auto seconds = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + (1e-6 * static_cast<double>(t.tv_usec));
    };
    run.processor = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.ok = true;
    return run;
}

} // namespace sybench
