// The table of difficulty levels. Each level names every range it sets;
// the rest keep dataset_defaults(). The README's table of levels says the
// same, range for range.
#include "generator/datasets/difficulty.h"

#include <algorithm>

#include "generator/datasets/dataset_json.h"
#include "generator/scene/scenario.h"

namespace syr {
namespace {

// Few large, slow, bright objects on a dark, quiet background: what every
// detector finds and every tracker follows.
void easy(DatasetRanges &r, const Scenario &base) {
    const int32_t side = std::min(base.width, base.height);
    r.objects = {1, 4};
    r.object_size.lo = std::max(side / 10, 4);
    r.object_size.hi = std::max(side / 5, r.object_size.lo);
    r.speed = {-3, 3};
    r.luma = {0.7, 1.0};
    r.noise = {0.0, 0.02};
    r.edge_smooth = {0.0, 0.3};
    r.growth = {0.0, 0.0};
    r.background_luma = {0.1, 0.35};
    r.background_noise = {0.0, 0.02};
    r.background_contrast = {0.0, 0.05};
}

// The default looks and motion, those of --dataset without --difficulty,
// with some objects that come late, leave early, pass through the border or
// come in from outside, and some that change depth once; up to two of
// them look alike, their luma drifts a little, and the camera pans a
// little, shakes by a pixel at most and changes the light a little.
void medium(DatasetRanges &r, const Scenario &base) {
    const int32_t side = std::min(base.width, base.height);
    const int32_t frames = base.frames;
    r.appear = {1, std::max(frames / 4, 1)};
    r.life = {std::max(frames / 2, 1), frames};
    r.exit = {0.0, 0.2};
    r.wrap = {0.0, 0.2};
    r.outside = {0.0, 0.2};
    r.depth = {0, 2};
    r.depth_changes = {0, 1};
    r.lookalikes = {0, 2};
    r.luma_drift = {-0.1, 0.1};
    fit_camera_travel(r, base, side / 16, {0, 1});
    r.camera_gain = {0.85, 1.15};
}

// Many small, fast, noisy, soft-edged objects of muted colours that grow
// and shrink quickly over a busy background close to them in luma, come
// and go, leave and wrap through the border, follow paths with pauses,
// speed up, wander and pass in front of each other and behind: crowds,
// crossings, occlusion, births and deaths, and motion that a constant
// velocity does not predict; two to six of them look alike, their luma
// drifts, and the camera pans further, shakes and changes the light more.
void hard(DatasetRanges &r, const Scenario &base) {
    const int32_t side = std::min(base.width, base.height);
    const int32_t frames = base.frames;
    r.objects = {12, 30};
    r.object_size.lo = std::max(side / 24, 4);
    r.object_size.hi = std::max(side / 6, r.object_size.lo);
    r.speed = {-12, 12};
    r.luma = {0.3, 0.7};
    r.chroma = {0.3, 0.7};
    r.noise = {0.04, 0.15};
    r.edge_smooth = {0.4, 1.0};
    r.growth = {0.0, 1.0};
    r.growth_period = {40, 200};
    r.background_luma = {0.3, 0.6};
    r.background_noise = {0.03, 0.08};
    r.background_tile = {std::max(side / 32, 4), std::max(side / 12, 4)};
    r.background_contrast = {0.1, 0.3};
    r.appear = {1, std::max(frames / 2, 1)};
    r.life = {std::max(frames / 4, 1), frames};
    r.exit = {0.2, 0.4};
    r.wrap = {0.2, 0.4};
    r.outside = {0.2, 0.5};
    r.path = {0, 3};
    r.pause = {0.0, 0.5};
    r.accel = {-1, 1};
    r.accel_every = {10, 40};
    r.walk_jitter = {0, 2};
    r.walk_every = {3, 12};
    r.depth = {0, 5};
    r.depth_changes = {0, 3};
    r.lookalikes = {2, 6};
    r.luma_drift = {-0.3, 0.3};
    fit_camera_travel(r, base, side / 4, {1, 3});
    r.camera_gain = {0.6, 1.4};
}

constexpr DifficultyLevel levels[] = {
    {"easy", easy},
    {"medium", medium},
    {"hard", hard},
};

} // namespace

std::span<const DifficultyLevel> difficulty_levels() {
    return levels;
}

const DifficultyLevel *find_difficulty(std::string_view name) {
    for (const DifficultyLevel &level : levels) {
        if (level.name == name) {
            return &level;
        }
    }
    return nullptr;
}

std::string difficulty_choices() {
    std::string text;
    const size_t n = std::size(levels);
    for (size_t k = 0; k < n; ++k) {
        text += std::string(k == 0 ? "" : k + 1 == n ? " or " : ", ") + std::string(levels[k].name);
    }
    return text;
}

DatasetRanges difficulty_ranges(const DifficultyLevel &level, const Scenario &base) {
    DatasetRanges r = dataset_defaults(base.width, base.height);
    level.apply(r, base);
    return r;
}

DatasetRanges dataset_ranges(const Scenario &base, const DifficultyLevel *level, const std::string &section) {
    DatasetRanges r = level != nullptr ? difficulty_ranges(*level, base) : dataset_defaults(base.width, base.height);
    if (!section.empty()) {
        read_ranges(section, r);
    }
    validate_ranges(r);
    return r;
}

} // namespace syr
