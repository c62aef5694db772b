/*
 * Turns JSON values into checked C++ numbers and throws InputError, by way of fail, at the first
 * thing that does not fit. The to_ functions test the type first and then whether the value fits
 * the target type; limits that belong to a field's meaning are left to the check_ functions, which
 * the caller runs afterwards. Field names are passed in whole or as a prefix, so a message can
 * point at the exact place in the input.
 */
#include "scene/fields.h"
#include "generator/scene/scenario.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

namespace syr::fields {

[[noreturn]] void fail(const std::string &field, const std::string &problem) {
    throw InputError(field + ": " + problem);
}

std::string escaped(const std::string &text) {
    std::string out;
    for (const char ch : text) {
        // Without the unsigned cast a byte above 0x7f could be negative and print as ffffffc3
        // instead of c3. A tab comes out as \x09, and a two-byte UTF-8 letter as two such groups.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7f) {
            out += ch;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

void only_fields(const json &node, const std::string &at, std::span<const char *const> allowed) {
    for (const auto &item : node.items()) {
        bool known = false;
        for (const char *name : allowed) {
            known = known || item.key() == name;
        }
        if (!known) {
            fail(at + escaped(item.key()), "unknown field");
        }
    }
}

void only_fields(const json &node, const std::string &at, std::initializer_list<const char *> allowed) {
    only_fields(node, at, std::span<const char *const>(allowed.begin(), allowed.size()));
}

void require(const json &node, const std::string &at, std::initializer_list<const char *> names) {
    for (const char *name : names) {
        if (!node.contains(name)) {
            fail(at + name, "missing");
        }
    }
}

int32_t to_int(const json &node, const std::string &field) {
    if (!node.is_number_integer()) {
        fail(field, "must be an integer");
    }
    // The parser stores a number without a minus sign as unsigned, so large values must be
    // compared as uint64_t: read as int64_t, 18446744073709551615 would turn into -1 and pass the
    // range test below. A number written as 2.0 is a float to the parser and has been refused
    // above.
    if (node.is_number_unsigned()) {
        const auto v = node.get<uint64_t>();
        if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            fail(field, "is out of range");
        }
        return static_cast<int32_t>(v);
    }
    const auto v = node.get<int64_t>();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        fail(field, "is out of range");
    }
    return static_cast<int32_t>(v);
}

float to_float(const json &node, const std::string &field) {
    if (!node.is_number()) {
        fail(field, "must be a number");
    }
    // The text is read as a double and rounded once to single precision:
    // the same float on every machine.
    const auto v = node.get<double>();
    // This must come before the cast, because converting a double beyond float's range is
    // undefined. 1e39 is refused here, and the negated test refuses NaN as well.
    if (!(std::fabs(v) <= FLT_MAX)) {
        fail(field, "is out of range");
    }
    return static_cast<float>(v);
}

double to_double(const json &node, const std::string &field) {
    if (!node.is_number()) {
        fail(field, "must be a number");
    }
    return node.get<double>();
}

// Only the shape and the types are checked; the order of the two ends and their limits are the
// caller's to check. If the second number is bad, lo has already been overwritten when the
// exception leaves.
void to_range(const json &node, const std::string &field, double &lo, double &hi) {
    if (!node.is_array() || node.size() != 2) {
        fail(field, "must be a list of two numbers [low, high]");
    }
    lo = to_double(node[0], field);
    hi = to_double(node[1], field);
}

void to_pair(const json &node, const std::string &field, int32_t &a, int32_t &b) {
    if (!node.is_array() || node.size() != 2) {
        fail(field, "must be a list of two integers");
    }
    a = to_int(node[0], field);
    b = to_int(node[1], field);
}

void to_color(const json &node, const std::string &field, float (&color)[3]) {
    if (!node.is_array() || node.size() != 3) {
        fail(field, "must be a list of three numbers (Y, Cb, Cr)");
    }
    for (size_t c = 0; c < 3; ++c) {
        color[c] = to_float(node[c], field);
    }
}

int32_t frame_of(const json &node, const std::string &field) {
    const int32_t f = to_int(node, field);
    // Checked before the subtraction, so the message speaks of the file's own count and the result
    // lies in 0..max_frames - 1: frame 1 becomes 0.
    check_range(field, f, 1, max_frames);
    return f - 1;
}

void check_unit(const std::string &field, float value) {
    if (!(value >= 0.0f && value <= 1.0f)) {
        fail(field, "must lie in 0..1");
    }
}

// The bounds and the value are 64 bits wide, so a caller can widen an int32_t and add to it
// without overflow before the check.
void check_range(const std::string &field, int64_t value, int64_t lo, int64_t hi) {
    if (value < lo || value > hi) {
        fail(field, "must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
    }
}

void check_entry(const std::string &field, int64_t value, int64_t lo, int64_t hi, const char *what) {
    if (value < lo || value > hi) {
        fail(field, std::string(what) + " must lie in " + std::to_string(lo) + ".." + std::to_string(hi));
    }
}

// Both limits are inclusive and must not be negative, since they are compared as unsigned numbers:
// a least of -1 would become a huge count that no list reaches.
void check_count(const std::string &field, size_t count, int64_t least, int64_t most, const char *what) {
    const std::string has = ", this one has " + std::to_string(count);
    if (count < static_cast<uint64_t>(least)) {
        fail(field, "at least " + std::to_string(least) + " " + what + " are needed" + has);
    }
    if (count > static_cast<uint64_t>(most)) {
        fail(field, "at most " + std::to_string(most) + " " + what + " are allowed" + has);
    }
}

} // namespace syr::fields
