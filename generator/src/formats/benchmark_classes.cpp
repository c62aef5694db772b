#include "generator/formats/benchmark_classes.h"

#include "generator/scene/scenario.h"
#include <iterator>

namespace syr {
namespace {

struct BenchmarkClass {
    Shape shape;
    std::string_view kitti;
    std::string_view bdd100k;
};

// The things each shape is most like among the classes the evaluators
// score: a box a car, a round blob a pedestrian, the star a rider.
constexpr BenchmarkClass classes[] = {
    {Shape::rect, "Car", "car"},
    {Shape::circle, "Pedestrian", "pedestrian"},
    {Shape::polygon, "Cyclist", "rider"},
};

const BenchmarkClass &of(Shape shape) {
    for (const BenchmarkClass &c : classes) {
        if (c.shape == shape) {
            return c;
        }
    }
    return classes[0]; // every shape has its record: a test holds them together
}

} // namespace

std::string_view kitti_type(Shape shape) {
    return of(shape).kitti;
}

std::string_view bdd100k_category(Shape shape) {
    return of(shape).bdd100k;
}

} // namespace syr
