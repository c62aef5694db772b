/*
 * Formats a camera state as one comma-separated line: number, both offsets, then the gain against
 * unit_gain.
 */
#include "generator/formats/camera_file.h"

#include "generator/scene/text_out.h"

namespace syr {

std::string camera_line(int32_t number, const CameraState &state) {
    return std::to_string(number) + "," + std::to_string(state.dx) + "," + std::to_string(state.dy) + "," +
           fixed6(state.gain, unit_gain) + "\n";
}

} // namespace syr
