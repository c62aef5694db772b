// The shape table: every shape an object can have, one record each.
#include "generator/scene/shapes.h"

#include <algorithm>
#include <stdexcept>

#include "scene/fields.h"
#include "scene/shape_table.h"

namespace syr {
namespace {

using fields::check_range;
using fields::fail;
using nlohmann::json;
using nlohmann::ordered_json;
using Need = std::function<const json &(const char *)>;

// The value must already fit 16 bits, since the cast doesn't test it: 40000 would come out as
// -25536.
int16_t c16(int32_t v) {
    return static_cast<int16_t>(v);
}

// rect: "size": [width, height], the box's top-left corner at "position".

void read_rect(const Need &need, const std::string &at, Object &o) {
    fields::to_pair(need("size"), at + "size", o.width, o.height);
}

void check_rect(const Object &o, const std::string &at, int32_t reach) {
    check_range(at + "size", o.width, 1, reach);
    check_range(at + "size", o.height, 1, reach);
}

void extent_rect(const Object &o, int64_t &ex, int64_t &ey) {
    ex = o.width;
    ey = o.height;
}

sy::polygon build_rect(const Object &o) {
    return sy::polygon::create_as_rect(c16(o.x), c16(o.y), c16(o.width), c16(o.height));
}

void write_rect(const Object &o, ordered_json &k) {
    k["size"] = {o.width, o.height};
}

// Calls rect_height once for the second side; circles and polygons take the same callback but
// leave it uncalled, so any effect it has happens for rectangles alone.
std::pair<int32_t, int32_t> give_rect(Object &o, int32_t size, const std::function<int32_t()> &rect_height) {
    o.width = size;
    o.height = rect_height();
    return {o.width, o.height};
}

// circle: "radius"; the library's ring lies within the diameter.

void read_circle(const Need &need, const std::string &at, Object &o) {
    o.radius = fields::to_int(need("radius"), at + "radius");
}

void check_circle(const Object &o, const std::string &at, int32_t reach) {
    // Bounds the diameter through the radius. The division rounds down, so a reach of 101 allows a
    // radius of 50 and a diameter of 100.
    check_range(at + "radius", o.radius, 1, reach / 2);
}

void extent_circle(const Object &o, int64_t &ex, int64_t &ey) {
    // Widened before the multiplication, so that a very large radius cannot overflow 32 bits.
    ex = ey = 2 * int64_t{o.radius};
}

sy::polygon build_circle(const Object &o) {
    return sy::polygon::create_as_circle(c16(o.x), c16(o.y), c16(o.radius));
}

void write_circle(const Object &o, ordered_json &k) {
    k["radius"] = o.radius;
}

std::pair<int32_t, int32_t> give_circle(Object &o, int32_t size, const std::function<int32_t()> & /*rect_height*/) {
    // The box returned may differ from the size asked for, so callers should go by the result: 15
    // gives radius 7 and a 14 x 14 box, while 3 is raised to radius 2 and gives 4 x 4.
    o.radius = std::max(size / 2, 2);
    return {2 * o.radius, 2 * o.radius};
}

// polygon: "vertices", a ring of [x, y] points placed so that its top-left
// lands on "position".

void read_polygon(const Need &need, const std::string &at, Object &o) {
    const json &ring = need("vertices");
    if (!ring.is_array()) {
        fail(at + "vertices", "must be a list of [x, y] points");
    }
    // Points are appended, so the object's list must start out empty. The number of points isn't
    // judged here; that is left to check_polygon().
    for (const json &point : ring) {
        int32_t x = 0;
        int32_t y = 0;
        fields::to_pair(point, at + "vertices", x, y);
        // Tested before the narrowing below, because a wrapped coordinate would look valid to
        // check_polygon() afterwards.
        if (x < -32768 || x > 32767 || y < -32768 || y > 32767) {
            fail(at + "vertices", "coordinates must lie in -32768..32767");
        }
        o.vertices.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
}

void extent_polygon(const Object &o, int64_t &ex, int64_t &ey) {
    // Starts from the first vertex, so the ring must not be empty; check_polygon() tests the count
    // before it calls this. The bounds are held in 32 bits because a spread can reach 65535, more
    // than int16_t holds.
    int32_t lo_x = o.vertices[0].x, hi_x = lo_x, lo_y = o.vertices[0].y, hi_y = lo_y;
    for (const sy_point &p : o.vertices) {
        lo_x = std::min<int32_t>(lo_x, p.x);
        hi_x = std::max<int32_t>(hi_x, p.x);
        lo_y = std::min<int32_t>(lo_y, p.y);
        hi_y = std::max<int32_t>(hi_y, p.y);
    }
    // The distance between the outermost vertices, not a count of columns: x from 3 to 10 gives 7.
    ex = hi_x - lo_x;
    ey = hi_y - lo_y;
}

void check_polygon(const Object &o, const std::string &at, int32_t reach) {
    // Self-crossing rings are welcome: their pixels are what counts.
    fields::check_count(at + "vertices", o.vertices.size(), 3, fields::max_list_entries, "vertices");
    int64_t ex = 0;
    int64_t ey = 0;
    extent_polygon(o, ex, ey);
    if (ex > reach || ey > reach) {
        fail(at + "vertices", "the polygon must be at most " + std::to_string(reach) + " pixels across");
    }
}

sy::polygon build_polygon(const Object &o) {
    sy::polygon p = sy::polygon::create(o.vertices);
    // An empty polygon from create() is passed on unplaced, so callers have to test the result.
    if (p) {
        // Moving by the top-left cancels the offset the stored ring has of its own; o.vertices
        // itself stays unchanged.
        p.set_topleft(c16(o.x), c16(o.y));
    }
    return p;
}

void write_polygon(const Object &o, ordered_json &k) {
    // Made an array explicitly, so that a ring without points is written as [] and not as null.
    ordered_json ring = ordered_json::array();
    for (const sy_point &p : o.vertices) {
        ring.push_back({p.x, p.y});
    }
    k["vertices"] = ring;
}

std::pair<int32_t, int32_t> give_polygon(Object &o, int32_t size, const std::function<int32_t()> & /*rect_height*/) {
    // Replaces any ring the object had, where read_polygon() would add to it.
    o.vertices = star_vertices(size);
    return {size, size};
}

// In the order of the Shape enumerators.
// clang-format off
constexpr ShapeRecord table[] = {
    // shape, name, article, label class, own fields;
    //  read, check, extent, build, write, give
    {Shape::rect,    "rect", "a", 1, {"size"},
     read_rect, check_rect, extent_rect, build_rect, write_rect, give_rect},
    {Shape::circle,  "circle", "a", 2, {"radius"},
     read_circle, check_circle, extent_circle, build_circle, write_circle, give_circle},
    {Shape::polygon, "polygon", "a", 3, {"vertices"},
     read_polygon, check_polygon, extent_polygon, build_polygon, write_polygon, give_polygon},
};
// clang-format on

constexpr bool in_enum_order() {
    // Runs at compile time and lets shape_record() use the enumerator as an index. Swapping two
    // records stops the build, but an enumerator added at the end without a record passes here and
    // is caught only by the throw in shape_record().
    for (size_t k = 0; k < std::size(table); ++k) {
        if (static_cast<size_t>(table[k].shape) != k) {
            return false;
        }
    }
    return true;
}
static_assert(in_enum_order(), "the shape table lists the shapes in the order of the enumerators");

} // namespace

std::span<const ShapeRecord> shape_table() {
    return table;
}

const ShapeRecord &shape_record(Shape shape) {
    // A negative enumerator value turns into a huge index, so the one comparison below covers both
    // ends.
    const auto k = static_cast<size_t>(shape);
    if (k >= std::size(table)) {
        throw std::logic_error("a shape without a record");
    }
    return table[k];
}

std::string_view shape_name(Shape shape) {
    return shape_record(shape).name;
}

std::string_view shape_article(Shape shape) {
    return shape_record(shape).article;
}

int32_t shape_class(Shape shape) {
    return shape_record(shape).label_class;
}

// The match is exact, case included; an unknown name gives nullopt and leaves the error to the
// caller.
std::optional<Shape> shape_named(std::string_view name) {
    for (const ShapeRecord &r : table) {
        if (r.name == name) {
            return r.shape;
        }
    }
    return std::nullopt;
}

std::string shape_names() {
    std::string out;
    for (const ShapeRecord &r : table) {
        // The separator depends on whether anything has been written yet, which gives "rect",
        // "circle", "polygon" with the quotes included.
        out += (out.empty() ? "\"" : ", \"") + std::string(r.name) + "\"";
    }
    return out;
}

std::pair<int32_t, int32_t> give_shape(Object &o, Shape shape, int32_t size,
                                       const std::function<int32_t()> &rect_height) {
    // Only the new shape's own size fields are set by give(); those of the other shapes keep their
    // values.
    o.shape = shape;
    return shape_record(shape).give(o, size, rect_height);
}

void shape_extent(const Object &o, int64_t &ex, int64_t &ey) {
    shape_record(o.shape).extent(o, ex, ey);
}

void check_shape(const Object &o, const std::string &at, int32_t reach) {
    shape_record(o.shape).check(o, at, reach);
}

sy::polygon shape_polygon(const Object &o) {
    return shape_record(o.shape).build(o);
}

} // namespace syr
