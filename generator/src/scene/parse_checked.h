// JSON parsed with the checks that the parser itself leaves out: a key
// given twice in one object (the parser keeps the last silently, so a typo
// in a copy-pasted object would change the scenario unseen) and nesting
// beyond max_scenario_depth (a deep text costs stack wherever a tree is
// walked or written back). Internal to the core.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace syr::fields {

// Throws InputError naming the field ("objects[1].color: given twice"), or
// json's own exceptions for text that is not JSON.
nlohmann::json parse_checked(const std::string &text);

} // namespace syr::fields
