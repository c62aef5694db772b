/*
 * Writes a run's numbered frames, and on request the same frames with a scene drawn over them,
 * into two subdirectories of a working directory. The constructor makes the directories and
 * settles the extensions, which the naming methods then use, so writing and removing agree on each
 * path. Failures leave as OutputError carrying the name relative to the working directory and a
 * reason, mostly errno's text, so the writers clear errno before they start.
 */
#include "generator/frame_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "generator/output_error.h"
#include "generator/png_writer.h"
#include "platform/vision.h"

namespace syr {
namespace {

// Meaningful only straight after a failure, since later calls may change errno.
std::string reason() {
    return errno != 0 ? std::strerror(errno) : "unknown error";
}

// Frame 7 in img1 with .png gives img1/000007.png; the padding keeps names in frame order up to
// 999999, after which they grow longer.
std::string numbered(const char *dir, int32_t frame, const std::string &ext) {
    char name[32];
    std::snprintf(name, sizeof name, "%s/%06d", dir, frame);
    return name + ext;
}

// A Y/Cb/Cr image with the luma frame's samples and neutral chroma.
sy::image colour_copy(const sy::image &luma) {
    const int32_t width = luma.get_width();
    const int32_t height = luma.get_height();
    sy::image yc = sy::image::create(luma.get_time(), IMAGE_FORMAT_YC, IMAGE_CREATE_FLAGS, width, height);
    int32_t in_stride = 0;
    const uint8_t *in = luma.read_pixels_c(0, in_stride);
    if (!yc || in == nullptr) {
        return {};
    }
    for (int32_t p = 0; p < 3; ++p) {
        int32_t stride = 0;
        uint8_t *out = yc.write_pixels_c(p, stride);
        if (out == nullptr) {
            return {};
        }
        for (int32_t y = 0; y < height; ++y) {
            uint8_t *row = out + (static_cast<ptrdiff_t>(y) * stride);
            if (p == 0) {
                std::memcpy(row, in + (static_cast<ptrdiff_t>(y) * in_stride), static_cast<size_t>(width));
            } else {
                // 128 is the midpoint of 8-bit chroma, meaning no colour; both chroma planes are
                // filled at full width and height.
                std::memset(row, 128, static_cast<size_t>(width));
            }
        }
    }
    return yc;
}

// The samples of a binary PPM as the image library writes it (P6, maxval 255).
bool read_ppm(const std::string &path, int32_t width, int32_t height, std::vector<uint8_t> &pixels) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    int w = 0;
    int h = 0;
    int maxval = 0;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    pixels.resize(size);
    // The header ends in exactly one newline, taken with fgetc: whitespace at the end of the scanf
    // format would also swallow leading samples that happen to equal a blank or newline. The tests
    // run in order, so samples are read only once the header matches the expected size.
    const bool ok = std::fscanf(file, "P6 %d %d %d", &w, &h, &maxval) == 3 && std::fgetc(file) == '\n' && w == width &&
                    h == height && maxval == 255 && std::fread(pixels.data(), 1, size, file) == size;
    std::fclose(file);
    // A wrong header or a short file need not set errno, and the caller would then report an
    // unknown error.
    if (!ok && errno == 0) {
        errno = EIO;
    }
    return ok;
}

// The library draws overlays only into a file: a PNG overlay passes through
// a PPM of its own frame in the run's hidden working directory (never the
// current directory), which goes as soon as it has been read.
class ScratchFile {
public:
    ScratchFile(const std::string &work, int32_t frame) : path_(work + "/.overlay-" + std::to_string(frame) + ".ppm") {}
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;
    // Runs on a throw too; the error text is built before unwinding, so this call cannot alter it.
    ~ScratchFile() { unlink(path_.c_str()); }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

} // namespace

FrameFiles::FrameFiles(std::string work, ImageFormat format, bool luma, bool overlays)
    : work_(std::move(work)), format_(format), overlays_(overlays) {
    if (format == ImageFormat::png) {
        image_ext_ = ".png";
        overlay_ext_ = ".png";
    } else {
        image_ext_ = luma ? ".pgm" : ".ppm";
        overlay_ext_ = ".ppm";
    }
    for (const char *dir : {"img1", "overlay"}) {
        // img1 is made every time, overlay only on request. A directory that already exists counts
        // as a failure.
        if ((dir[0] == 'i' || overlays) && mkdir((work_ + "/" + dir).c_str(), 0777) != 0) {
            throw OutputError(dir, reason());
        }
    }
}

void FrameFiles::remove(int32_t number) const {
    // Results are ignored, so removing a frame that was never written is no error.
    unlink((work_ + "/" + image_name(number)).c_str());
    if (overlays_) {
        unlink((work_ + "/" + overlay_name(number)).c_str());
    }
}

std::string FrameFiles::image_name(int32_t frame) const {
    return numbered("img1", frame, image_ext_);
}

std::string FrameFiles::overlay_name(int32_t frame) const {
    return numbered("overlay", frame, overlay_ext_);
}

void FrameFiles::write_image(const sy::image &frame, int32_t number) const {
    const std::string name = image_name(number);
    const std::string path = work_ + "/" + name;
    errno = 0;
    const bool ok = format_ == ImageFormat::png ? save_png(frame, path) : frame.to_disk(path.c_str()) == 1;
    if (!ok) {
        throw OutputError(name, reason());
    }
}

void FrameFiles::write_overlay(const sy::image &frame, const sy::scene &scene, int32_t number) const {
    const std::string name = overlay_name(number);
    sy::image copy;
    const sy::image *base = &frame;
    if (frame.get_format() == IMAGE_FORMAT_LUMA) {
        copy = colour_copy(frame);
        if (!copy) {
            throw OutputError(name, "out of memory");
        }
        base = &copy;
    }
    errno = 0;
    if (format_ == ImageFormat::ppm) {
        if (base->scene_to_disk(scene, (work_ + "/" + name).c_str()) != 1) {
            throw OutputError(name, reason());
        }
        return;
    }
    std::vector<uint8_t> pixels;
    const int32_t width = frame.get_width();
    const int32_t height = frame.get_height();
    const ScratchFile scratch(work_, number);
    // Draw, read back, encode: the first failure skips the rest. Samples are packed without
    // padding, so a row of 640 pixels takes 1920 bytes.
    if (base->scene_to_disk(scene, scratch.path().c_str()) != 1 || !read_ppm(scratch.path(), width, height, pixels) ||
        !write_png(work_ + "/" + name, pixels.data(), static_cast<size_t>(width) * 3, width, height, 3)) {
        throw OutputError(name, reason());
    }
}

} // namespace syr
