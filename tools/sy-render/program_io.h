// What every part of sy-render says to the outside the same way: its exit
// statuses, standard output, and the names of a run's directory before it
// is complete.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace syr {

constexpr int exit_input = 2;  // bad options or scenario
constexpr int exit_output = 1; // the output could not be made or written

// Makes sure that descriptors 0, 1 and 2 are open before any file is:
// one that was closed would otherwise be the next file's, and the stream or
// the summary would land in gt.txt or the dataset's lock file. Each closed
// one is taken by /dev/null opened against its direction (0 for writing, 1
// and 2 for reading), so that any use of it fails as the closed descriptor
// would have: a write to a closed standard output is the failed write it
// always was, with exit_output. False when /dev/null cannot be opened.
bool claim_standard_descriptors();

// Writes text to standard output, which carries only what was asked for; a
// write that fails there (a full disk, a closed pipe, a closed descriptor)
// is reported and gives exit_output, else 0.
int put_stdout(const std::string &text);
// The same for standard error, where the summary goes when the stream has
// standard output; a failure there cannot be reported, only be exit_output.
int put_stderr(const std::string &text);

// A run writes into a hidden .<name>.partial-XXXXXX beside its target and
// renames it into place when done, or to <name>.incomplete (<name>_N.incomplete
// when taken) when it is not.
inline constexpr const char *incomplete_suffix = ".incomplete";
inline constexpr std::string_view partial_tail = ".partial-XXXXXX";
// The most bytes that those names add to the target's own: "." and
// partial_tail, or "_1000" (the last name publish() tries) and the suffix.
inline constexpr size_t beside_target_bytes =
    std::max(1 + partial_tail.size(), std::string_view("_1000").size() + std::string_view(incomplete_suffix).size());
// The directory that path lies in: "." for a bare name.
std::string parent_of(const std::string &path);
// The last part of path, trailing slashes ignored.
std::string base_name(const std::string &path);
// The mkdtemp() pattern of the working directory of target.
std::string partial_pattern(const std::string &target);
// Whether entry, in the directory of a sequence called name, is a copy
// that is not complete: partial, set aside for removal (.<name>.trash-*),
// or incomplete.
bool is_partial_of(const std::string &entry, const std::string &name);

} // namespace syr
