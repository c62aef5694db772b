/*
 * Writes each ground-truth box as a perfect detection, taking it from the text of mot_line rather
 * than from Truth, so the one-based corner and inclusive size match gt.txt.
 */
#include "detections.h"

#include <cstdio>

namespace syr {

Detector::Detector(const DetectionKnobs & /*knobs*/, uint32_t /*seed*/, int32_t /*width*/, int32_t /*height*/) {}

std::string Detector::frame_lines(int32_t frame, const std::vector<Truth> &truth) {
    std::string out;
    char row[128];
    for (const Truth &t : truth) {
        const std::string gt = mot_line(frame, t);
        int32_t f = 0;
        int32_t id = 0;
        int32_t left = 0;
        int32_t top = 0;
        int32_t w = 0;
        int32_t h = 0;
        // The box as the ground truth states it.
        if (std::sscanf(gt.c_str(), "%d,%d,%d,%d,%d,%d", &f, &id, &left, &top, &w, &h) != 6) {
            continue;
        }
        // The id read back is dropped for -1, as a detection has no identity.
        std::snprintf(row, sizeof row, "%d,-1,%d,%d,%d,%d,1,-1,-1,-1\n", frame, left, top, w, h);
        out += row;
    }
    return out;
}

} // namespace syr
