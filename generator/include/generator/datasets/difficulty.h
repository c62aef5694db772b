// --difficulty easy|medium|hard: named sets of a dataset's ranges, one
// record a level in the table of difficulty.cpp. A level is applied over
// dataset_defaults() and sets the ranges it names; a scenario file's
// "dataset" section then overrides any of them, as it does the defaults.
// A new knob of the random scenes is a new range there and a line in each
// level (the README's table of levels follows the same table).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "generator/datasets/dataset_plan.h"

namespace syr {

struct DifficultyLevel {
    std::string_view name;
    // Sets the level's ranges for the sequences of base (its size and
    // frames: sizes follow the smaller side, lifetimes the frames).
    void (*apply)(DatasetRanges &ranges, const Scenario &base);
};

std::span<const DifficultyLevel> difficulty_levels();
// The level of that name, or null.
const DifficultyLevel *find_difficulty(std::string_view name);
// "easy, medium or hard", for messages.
std::string difficulty_choices();

// The ranges of a level for the sequences of base: the defaults with the
// level's ranges set.
DatasetRanges difficulty_ranges(const DifficultyLevel &level, const Scenario &base);

// The ranges of a dataset over base, as every front end takes them: the
// level's (the defaults where level is null), then the fields that
// section, a scenario file's "dataset" object ("" for none), sets; checked
// with validate_ranges. Throws InputError naming the field.
DatasetRanges dataset_ranges(const Scenario &base, const DifficultyLevel *level, const std::string &section);

} // namespace syr
