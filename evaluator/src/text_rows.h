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
    long line = 0; // 1-based
    std::vector<std::string_view> fields;
};

// Splits one line at delimiter into fields (cleared first), trimming the
// blanks around fields and dropping one empty field after a trailing
// delimiter. delimiter ' ' splits at runs of blanks. Returns false for a
// blank line.
bool split_line(std::string_view line, char delimiter, std::vector<std::string_view> &fields);

// Calls row(line number, fields) for every line that is not blank; lines end
// at \n (a \r before it is a blank). One field buffer serves every row.
template <class Row> void for_each_row(std::string_view text, char delimiter, Row &&row) {
    std::vector<std::string_view> fields;
    long line = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ++line;
        if (split_line(text.substr(pos, end - pos), delimiter, fields)) {
            row(line, fields);
        }
        pos = end + 1;
    }
}

// The rows at once, for small files.
std::vector<TextRow> split_rows(std::string_view text, char delimiter);

// A finite decimal number (Python's float() syntax without the names inf
// and nan); throws InputError naming file, line and what.
double parse_number(std::string_view field, const std::string &file, long line, const char *what);
// A number that must be a whole one (frames, ids, classes).
long long parse_whole(std::string_view field, const std::string &file, long line, const char *what);

} // namespace sye
