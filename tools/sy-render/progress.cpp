/*
 * Draws a bar over itself on one terminal line. update() keeps the last percentage drawn in last_,
 * which finish() reads to tell whether there is a bar to erase.
 */
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace syr {

Progress::Progress(int32_t total, bool wanted) : total_(total), shown_(wanted && isatty(STDERR_FILENO) == 1) {}

void Progress::update(int32_t done) {
    if (!shown_ || total_ <= 0) {
        return;
    }
    // Multiplied in 64 bits, as done * 100 could overflow 32.
    const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(done) * 100 / total_);
    if (percent == last_) {
        return;
    }
    last_ = percent;
    constexpr int32_t width = 40;
    char bar[width + 1];
    // Rounds down: 99% fills 39 cells.
    const int32_t filled = percent * width / 100;
    for (int32_t i = 0; i < width; ++i) {
        bar[i] = i < filled ? '#' : '.';
    }
    bar[width] = '\0';
    std::fprintf(stderr, "\r[%s] %3d%% %d/%d frames", bar, percent, done, total_);
    std::fflush(stderr);
}

void Progress::finish() {
    if (shown_ && last_ >= 0) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
    }
}

} // namespace syr
