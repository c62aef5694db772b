#include "ground_truth.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

namespace syr {
namespace {

// Clipping calls allowed per object and frame before the estimate takes
// over; a pile of many overlapping occluders would otherwise cost 2^n.
constexpr int clip_budget = 4096;

// |p ∩ (occ[i] ∪ occ[i+1] ∪ ...)|, by |p ∩ o| + |p ∩ rest| - |(p ∩ o) ∩ rest|.
int64_t covered_from(const sy::polygon &p, int64_t p_area, const std::vector<const sy::polygon *> &occ, size_t i,
                     int &budget) {
    if (i >= occ.size() || p_area <= 0) {
        return 0;
    }
    const int64_t here = p.get_overlap_area(*occ[i]);
    const int64_t rest = covered_from(p, p_area, occ, i + 1, budget);
    if (here <= 0) {
        return rest;
    }
    int64_t both = 0;
    if (i + 1 < occ.size() && rest > 0) {
        sy::polygon piece;
        if (budget > 0) {
            --budget;
            piece = p.clip(*occ[i]);
        }
        if (piece) {
            both = covered_from(piece, here, occ, i + 1, budget);
        } else {
            // Several pieces (or no budget left): the same share of the
            // overlap as of p is taken to be covered further on.
            both = here * rest / p_area;
        }
    }
    return std::clamp<int64_t>(here + rest - both, 0, p_area);
}

int32_t div_round(int64_t num, int64_t den) {
    // Halves away from zero; den > 0.
    const int64_t q = (num >= 0 ? num + den / 2 : num - den / 2) / den;
    return static_cast<int32_t>(q);
}

int16_t clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX));
}

// floor and ceiling of num / den for den > 0.
int64_t floor_div(int64_t num, int64_t den) {
    return num >= 0 ? num / den : -((-num + den - 1) / den);
}
int64_t ceil_div(int64_t num, int64_t den) {
    return -floor_div(-num, den);
}

} // namespace

int64_t covered_area(const sy::polygon &a, const std::vector<const sy::polygon *> &occluders) {
    const int64_t area = a.get_area();
    // Only occluders that meet a matter; the others would only cost calls.
    std::vector<const sy::polygon *> meeting;
    for (const sy::polygon *o : occluders) {
        if (a.get_overlap_area(*o) > 0) {
            meeting.push_back(o);
        }
    }
    int budget = clip_budget;
    return covered_from(a, area, meeting, 0, budget);
}

std::vector<Truth> frame_truth(const Sequence &sequence) {
    std::vector<Truth> out(sequence.size());
    std::vector<const sy::polygon *> later;
    // From the last painted to the first: each object's occluders are the
    // ones painted after it.
    for (size_t k = sequence.size(); k-- > 0;) {
        const sy::polygon &p = sequence.drawn(k);
        Truth &t = out[k];
        t.id = static_cast<int32_t>(k + 1);
        t.box = p.get_box();
        t.area = p.get_area();
        t.visible_area = t.area - covered_area(p, later);
        sequence.speed(k, t.speed_x, t.speed_y);
        later.insert(later.begin(), &p);
    }
    return out;
}

std::string mot_line(int32_t frame, const Truth &t) {
    // Visibility with six decimals, from integers: the same text everywhere.
    int64_t ppm = 0;
    if (t.area > 0) {
        ppm = (std::max<int64_t>(t.visible_area, 0) * 1000000 + t.area / 2) / t.area;
    }
    char line[160];
    std::snprintf(
        line, sizeof line,
        "%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",%" PRId32 ",1,1,%" PRId64 ".%06" PRId64 "\n",
        frame, t.id, t.box.x + 1, t.box.y + 1, t.box.width + 1, t.box.height + 1, ppm / 1000000, ppm % 1000000);
    return line;
}

sy_point to_scene(int32_t x, int32_t y, int32_t width, int32_t height) {
    // x = (2 px - W) / W and y = (H - 2 py) / H, with s fraction bits. The
    // conversion back truncates, so x is rounded up and y down: the point
    // comes back at or just past the pixel, never before it.
    const int64_t one = int64_t{1} << scene_fraction_bits;
    const int64_t sx = ceil_div((2 * static_cast<int64_t>(x) - width) * one, width);
    const int64_t sy = floor_div((static_cast<int64_t>(height) - 2 * static_cast<int64_t>(y)) * one, height);
    return {clamp16(sx), clamp16(sy)};
}

void motion_to_scene(int16_t dx, int16_t dy, int32_t width, int32_t height, int32_t &mx, int32_t &my) {
    const int64_t two = int64_t{2} << scene_fraction_bits;
    mx = div_round(dx * two, width);
    my = -div_round(dy * two, height);
}

sy::scene truth_scene(const std::vector<Truth> &truth, int32_t width, int32_t height) {
    sy::scene scene = sy::scene::create(scene_fraction_bits);
    if (!scene) {
        return scene;
    }
    for (const Truth &t : truth) {
        const int32_t x0 = t.box.x;
        const int32_t y0 = t.box.y;
        const int32_t x1 = t.box.x + t.box.width;
        const int32_t y1 = t.box.y + t.box.height;
        const std::array<sy_point, 4> outline = {to_scene(x0, y0, width, height), to_scene(x1, y0, width, height),
                                                 to_scene(x1, y1, width, height), to_scene(x0, y1, width, height)};
        int32_t mx = 0;
        int32_t my = 0;
        motion_to_scene(t.speed_x, t.speed_y, width, height, mx, my);
        if (scene.add_object(t.id, outline, mx, my) < 0) {
            return sy::scene();
        }
    }
    return scene;
}

} // namespace syr
