// Counterfactual twins of a dataset's sequences: for a sequence and one
// factor of its scene, a sibling drawn from the same seeds with that
// factor removed and everything else as it was, so that a tracker's score
// on the twin less its score on the sequence is what the factor costs it.
// One record a factor in the table of twins.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generator/datasets/dataset_plan.h"

namespace syr {

struct TwinFactor {
    std::string_view name;
    // The twin's scenario: that of the sequence whose seed is seed, drawn
    // from base and ranges, without the factor.
    Scenario (*draw)(const Scenario &base, const DatasetRanges &ranges, uint32_t seed);
};

// In the order in which a sequence's twins follow the dataset's sequences:
// - lookalikes: drawn with the range lookalikes at 0, so that objects 2..k
//   keep the shape, size, colour and luma drift that they drew (all other
//   draws are made whatever the range);
// - camera: no camera (a still camera at the scene's origin, gain 1);
// - depth: no depth keyframes, every object at depth 0 in every frame, so
//   objects are painted in the order of the file;
// - events: drawn with appear, life, exit, wrap and outside at their
//   defaults, so that every object is there from the first frame to the
//   last, starts where it was drawn and turns at the borders (all of the
//   timeline's draws are made whatever the ranges).
std::span<const TwinFactor> twin_factors();
// "lookalikes, camera, depth or events", for messages.
std::string twin_choices();

// The factors that text names, comma-separated, in the table's order;
// throws InputError naming option for an unknown or repeated name, or
// none.
std::vector<std::string> parse_twins(const std::string &option, const std::string &text);

// "<sequence>-no-<factor>", the twin's name.
std::string twin_name(const std::string &sequence, std::string_view factor);

// The twins of the plan's sequences without each of the factors named, in
// the order of the sequences and then of the factors, numbered on from the
// last sequence's index; each with the seed of its sequence. Throws
// InputError as plan_dataset() does.
std::vector<PlannedSequence> plan_twins(const std::vector<PlannedSequence> &plan, const Scenario &base,
                                        const DatasetRanges &ranges, const std::vector<std::string> &names);

} // namespace syr
