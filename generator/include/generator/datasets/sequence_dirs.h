// The names of a sequence's directory before it is complete, and their
// removal. A run writes into a hidden .<name>.partial-XXXXXX beside its
// target and renames it into place only when done (an interrupted one
// becomes <name>.incomplete, <name>_N.incomplete when that is taken), so a
// sequence's name is taken only by a whole run. Whoever holds a sequence's
// lock may remove every partial or incomplete copy of it: no live process
// is writing one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace syr {

inline constexpr const char *incomplete_suffix = ".incomplete";
inline constexpr std::string_view partial_tail = ".partial-XXXXXX";
// The most bytes that those names add to the target's own: "." and
// partial_tail, or "_1000" (the last name publish() tries) and the suffix.
inline constexpr size_t beside_target_bytes =
    std::max(1 + partial_tail.size(), std::string_view("_1000").size() + std::string_view(incomplete_suffix).size());

// The mkdtemp() pattern of the working directory of target.
std::string partial_pattern(const std::string &target);
// Whether entry, in the directory of a sequence called name, is a copy
// that is not complete: partial, set aside for removal (.<name>.trash-*),
// or incomplete.
bool is_partial_of(const std::string &entry, const std::string &name);

// Whether a directory lies at path.
bool is_directory(const std::string &path);

// Moves the entry at path aside and removes it; what cannot be removed is
// left under a name that clear_partials() removes later.
void remove_aside(const std::string &path);

// Removes the partial and incomplete copies of the sequence at path; each
// is first renamed aside, so that a process that still renames it into
// place fails instead of publishing half-removed files.
void clear_partials(const std::string &path);

} // namespace syr
