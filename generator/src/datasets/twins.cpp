/*
 * Plans twins of a dataset's sequences: each is drawn again from its sequence's seed with one
 * factor taken out, so that the two can be compared for that factor. A table pairs each factor's
 * name with the function that draws without it, and parsing, help text and planning all go by that
 * table and its order. parse_twins() turns the option's text into names, which plan_twins() then
 * takes.
 */
#include "generator/datasets/twins.h"

#include <algorithm>
#include <iterator>

namespace syr {
namespace {

// Narrows the range before drawing, where without_camera() and without_depth() draw everything and
// then delete, which leaves the rest of the scenario as drawn.
Scenario without_lookalikes(const Scenario &base, const DatasetRanges &ranges, uint32_t seed) {
    DatasetRanges r = ranges;
    r.lookalikes = {0, 0};
    return draw_scenario(base, r, seed);
}

Scenario without_camera(const Scenario &base, const DatasetRanges &ranges, uint32_t seed) {
    Scenario s = draw_scenario(base, ranges, seed);
    s.camera.reset();
    return s;
}

Scenario without_depth(const Scenario &base, const DatasetRanges &ranges, uint32_t seed) {
    Scenario s = draw_scenario(base, ranges, seed);
    for (Object &o : s.objects) {
        o.timeline.depth.clear();
    }
    return s;
}

// Resets only the five ranges of appearing, leaving and borders; paths, pauses, acceleration,
// walks and depth stay as given.
Scenario without_events(const Scenario &base, const DatasetRanges &ranges, uint32_t seed) {
    const DatasetRanges d = dataset_defaults(base.width, base.height);
    DatasetRanges r = ranges;
    r.appear = d.appear;
    r.life = d.life;
    r.exit = d.exit;
    r.wrap = d.wrap;
    r.outside = d.outside;
    return draw_scenario(base, r, seed);
}

constexpr TwinFactor factors[] = {
    {"lookalikes", without_lookalikes},
    {"camera", without_camera},
    {"depth", without_depth},
    {"events", without_events},
};

// The error for a name of --twins that is refused.
[[noreturn]] void refuse_twin(const std::string &option, const std::string &name, const std::string &why) {
    throw InputError(option + ": '" + name + "' " + why);
}

} // namespace

std::span<const TwinFactor> twin_factors() {
    return factors;
}

// Gives "lookalikes, camera, depth or events".
std::string twin_choices() {
    std::string text;
    const size_t n = std::size(factors);
    for (size_t k = 0; k < n; ++k) {
        text += std::string(k == 0 ? "" : k + 1 == n ? " or " : ", ") + std::string(factors[k].name);
    }
    return text;
}

std::vector<std::string> parse_twins(const std::string &option, const std::string &text) {
    std::vector<bool> named(std::size(factors), false);
    // The <= lets an empty text, or one that ends in a comma, yield an empty name, which is
    // refused like any unknown one.
    for (size_t at = 0; at <= text.size();) {
        const size_t end = std::min(text.find(',', at), text.size());
        const std::string name = text.substr(at, end - at);
        const auto *f =
            std::find_if(std::begin(factors), std::end(factors), [&](const TwinFactor &t) { return t.name == name; });
        if (f == std::end(factors)) {
            refuse_twin(option, name, "is not " + twin_choices());
        }
        const auto k = static_cast<size_t>(f - std::begin(factors));
        if (named[k]) {
            refuse_twin(option, name, "is named twice");
        }
        named[k] = true;
        at = end + 1;
    }
    // Returned in the table's order, whatever the order given: "events,camera" gives camera, then
    // events.
    std::vector<std::string> out;
    for (size_t k = 0; k < std::size(factors); ++k) {
        if (named[k]) {
            out.emplace_back(factors[k].name);
        }
    }
    return out;
}

std::string twin_name(const std::string &sequence, std::string_view factor) {
    return sequence + "-no-" + std::string(factor);
}

std::vector<PlannedSequence> plan_twins(const std::vector<PlannedSequence> &plan, const Scenario &base,
                                        const DatasetRanges &ranges, const std::vector<std::string> &names) {
    std::vector<PlannedSequence> out;
    // Numbering goes on from the last planned sequence, so the plan's last entry must hold its
    // highest index.
    int32_t index = plan.empty() ? 0 : plan.back().index + 1;
    for (const PlannedSequence &p : plan) {
        for (const TwinFactor &f : factors) {
            if (std::find(names.begin(), names.end(), f.name) == names.end()) {
                continue;
            }
            PlannedSequence t;
            t.index = index++;
            t.name = twin_name(p.name, f.name);
            // The base, the ranges and this seed must be those the sequence was drawn with, or the
            // twin differs in more than its factor.
            t.seed = p.seed;
            t.scenario = f.draw(base, ranges, p.seed);
            t.twin_of = p.name;
            t.without = std::string(f.name);
            // A scenario drawn with other ranges may fail where its sequence passed, so each twin
            // is checked, and the error names it and its seed.
            try {
                validate_scenario(t.scenario);
            } catch (const InputError &e) {
                throw InputError("dataset: sequence " + t.name + " (seed " + std::to_string(t.seed) + "): " + e.what() +
                                 "; narrow the dataset ranges");
            }
            out.push_back(std::move(t));
        }
    }
    return out;
}

} // namespace syr
