#include "signals.h"

#include <csignal>

namespace syr {
namespace {

volatile std::sig_atomic_t requested = 0;

extern "C" void on_stop_signal(int signo) {
    requested = signo;
}

} // namespace

void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // Writes in progress complete; the loop looks at the flag between frames.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

int stop_signal() {
    return requested;
}

} // namespace syr
