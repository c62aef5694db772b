#include "generator/formats/camera_motion.h"

#include <charconv>

namespace syr {
namespace {

// The shortest text that reads back as the same double, from the C++
// library rather than printf, and 0 for -0.
std::string exact(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value == 0.0 ? 0.0 : value).ptr;
    return {text, end};
}

} // namespace

BackgroundMotion background_motion(CameraOffset now, CameraOffset next) {
    const double tx = static_cast<double>(now.x) - next.x;
    const double ty = static_cast<double>(now.y) - next.y;
    BackgroundMotion m;
    m.affine = {1.0, 0.0, tx, 0.0, 1.0, ty};
    m.homography = {1.0, 0.0, tx, 0.0, 1.0, ty, 0.0, 0.0, 1.0};
    return m;
}

std::string camera_motion_line(int32_t number, const BackgroundMotion &motion) {
    std::string out = std::to_string(number);
    for (const double a : motion.affine) {
        out += "," + exact(a);
    }
    for (const double h : motion.homography) {
        out += "," + exact(h);
    }
    return out + "\n";
}

} // namespace syr
