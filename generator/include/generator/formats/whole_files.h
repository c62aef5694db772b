// Files that are read, replaced and checked whole: what a run's records and
// a dataset's own files share. A file replaced whole is written beside its
// place under a temporary name (.<name>.tmp-XXXXXX) and renamed over it, so
// that a reader sees the old file or the new one, never a part.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace syr {

// The directory that path lies in: "." for a bare name.
std::string parent_of(const std::string &path);
// The last part of path, trailing slashes ignored.
std::string base_name(const std::string &path);

// The file's bytes, or "" when it cannot be read; exists says whether it
// was there.
std::string read_text(const std::string &path, bool &exists);
// The same, of the first `most` bytes at most.
std::string read_head(const std::string &path, size_t most, bool &exists);
// The size of a regular file, or -1.
int64_t file_size(const std::string &path);
// The last n bytes of the file into out; false when it holds fewer.
bool read_tail(const std::string &path, char *out, size_t n);
// Every entry under dir, relative to it: files, and folders with a
// trailing '/', sorted; symbolic links as files. Empty when dir is none.
std::vector<std::string> directory_entries(const std::string &dir);
// Makes the directory unless one is there; throws std::runtime_error
// naming it.
void make_dir(const std::string &path);

// Replaces path with what write(temporary) writes to a temporary file
// beside it (.<name>.tmp-XXXXXX), renamed over it once write gives true;
// write leaves errno set when it gives false. Throws std::runtime_error
// naming path, and leaves no temporary behind.
void replace_whole(const std::string &path, const std::function<bool(const std::string &temporary)> &write);
// replace_whole() with text as the file's bytes.
void write_whole(const std::string &path, const std::string &text);
// Whether entry, a name in path's directory, is a temporary file of path.
bool is_temporary_of(const std::string &entry, const std::string &path);
// Removes the temporary files that killed writers of path left.
void clear_temporaries(const std::string &path);

// Whether the file at path is a PNG file that ends with its IEND chunk,
// from its first 8 and last 12 bytes: a file cut short lacks it.
bool png_whole(const std::string &path);
// Whether a row file holds whole rows only: empty, or ending with a
// newline; false when it is missing.
bool rows_whole(const std::string &path);

} // namespace syr
