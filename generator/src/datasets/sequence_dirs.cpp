/*
 * Finds and deletes the leftovers of unfinished writes beside a target path. They are siblings of
 * the target and are told apart by name alone. Deletion mostly goes by way of a rename to a trash
 * name that carries the process id: the old name vanishes in one step, and a removal cut short
 * leaves an entry that is_partial_of() still recognises, so a later clear_partials() takes it up
 * again.
 */
#include "generator/datasets/sequence_dirs.h"

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "generator/formats/whole_files.h"

namespace syr {
namespace {

namespace fs = std::filesystem;

bool starts_with(const std::string &s, const std::string &prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string &s, const std::string &suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool all_digits(const std::string &s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::string partial_pattern(const std::string &target) {
    return parent_of(target) + "/." + base_name(target) + std::string(partial_tail);
}

// With the name "a" and the suffix S, both "aS" and "a_12S" match, but "a_S" and "a_b1S" do not,
// so another sequence whose longer name starts the same keeps its files.
bool is_partial_of(const std::string &entry, const std::string &name) {
    if (starts_with(entry, "." + name + ".partial-") || starts_with(entry, "." + name + ".trash-")) {
        return true;
    }
    const std::string incomplete = incomplete_suffix;
    if (!starts_with(entry, name) || !ends_with(entry, incomplete)) {
        return false;
    }
    const std::string middle = entry.substr(name.size(), entry.size() - name.size() - incomplete.size());
    return middle.empty() || (middle[0] == '_' && all_digits(middle.substr(1)));
}

bool is_directory(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void remove_aside(const std::string &path) {
    const std::string aside = parent_of(path) + "/." + base_name(path) + ".trash-" + std::to_string(getpid()) + "-x";
    std::error_code ec;
    // If the rename fails, the tree is removed where it stands; errors of the removal itself are
    // dropped.
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        fs::remove_all(aside, ec);
    } else {
        fs::remove_all(path, ec);
    }
}

void clear_partials(const std::string &path) {
    const std::string dir = parent_of(path);
    const std::string name = base_name(path);
    std::error_code ec;
    // The names are gathered first, since the renames below change the directory being read.
    std::vector<std::string> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (is_partial_of(entry, name)) {
            found.push_back(entry);
        }
    }
    int n = 0;
    const std::string trash = "." + name + ".trash-";
    for (const std::string &entry : found) {
        std::string doomed = dir;
        doomed += "/";
        doomed += entry;
        // An entry that is trash already is removed under its own name; the others get a counter,
        // so that two of them never share a trash name.
        if (!starts_with(entry, trash)) {
            std::string aside = dir;
            aside += "/";
            aside += trash;
            aside += std::to_string(getpid());
            aside += "-";
            aside += std::to_string(n++);
            if (std::rename(doomed.c_str(), aside.c_str()) != 0) {
                continue; // gone already, or renamed into place by its writer
            }
            doomed = aside;
        }
        fs::remove_all(doomed, ec);
    }
}

} // namespace syr
