/*
 * Builds Python's text for numbers: python_repr takes the shortest digits that round-trip from
 * std::to_chars and lays them out itself, and python_str uses it for values not marked as
 * integers.
 */
#include "python_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sye {

std::string python_repr(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "inf" : "-inf";
    }
    if (value == 0) {
        return std::signbit(value) ? "-0.0" : "0.0";
    }
    char buf[64];
    // 123.45 is written as 1.2345e+02, which splits into the digits 12345 and the exponent 2.
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    std::string sign;
    if (s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    size_t e = s.find('e');
    int exponent = std::atoi(s.c_str() + e + 1);
    std::string digits;
    for (size_t i = 0; i < e; ++i) {
        if (s[i] != '.') {
            digits += s[i];
        }
    }
    const int n = static_cast<int>(digits.size());
    std::string out;
    if (exponent >= -4 && exponent < 16) {
        // 0.00125 has digits 125 and exponent -3, so two zeros go before the digits.
        if (exponent < 0) {
            out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (exponent + 1 >= n) {
            // 1500 has digits 15 and exponent 3, so 3 + 1 - 2 = 2 zeros are appended, giving
            // 1500.0.
            out = digits + std::string(static_cast<size_t>(exponent) + 1 - static_cast<size_t>(n), '0') + ".0";
        } else {
            const size_t point = static_cast<size_t>(exponent) + 1;
            out = digits.substr(0, point) + "." + digits.substr(point);
        }
    } else {
        out = digits.substr(0, 1);
        if (n > 1) {
            out += "." + digits.substr(1);
        }
        char ex[16];
        // The exponent has a sign and at least two digits, as in 1e-05 and 1e+16.
        std::snprintf(ex, sizeof ex, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += ex;
    }
    return sign + out;
}

std::string python_str(Num value) {
    if (value.integer) {
        return std::to_string(static_cast<long long>(value.value));
    }
    return python_repr(value.value);
}

std::string python_g5(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.5g", value);
    return buf;
}

} // namespace sye
