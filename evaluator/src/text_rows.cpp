/*
 * Reads whole text files, cuts them into rows of trimmed fields and turns fields into numbers,
 * throwing InputError for anything it cannot accept. Text flows from read_text_file through
 * split_rows, or for_each_row with its callback, to split_line, and the caller hands single fields
 * to parse_number or parse_whole. Fields are views into the caller's text, so that text must
 * outlive the rows made from it.
 */
#include "text_rows.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "evaluator/evaluator.h"

namespace sye {
namespace {

std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) {
        ++b;
    }
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) {
        --e;
    }
    return s.substr(b, e - b);
}

// Makes a field fit for an error message: at most 40 bytes, with control and non-ASCII bytes
// turned into '?', so that bad input cannot break the message over several lines.
std::string shown(std::string_view field) {
    std::string s(field.substr(0, 40));
    for (char &c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
            c = '?';
        }
    }
    return s;
}

} // namespace

// A line of 0 or less means the error concerns the file as a whole, and the message then carries
// no line number.
InputError::InputError(const std::string &file, long line, const std::string &message)
    : std::runtime_error(line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message),
      file_(file), line_(line) {}

std::string read_text_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw InputError(path, 0, std::string("cannot be read: ") + std::strerror(errno));
    }
    std::ostringstream out;
    out << in.rdbuf();
    // An empty file sets no badbit on in, so it comes back as an empty string and not as an error.
    if (in.bad()) {
        throw InputError(path, 0, "cannot be read");
    }
    return std::move(out).str();
}

bool split_line(std::string_view line, char delimiter, std::vector<std::string_view> &fields) {
    fields.clear();
    const std::string_view content = trim(line);
    if (content.empty()) {
        return false;
    }
    if (delimiter == ' ') {
        size_t p = 0;
        while (p < content.size()) {
            size_t q = content.find_first_of(" \t", p);
            if (q == std::string_view::npos) {
                q = content.size();
            }
            fields.push_back(content.substr(p, q - p));
            p = content.find_first_not_of(" \t", q);
            if (p == std::string_view::npos) {
                break;
            }
        }
        return true;
    }
    size_t p = 0;
    while (true) {
        const size_t q = content.find(delimiter, p);
        if (q == std::string_view::npos) {
            fields.push_back(trim(content.substr(p)));
            break;
        }
        fields.push_back(trim(content.substr(p, q - p)));
        p = q + 1;
    }
    // Only one empty field goes: "1,2,," splits into 1, 2 and two empty fields, and keeps the
    // first of those. A lone delimiter still yields one empty field.
    if (fields.size() > 1 && fields.back().empty()) {
        fields.pop_back();
    }
    return true;
}

std::vector<TextRow> split_rows(std::string_view text, char delimiter) {
    std::vector<TextRow> rows;
    for_each_row(text, delimiter, [&](long line, const std::vector<std::string_view> &fields) {
        // push_back copies the vector of views, which is needed because for_each_row clears and
        // refills the same buffer for the next row.
        rows.push_back({line, fields});
    });
    return rows;
}

double parse_number(std::string_view field, const std::string &file, long line, const char *what) {
    // Whole numbers of up to 15 digits, most of a MOTChallenge file, are
    // exact as doubles: read them directly.
    if (!field.empty() && field.size() <= 15) {
        size_t i = field[0] == '-' ? 1 : 0;
        if (i < field.size()) {
            int64_t v = 0;
            for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
                v = v * 10 + (field[i] - '0');
            }
            // A field such as "1.5" stops the loop at the point, and a lone "-" never enters it;
            // both fall through to the general path below.
            if (i == field.size()) {
                return static_cast<double>(field[0] == '-' ? -v : v);
            }
        }
    }
    std::string_view s = field;
    // from_chars takes no leading plus sign, which Python's float() does.
    if (!s.empty() && s[0] == '+') {
        s.remove_prefix(1);
    }
    // from_chars reads the names inf and nan too; a number starts with a
    // digit, a point or a minus sign followed by one.
    std::string_view digits = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    bool starts = !digits.empty() && ((std::isdigit(static_cast<unsigned char>(digits[0])) != 0) || digits[0] == '.');
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The end check refuses trailing text, as in "12abc", and ec catches values outside double's
    // range, such as "1e999".
    if (!starts || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        throw InputError(file, line, std::string(what) + " is not a finite number: '" + shown(field) + "'");
    }
    return value;
}

long long parse_whole(std::string_view field, const std::string &file, long line, const char *what) {
    double v = parse_number(field, file, line, what);
    // "3.0" passes as 3 and "3.5" does not. The bound lies below 2^53, so whole numbers within it
    // are exact as doubles and the cast cannot overflow.
    if (v != std::floor(v) || std::fabs(v) > 9.0e15) {
        throw InputError(file, line, std::string(what) + " is not a whole number: '" + shown(field) + "'");
    }
    return static_cast<long long>(v);
}

} // namespace sye
