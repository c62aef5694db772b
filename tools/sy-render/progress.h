// A progress bar on standard error, drawn only when that is a terminal, so
// that logs and pipes get the summary line alone.
#pragma once

#include <cstdint>

namespace syr {

class Progress {
public:
    Progress(int32_t total, bool wanted);
    // Redraws the bar after `done` frames, at most once per percent.
    void update(int32_t done);
    // Clears the bar's line.
    void finish();

private:
    int32_t total_;
    bool shown_;
    int32_t last_ = -1;
};

} // namespace syr
