// COCO's compressed run-length masks as runs of set pixels (column-major
// offsets), with the areas, intersections and unions that mask IoU needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sye {

struct Run {
    uint64_t start, length;
};

struct Rle {
    long long height = 0, width = 0;
    std::vector<Run> runs; // ascending, disjoint
    uint64_t area = 0;
};

// Decodes the counts string; returns false with why set where the text is
// not an RLE of height x width pixels.
bool decode_rle(std::string_view counts, long long height, long long width, Rle &out, std::string &why);

uint64_t intersection_area(const Rle &a, const Rle &b);
// The set pixels of either mask, as runs.
Rle mask_union(const Rle &a, const Rle &b);
// pycocotools' iou: intersection over union, 0 where they do not meet.
double mask_iou(const Rle &a, const Rle &b);
// Intersection over the area of a, 0 where they do not meet.
double mask_ioa(const Rle &a, const Rle &b);

} // namespace sye
