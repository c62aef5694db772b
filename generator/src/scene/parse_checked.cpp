#include "scene/parse_checked.h"

#include <set>
#include <vector>

#include "generator/scene/scenario_file.h"
#include "scene/fields.h"

namespace syr::fields {
namespace {

// Follows the parser's events with the object or array that each one is in.
class StructureCheck {
public:
    bool operator()(int /*depth*/, json::parse_event_t event, json &parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
        case json::parse_event_t::array_start:
            enter(event == json::parse_event_t::object_start);
            break;
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            levels_.pop_back();
            break;
        case json::parse_event_t::key:
            key(parsed.get<std::string>());
            break;
        case json::parse_event_t::value:
            name_next();
            break;
        }
        return true;
    }

private:
    struct Level {
        bool object = false;
        std::string field; // as messages name it: "objects[2].vertices"
        std::set<std::string> keys;
        std::string key; // the key whose value comes next
        size_t index = 0;
    };

    // The name of the next value in the current level (and its place taken).
    std::string name_next() {
        if (levels_.empty()) {
            return "";
        }
        Level &at = levels_.back();
        if (at.object) {
            return at.field.empty() ? escaped(at.key) : at.field + "." + escaped(at.key);
        }
        return at.field + "[" + std::to_string(at.index++) + "]";
    }

    void enter(bool object) {
        std::string field = name_next();
        if (levels_.size() >= static_cast<size_t>(max_scenario_depth)) {
            fail(field, "nested deeper than the " + std::to_string(max_scenario_depth) +
                            " levels of objects and arrays a scenario may have");
        }
        Level level;
        level.object = object;
        level.field = std::move(field);
        levels_.push_back(std::move(level));
    }

    void key(const std::string &name) {
        Level &at = levels_.back();
        at.key = name;
        if (!at.keys.insert(name).second) {
            fail(name_next(), "given twice");
        }
    }

    std::vector<Level> levels_;
};

} // namespace

json parse_checked(const std::string &text) {
    StructureCheck check;
    return json::parse(
        text, [&check](int depth, json::parse_event_t event, json &parsed) { return check(depth, event, parsed); });
}

} // namespace syr::fields
