// The option table against what documents it: --help is made from it, and
// the README's table of options names exactly its synopses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "options.h"

namespace {

// The synopses in the first cell of the README's table of options:
// "| `--frames N` | ..." and "| `--version`, `--help` | ...", a table's
// escaped '|' read as itself.
std::set<std::string> readme_synopses() {
    std::ifstream in(SY_README_PATH);
    std::set<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| `-", 0) != 0) {
            continue;
        }
        const std::string cell = line.substr(2, line.find(" | ", 2) - 2);
        for (size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
            const size_t end = cell.find('`', at + 1);
            std::string synopsis = cell.substr(at + 1, end - at - 1);
            for (size_t bar = synopsis.find("\\|"); bar != std::string::npos; bar = synopsis.find("\\|", bar)) {
                synopsis.erase(bar, 1);
            }
            out.insert(synopsis);
            at = end;
        }
    }
    return out;
}

TEST(Options, TheReadmeNamesEveryOptionAndNoOther) {
    const std::vector<std::string> table = syr::option_synopses();
    const std::set<std::string> readme = readme_synopses();
    ASSERT_FALSE(readme.empty()) << SY_README_PATH;
    for (const std::string &synopsis : table) {
        EXPECT_EQ(readme.count(synopsis), 1u) << synopsis << " is not in the README's table of options";
    }
    for (const std::string &synopsis : readme) {
        EXPECT_NE(std::find(table.begin(), table.end(), synopsis), table.end())
            << synopsis << " is in the README but sy-render has no such option";
    }
}

TEST(Options, HelpHasOneLineForEveryOption) {
    const std::string help = syr::usage_text();
    for (const std::string &synopsis : syr::option_synopses()) {
        EXPECT_NE(help.find("\n  " + synopsis + " "), std::string::npos) << synopsis;
    }
    // The descriptions line up, and a long synopsis keeps two blanks.
    EXPECT_NE(help.find("\n  --frames N           number of frames"), std::string::npos);
    EXPECT_NE(help.find("\n  --image-format png|ppm  frames and overlays"), std::string::npos);
    EXPECT_NE(help.find("the number of\n                       cores, and"), std::string::npos);
}

} // namespace
