#include "ground_truth.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>

namespace syr {
namespace {

// Library calls (overlaps and clips) allowed per object and frame before the
// estimate takes over: a pile of many overlapping occluders would otherwise
// cost 2^n calls.
constexpr int call_budget = 256;

struct Occluder {
    const sy::polygon *polygon;
    sy_box box;
};

struct Hit {
    const Occluder *occluder;
    int64_t area; // of the part of the covered polygon inside the occluder
};

bool boxes_meet(const sy_box &a, const sy_box &b) {
    return a.x <= b.x + b.width && b.x <= a.x + a.width && a.y <= b.y + b.height && b.y <= a.y + a.height;
}

// The occluders whose overlap with p is not empty, with that overlap.
std::vector<Hit> hits_of(const sy::polygon &p, const sy_box &box, const std::vector<const Occluder *> &occ,
                         int &budget) {
    std::vector<Hit> hits;
    for (const Occluder *o : occ) {
        if (boxes_meet(box, o->box)) {
            --budget;
            const int64_t area = p.get_overlap_area(*o->polygon);
            if (area > 0) {
                hits.push_back({o, area});
            }
        }
    }
    return hits;
}

// |p ∩ (o_0 ∪ ... ∪ o_n-1)| = C(0), where C(i) = h_i + C(i+1) - D(i),
// h_i = |p ∩ o_i| and D(i) = |(p ∩ o_i) ∩ (o_i+1 ∪ ...)|, the same question
// asked again of the clipped piece p ∩ o_i.
int64_t covered_by(const sy::polygon &p, int64_t p_area, const std::vector<Hit> &hits, int &budget) {
    int64_t after = 0; // C(i + 1)
    for (size_t i = hits.size(); i-- > 0;) {
        const int64_t here = hits[i].area;
        int64_t again = 0;
        if (after > 0) {
            sy::polygon piece;
            if (budget > 0) {
                --budget;
                piece = p.clip(*hits[i].occluder->polygon);
            }
            if (piece) {
                std::vector<const Occluder *> rest;
                for (size_t j = i + 1; j < hits.size(); ++j) {
                    rest.push_back(hits[j].occluder);
                }
                again = covered_by(piece, here, hits_of(piece, piece.get_box(), rest, budget), budget);
            } else {
                // Several pieces, or no calls left: the overlap is taken to be
                // covered further on in the same share as p is.
                again = here * after / p_area;
            }
        }
        after = std::clamp<int64_t>(here + after - again, 0, p_area);
    }
    return after;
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
    std::vector<Occluder> occ;
    occ.reserve(occluders.size());
    for (const sy::polygon *o : occluders) {
        occ.push_back({o, o->get_box()});
    }
    std::vector<const Occluder *> all;
    all.reserve(occ.size());
    for (const Occluder &o : occ) {
        all.push_back(&o);
    }
    int budget = call_budget;
    const int64_t area = a.get_area();
    return area > 0 ? covered_by(a, area, hits_of(a, a.get_box(), all, budget), budget) : 0;
}

std::vector<Truth> frame_truth(const Sequence &sequence) {
    const size_t n = sequence.size();
    std::vector<Occluder> occ(n);
    for (size_t k = 0; k < n; ++k) {
        occ[k] = {&sequence.drawn(k), sequence.drawn(k).get_box()};
    }
    std::vector<Truth> out(n);
    std::vector<const Occluder *> later;
    for (size_t k = 0; k < n; ++k) {
        const sy::polygon &p = sequence.drawn(k);
        Truth &t = out[k];
        t.id = static_cast<int32_t>(k + 1);
        t.box = occ[k].box;
        t.area = p.get_area();
        // The occluders are the objects painted after this one.
        later.clear();
        for (size_t j = k + 1; j < n; ++j) {
            later.push_back(&occ[j]);
        }
        int budget = call_budget;
        const int64_t covered = t.area > 0 ? covered_by(p, t.area, hits_of(p, t.box, later, budget), budget) : 0;
        t.visible_area = t.area - covered;
        sequence.speed(k, t.speed_x, t.speed_y);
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
