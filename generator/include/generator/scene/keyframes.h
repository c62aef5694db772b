// Integer values that change along keyframes: an object's path, the
// camera's pan and its gain all step so, in exact 64-bit integers, the same
// on every machine.
#pragma once

#include <algorithm>
#include <cstdint>

namespace syr {

// v0 + floor((v1 - v0) * done / span) (span > 0, rounded toward minus
// infinity, so that a change runs the same way up and down).
inline int64_t between(int64_t v0, int64_t v1, int64_t done, int64_t span) {
    const int64_t num = (v1 - v0) * done;
    const int64_t q = num / span;
    return v0 + ((num % span != 0 && num < 0) ? q - 1 : q);
}

// The value at frame n of keyframes whose frames rise (keys not empty):
// held before the first and after the last, and between (f0, v0) and
// (f1, v1) v0 + floor((v1 - v0)(n - f0) / (f1 - f0)); value(k) is keyframe
// k's integer value.
template <typename Keys, typename Value> int64_t along(const Keys &keys, int32_t n, Value value) {
    if (n <= keys.front().frame) {
        return value(keys.front());
    }
    if (n >= keys.back().frame) {
        return value(keys.back());
    }
    // The first keyframe after n; the one before it is at or before n.
    const auto next =
        std::upper_bound(keys.begin(), keys.end(), n, [](int32_t f, const auto &k) { return f < k.frame; });
    const auto &k1 = *next;
    const auto &k0 = *(next - 1);
    return between(value(k0), value(k1), n - k0.frame, int64_t{k1.frame} - k0.frame);
}

} // namespace syr
