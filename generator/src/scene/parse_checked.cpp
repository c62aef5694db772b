#include "scene/parse_checked.h"

#include <set>
#include <vector>

#include "generator/scene/scenario_file.h"
#include "scene/fields.h"

namespace syr::fields {
namespace {

// Follows the parser's events with the object or array that each one is
// in. A pass of its own before the tree is built: the parser's callback
// form scans an array's entries again at the end of every object in it,
// which makes a long list of objects cost its length squared.
class StructureCheck : public json::json_sax_t {
public:
    bool null() override { return value(); }
    bool boolean(bool /*value*/) override { return value(); }
    bool number_integer(number_integer_t /*value*/) override { return value(); }
    bool number_unsigned(number_unsigned_t /*value*/) override { return value(); }
    bool number_float(number_float_t /*value*/, const string_t & /*text*/) override { return value(); }
    bool string(string_t & /*value*/) override { return value(); }
    bool binary(binary_t & /*value*/) override { return value(); }
    bool start_object(std::size_t /*elements*/) override {
        enter(true);
        return true;
    }
    bool key(string_t &name) override {
        Level &at = levels_.back();
        at.key = name;
        if (!at.keys.insert(name).second) {
            fail(name_next(), "given twice");
        }
        return true;
    }
    bool end_object() override { return leave(); }
    bool start_array(std::size_t /*elements*/) override {
        enter(false);
        return true;
    }
    bool end_array() override { return leave(); }
    // The text is parsed again, and the parser's own exception thrown then.
    bool parse_error(std::size_t /*position*/, const std::string & /*last_token*/,
                     const nlohmann::detail::exception & /*error*/) override {
        return false;
    }

private:
    struct Level {
        bool object = false;
        std::string field; // as messages name it: "objects[2].vertices"
        std::set<std::string> keys;
        std::string key; // the key whose value comes next
        size_t index = 0;
    };

    bool value() {
        name_next();
        return true;
    }

    bool leave() {
        levels_.pop_back();
        return true;
    }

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

    std::vector<Level> levels_;
};

} // namespace

json parse_checked(const std::string &text) {
    StructureCheck check;
    // Refuses the text's structure before the tree is built, so that no
    // tree deeper than the limit is ever made.
    json::sax_parse(text, &check);
    return json::parse(text);
}

} // namespace syr::fields
