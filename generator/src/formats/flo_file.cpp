#include "generator/formats/flo_file.h"

#include "formats/written_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>

namespace syr {
namespace {

// The bytes of a 32-bit value, least significant first, on any machine.
void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

} // namespace

bool write_flo(const std::string &path, int32_t width, int32_t height, const std::vector<float> &uv) {
    std::vector<uint8_t> bytes;
    bytes.reserve(12 + (uv.size() * 4));
    put32(bytes, std::bit_cast<uint32_t>(202021.25f));
    put32(bytes, static_cast<uint32_t>(width));
    put32(bytes, static_cast<uint32_t>(height));
    for (const float f : uv) {
        put32(bytes, std::bit_cast<uint32_t>(f));
    }
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    errno = 0;
    return close_written(file, path, std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
}

} // namespace syr
