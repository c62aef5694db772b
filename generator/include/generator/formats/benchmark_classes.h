// What each shape class is called in the label formats of other
// benchmarks, whose evaluators score only their own classes: one record
// per shape class in benchmark_classes.cpp, so a new shape names its
// classes there.
#pragma once

#include <string_view>

namespace syr {

enum class Shape;

// KITTI tracking's type: rect "Car", circle "Pedestrian" (the two classes
// that KITTI's tracking evaluators score), polygon "Cyclist".
std::string_view kitti_type(Shape shape);
// BDD100K's category: rect "car", circle "pedestrian", polygon "rider",
// all among the classes that its evaluators score.
std::string_view bdd100k_category(Shape shape);

} // namespace syr
