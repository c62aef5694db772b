// Scenarios in JSON: the scenario files that users write, read with
// messages that name the file and the field at fault.
#pragma once

#include <string>
#include <vector>

#include "generator/scene/scenario.h"

namespace syr {

// Reads a JSON scenario; throws InputError naming the file or the field.
// With dataset given, the file describes a dataset instead: no objects or
// background, and its "dataset" section is stored there as JSON text ("" when
// absent).
Scenario load_scenario(const std::string &path, std::string *dataset = nullptr);
// The same from the file's text, path naming it in messages.
Scenario parse_scenario(const std::string &text, const std::string &path, std::string *dataset = nullptr);
// Every name that a scenario file may hold, from the reader's tables: the
// fields of every level (a dataset's own section aside), the shapes, the
// borders and the formats; sorted, each once. What a fuzzer's dictionary
// must hold.
std::vector<std::string> scenario_names();

} // namespace syr
