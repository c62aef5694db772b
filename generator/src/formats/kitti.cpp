/*
 * Turns one frame's truth into KITTI tracking rows, and builds the image names, sequence names and
 * seqmap lines that go with them. Frame numbers arrive counted from 1 and leave counted from 0, in
 * rows and image names alike, so both must shift together. The functions share no state.
 */
#include "generator/formats/kitti.h"

#include <cstdio>

#include "generator/formats/benchmark_classes.h"
#include "generator/scene/scenario.h"
#include "generator/scene/text_out.h"

namespace syr {

int32_t kitti_occluded(const Truth &t) {
    const int64_t inside = t.inside_pixels;
    const int64_t hidden = inside - t.visible_pixels;
    // Tested first: an object with no pixels inside the image would otherwise fall through to
    // level 1.
    if (t.visible_pixels <= 0) {
        return 3;
    }
    // Whole-number products keep the limits exact: of 200 pixels inside, 19 hidden give 0, 20 to
    // 100 give 1, and 101 give 2.
    if (hidden * 10 < inside) {
        return 0;
    }
    return hidden * 2 <= inside ? 1 : 2;
}

std::string kitti_lines(const Scenario &scenario, int32_t number, const std::vector<Truth> &truth,
                        double min_visibility) {
    const std::string frame = std::to_string(number - 1);
    std::string out;
    for (const Truth &t : truth) {
        const std::string box = fixed_point(int64_t{t.left} * 100, 2) + " " + fixed_point(int64_t{t.top} * 100, 2) +
                                " " + fixed_point((int64_t{t.left} + t.width) * 100, 2) + " " +
                                fixed_point((int64_t{t.top} + t.height) * 100, 2);
        const char *const unknown_3d = " -1 -1 -1 -1000 -1000 -1000 -10\n";
        // A threshold of zero or less turns this off; otherwise a hidden object keeps its box but
        // loses its id and type.
        if (min_visibility > 0.0 && t.visibility() < min_visibility) {
            out += frame;
            out += " -1 DontCare -1 -1 -10 ";
            out += box;
            out += unknown_3d;
            continue;
        }
        // Ids must run from 1 to the number of objects.
        const Shape shape = scenario.objects[static_cast<size_t>(t.id - 1)].shape;
        const int64_t outside = t.pixels - t.inside_pixels;
        // Hundredths, rounded down: 100 of 300 pixels outside give 33, written as 0.33.
        const int64_t truncated = t.pixels > 0 ? outside * 100 / t.pixels : 0;
        out += frame;
        out += " " + std::to_string(t.id) + " ";
        out += kitti_type(shape);
        out += " " + fixed_point(truncated, 2) + " " + std::to_string(kitti_occluded(t)) + " -10 ";
        out += box;
        out += unknown_3d;
    }
    return out;
}

std::string kitti_image(int32_t number, const std::string &ext) {
    char text[16];
    std::snprintf(text, sizeof text, "%06d", number - 1);
    return text + ext;
}

std::string kitti_sequence(int32_t index) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", index);
    return text;
}

std::string kitti_seqmap_line(int32_t index, int32_t frames) {
    char text[48];
    std::snprintf(text, sizeof text, "%04d empty 000000 %06d\n", index, frames);
    return text;
}

} // namespace syr
