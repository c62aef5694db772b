// The shape table's record, with the JSON sides of a shape. Internal to the
// core: the scenario reader and the dataset writer walk it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "generator/scene/shapes.h"

namespace syr {

struct ShapeRecord {
    Shape shape;
    std::string_view name;    // in JSON
    std::string_view article; // "a" or "an", before the name in messages
    int32_t label_class;      // in label outputs
    // The JSON fields that belong to this shape alone; a field of another
    // shape is refused. Empty entries end the list.
    std::array<std::string_view, 3> fields;
    // Reads the shape's fields from the object's node; need(name) gives a
    // field or throws "missing for a <name>". at prefixes field names.
    void (*read)(const std::function<const nlohmann::json &(const char *)> &need, const std::string &at, Object &o);
    void (*check)(const Object &o, const std::string &at, int32_t reach);
    void (*extent)(const Object &o, int64_t &ex, int64_t &ey);
    sy::polygon (*build)(const Object &o);
    // Writes the shape's fields, as read() reads them back.
    void (*write)(const Object &o, nlohmann::ordered_json &node);
    // See give_shape().
    std::pair<int32_t, int32_t> (*give)(Object &o, int32_t size, const std::function<int32_t()> &rect_height);

    bool has_field(std::string_view field) const {
        return !field.empty() && std::find(fields.begin(), fields.end(), field) != fields.end();
    }
};

const ShapeRecord &shape_record(Shape shape);
// Every record, in the order of the Shape enumerators.
std::span<const ShapeRecord> shape_table();

} // namespace syr
