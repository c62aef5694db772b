// The shapes an object can have. Each is one record of the table in
// shapes.cpp: its JSON name and fields, how they are read, checked and
// written back, its extent, its polygon, how a random scene gives it a size,
// and its class number in label outputs. A new shape is a new record there.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "generator/scene/scenario.h"
#include "sypolygon.hpp"

namespace syr {

// The JSON name ("rect", "circle", "polygon"), the article that goes before
// it in messages ("a rect"), and the class number of label outputs
// (rect 1, circle 2, polygon 3: fixed once given, never reused).
std::string_view shape_name(Shape shape);
std::string_view shape_article(Shape shape);
int32_t shape_class(Shape shape);
// The shape of a JSON name, if there is one.
std::optional<Shape> shape_named(std::string_view name);
// Every shape's name for messages: "rect", "circle", "polygon".
std::string shape_names();

// The shapes that random scenes and dataset plans draw, in the order of the
// draw (k % size, or a whole number in 0..size-1). The list a plan draws from
// is part of what its seed means: a new shape goes into a new list, used by
// a new plan, so that every seed keeps the bytes of its scene.
inline constexpr std::array<Shape, 3> random_shapes_v1 = {Shape::rect, Shape::circle, Shape::polygon};

// Gives a random scene's object its shape at size `size`: a rectangle of
// size x rect_height() (called only for a rectangle, so that a scene draws
// its numbers in the same order), a circle of diameter size (at least 4) or
// a polygon, the five-pointed star of star_vertices(size). Returns the
// width and height of its box.
std::pair<int32_t, int32_t> give_shape(Object &o, Shape shape, int32_t size,
                                       const std::function<int32_t()> &rect_height);

// Extent of an object's shape at scale 1 on each axis (largest minus
// smallest vertex coordinate; a circle's ring lies within its diameter).
void shape_extent(const Object &o, int64_t &ex, int64_t &ey);
// Checks the shape's own fields, positions and extents kept within reach;
// throws InputError naming the field (at + name).
void check_shape(const Object &o, const std::string &at, int32_t reach);
// The object's polygon at scale 1, its top-left corner at (x, y); null when
// the library cannot make it.
sy::polygon shape_polygon(const Object &o);

} // namespace syr
