/*
 * Works out, for each object of a frame's truth, how many of its painted pixels are hidden and by
 * which object, by comparing the pixels it paints alone with the label plane. The counts then
 * become text lines of frame, object, occluder and pixels.
 */
#include "generator/truth/occlusion.h"

#include <map>
#include <stdexcept>

namespace syr {

std::vector<Occlusion> frame_occlusion(const std::vector<Truth> &truth, const LabelPlane &labels,
                                       const std::vector<PixelBox> &amodal) {
    std::vector<Occlusion> out;
    for (const Truth &t : truth) {
        if (t.id < 1 || static_cast<size_t>(t.id) > amodal.size()) {
            throw std::logic_error("the occlusion of an object needs its painted pixels");
        }
        // Ids start at 1 and the painted pixels at index 0, hence the check above and the shift
        // here.
        const PixelBox &painted = amodal[static_cast<size_t>(t.id - 1)];
        // Every painted pixel inside the image shows the object itself or
        // one drawn after it: the label plane holds the last one painted.
        std::map<int32_t, int64_t> hidden;
        for (int32_t y = painted.top; y < painted.top + painted.height; ++y) {
            for (int32_t x = painted.left; x < painted.left + painted.width; ++x) {
                const int32_t seen = labels.at(x, y);
                if (painted.at(x, y) && seen != t.id) {
                    ++hidden[seen];
                }
            }
        }
        // Pixels outside the image have no label, so they come from the totals: 100 painted with
        // 80 inside give a row of 20.
        const int64_t outside = t.pixels - t.inside_pixels;
        if (outside > 0) {
            out.push_back({t.id, outside_occluder, outside});
        }
        // The map yields occluders by ascending id, so the rows' order is fixed.
        for (const auto &[occluder, pixels] : hidden) {
            out.push_back({t.id, occluder, pixels});
        }
    }
    return out;
}

std::string occlusion_lines(int32_t frame, const std::vector<Occlusion> &occlusion) {
    std::string out;
    const std::string head = std::to_string(frame) + ",";
    for (const Occlusion &o : occlusion) {
        out += head + std::to_string(o.id) + "," + std::to_string(o.occluder) + "," + std::to_string(o.hidden_pixels) +
               "\n";
    }
    return out;
}

} // namespace syr
