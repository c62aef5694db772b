// What every part of sy-render says to the outside the same way: its exit
// statuses and standard output. (The names of a run's directory before it
// is complete are the core's: generator/datasets/sequence_dirs.h.)
#pragma once

#include <string>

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

} // namespace syr
