#include "generator/formats/flo_file.h"

#include "formats/written_file.h"

#include <bit>
#include <cerrno>
#include <cstdio>

namespace syr {
namespace {

// The bytes of a 32-bit value, least significant first, on any machine.
void put32(uint8_t *out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The floats as the file stores them. A little-endian machine holds them
// so already and writes them in one piece; another converts them a
// block at a time.
bool write_floats(std::FILE *file, const std::vector<float> &uv) {
    if constexpr (std::endian::native == std::endian::little) {
        return std::fwrite(uv.data(), sizeof(float), uv.size(), file) == uv.size();
    } else {
        uint8_t block[4096];
        for (size_t i = 0; i < uv.size();) {
            size_t n = 0;
            for (; n < sizeof block / 4 && i < uv.size(); ++n, ++i) {
                put32(block + (4 * n), std::bit_cast<uint32_t>(uv[i]));
            }
            if (std::fwrite(block, 4, n, file) != n) {
                return false;
            }
        }
        return true;
    }
}

} // namespace

bool write_flo(const std::string &path, int32_t width, int32_t height, const std::vector<float> &uv) {
    uint8_t header[12];
    put32(header, std::bit_cast<uint32_t>(202021.25f));
    put32(header + 4, static_cast<uint32_t>(width));
    put32(header + 8, static_cast<uint32_t>(height));
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    errno = 0;
    const bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header && write_floats(file, uv);
    return close_written(file, path, ok);
}

} // namespace syr
