// Optical flow as a Middlebury .flo file, the layout that OpenCV's
// readOpticalFlow and the flow benchmarks read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace syr {

// The .flo file: the float 202021.25, width and height as 32-bit integers,
// then u and v as 32-bit floats, row by row, all little-endian. False
// (errno set) on failure; a failed file is removed.
bool write_flo(const std::string &path, int32_t width, int32_t height, const std::vector<float> &uv);

} // namespace syr
