/*
 * Formats whole-number quantities as decimal text without floating point, and puts errno into
 * words.
 */
#include "generator/scene/text_out.h"

#include <cerrno>
#include <cstring>

namespace syr {

std::string errno_reason() {
    return errno != 0 ? std::strerror(errno) : "unknown error";
}

std::string fixed_point(int64_t units, int decimals) {
    int64_t scale = 1;
    for (int k = 0; k < decimals; ++k) {
        scale *= 10;
    }
    const bool negative = units < 0;
    // The magnitude as unsigned: the most negative value has no positive twin.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(units) : static_cast<uint64_t>(units);
    std::string out = (negative ? "-" : "") + std::to_string(magnitude / static_cast<uint64_t>(scale));
    if (decimals <= 0) {
        return out;
    }
    std::string fraction = std::to_string(magnitude % static_cast<uint64_t>(scale));
    // Restores the leading zeros: 1050000 with 6 decimals leaves 50000, padded to 050000 for
    // "1.050000".
    fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
    return out + "." + fraction;
}

std::string fixed6(int64_t num, int64_t den) {
    // Half of den rounds to nearest: 2 over 3 gives 2000001 / 3 = 666667, so "0.666667".
    return fixed_point(den > 0 ? (num * 1000000 + den / 2) / den : 0, 6);
}

} // namespace syr
