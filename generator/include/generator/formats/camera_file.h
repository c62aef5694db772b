// gt/camera.txt: the camera of each frame, one line a frame.
#pragma once

#include <cstdint>
#include <string>

#include "generator/scene/camera_types.h"

namespace syr {

// One line of gt/camera.txt: "frame,dx,dy,gain\n", frame 1-based and the
// gain as applied (Q16 / 65536 to six decimals).
std::string camera_line(int32_t number, const CameraState &state);

} // namespace syr
