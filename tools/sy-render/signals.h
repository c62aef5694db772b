// SIGINT and SIGTERM stop a run at the next frame boundary instead of killing
// it mid-write, so that every file of the frames done can be finished.
#pragma once

namespace syr {

// Installs the handlers (and ignores SIGPIPE, so that a closed pipe shows as
// a write error that the run reports, not a silent death).
void catch_stop_signals();
// The signal that asked the run to stop, or 0.
int stop_signal();

} // namespace syr
