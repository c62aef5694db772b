// The end of writing a file in place: what every writer of a frame's file
// does last, so that a file that failed is never left looking whole.
// Internal to the core.
#pragma once

#include <cstdio>
#include <string>

namespace syr {

// Flushes and closes file, written at path; ok says whether the writing
// itself went well. On any failure the file is removed and errno says why
// (EIO when nothing else did). Gives whether the file is whole.
bool close_written(std::FILE *file, const std::string &path, bool ok);

} // namespace syr
