// Text files split into rows of fields, and the numbers in them read as
// TrackEval's Python reads them, with bad input named by file and line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sye {

// The whole file; a missing or unreadable file is bad input.
std::string read_text_file(const std::string &path);

struct TextRow {
    long line = 0;  // 1-based
    std::vector<std::string_view> fields;
};

// Splits text at newlines (\n or \r\n) and each line at delimiter, trimming
// the blanks around fields and dropping one empty field after a trailing
// delimiter; blank lines are skipped. delimiter ' ' splits at runs of blanks.
std::vector<TextRow> split_rows(std::string_view text, char delimiter);

// A finite decimal number (Python's float() syntax without the names inf
// and nan); throws InputError naming file, line and what.
double parse_number(std::string_view field, const std::string &file, long line, const char *what);
// A number that must be a whole one (frames, ids, classes).
long long parse_whole(std::string_view field, const std::string &file, long line, const char *what);

}  // namespace sye
