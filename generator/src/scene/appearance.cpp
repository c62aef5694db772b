// An object's colour, noise and edge softness in a frame, by the rule of
// appearance.h.
#include "generator/scene/appearance.h"

#include <algorithm>

#include "generator/scene/scenario.h"
#include "scene/fields.h"

namespace syr {
namespace {

// Value of one property's track at frame n. has(k) says whether
// keyframe k names the property and get(k) gives it; base is the object's
// own value.
template <typename Has, typename Get>
float track_at(const std::vector<AppearanceKey> &keys, int32_t n, float base, Has has, Get get) {
    int32_t f0 = 0;
    float v0 = base;
    for (const AppearanceKey &k : keys) {
        if (!has(k)) {
            continue;
        }
        if (k.frame >= n) {
            if (k.frame == n) {
                return get(k);
            }
            const float v1 = get(k);
            const float t = static_cast<float>(n - f0) / static_cast<float>(k.frame - f0);
            const float v = v0 + (v1 - v0) * t;
            return std::clamp(v, std::min(v0, v1), std::max(v0, v1));
        }
        f0 = k.frame;
        v0 = get(k);
    }
    return v0;
}

} // namespace

Appearance appearance_at(const Object &o, int32_t frame) {
    const int32_t n = frame;
    const std::vector<AppearanceKey> &keys = o.keyframes;
    Appearance a;
    for (size_t c = 0; c < 3; ++c) {
        a.color[c] = track_at(
            keys, n, o.color[c], [](const AppearanceKey &k) { return k.has_color; },
            [c](const AppearanceKey &k) { return k.color[c]; });
    }
    a.noise = track_at(
        keys, n, o.noise, [](const AppearanceKey &k) { return k.has_noise; },
        [](const AppearanceKey &k) { return k.noise; });
    a.edge_smooth = track_at(
        keys, n, o.edge_smooth, [](const AppearanceKey &k) { return k.has_edge_smooth; },
        [](const AppearanceKey &k) { return k.edge_smooth; });
    return a;
}

void check_keyframes(const Object &o, const std::string &at) {
    // Each frame's look walks the list once per property.
    fields::check_count(at + "keyframes", o.keyframes.size(), 0, fields::max_list_entries, "keyframes");
    for (size_t k = 0; k < o.keyframes.size(); ++k) {
        const AppearanceKey &key = o.keyframes[k];
        const std::string field = at + "keyframes[" + std::to_string(k) + "].";
        if (key.frame < 0 || key.frame >= max_frames) {
            fields::fail(field + "frame", "must lie in 1.." + std::to_string(max_frames));
        }
        if (k > 0 && key.frame <= o.keyframes[k - 1].frame) {
            fields::fail(field + "frame", "frames must increase from one keyframe to the next");
        }
        for (const float c : key.color) {
            fields::check_unit(field + "color", c);
        }
        fields::check_unit(field + "noise", key.noise);
        fields::check_unit(field + "edge_smooth", key.edge_smooth);
    }
}

} // namespace syr
