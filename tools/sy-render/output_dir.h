// Where a run's files go. They are written into a hidden working directory
// beside the target and renamed into place only when the run is complete,
// so a directory under the target's name is always a whole sequence; an
// interrupted or failed run is renamed to <name>.incomplete instead.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace syr {

// The exact target exists already (or another run reserved it first).
struct TargetTaken : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class OutputDir {
public:
    // prefix mode: the target is prefix + the local time as text
    // (Thu_Dec_24_02_30_21_2026); a later run in the same second gets
    // <target>_2, _3 and so on. exact mode: the target is exactly `path`,
    // which must not exist. With reserve (exact mode), the target is made
    // at once, empty, as the run's claim on the name: of two runs given the
    // same one, the second throws TargetTaken before any work, and the
    // complete run is renamed over the empty directory. Throws
    // std::runtime_error when the working directory cannot be made.
    OutputDir(const std::string &path, bool exact, bool reserve = false);
    OutputDir(const OutputDir &) = delete;
    OutputDir &operator=(const OutputDir &) = delete;
    // Gives back a reservation that was never used.
    ~OutputDir();

    // The hidden working directory, where the files are written.
    const std::string &work() const { return work_; }
    // The name that the complete run takes (a prefix run may get _N).
    const std::string &target() const { return target_; }

    // Renames the working directory to the first free name for the target
    // (with `suffix` appended: "" when complete, ".incomplete" otherwise)
    // and returns that name; an incomplete run gives its reservation back.
    // before(name) runs before each attempt, so that files which carry the
    // directory's name can say it. Throws std::runtime_error, naming the
    // working directory, when no name can be taken.
    std::string publish(const std::string &suffix, const std::function<void(const std::string &name)> &before);

private:
    std::string target_;
    std::string work_;
    bool exact_;
    bool reserved_ = false; // the target is ours, empty
};

// The local time as the library's time-stamped directories name it: ctime
// text with every ':' and blank turned into '_' and the newline dropped.
std::string local_time_text();

} // namespace syr
