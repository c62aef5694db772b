// The image files of each frame: img1/NNNNNN and overlay/NNNNNN, as PNG or
// as the library's own PPM/PGM.
#pragma once

#include <cstdint>
#include <string>

#include "scene/scene_build.hpp"
#include "sypolygon.hpp"

namespace syr {

enum class ImageFormat { png, ppm };

class FrameFiles {
public:
    // Makes img1/ (and overlay/) in the working directory; throws OutputError.
    FrameFiles(std::string work, ImageFormat format, bool luma, bool overlays);
    FrameFiles(const FrameFiles &) = delete;
    FrameFiles &operator=(const FrameFiles &) = delete;

    // Extension of the frames, with its dot, as seqinfo.ini states it.
    const std::string &image_ext() const { return image_ext_; }
    const std::string &overlay_ext() const { return overlay_ext_; }
    // img1/000042.png for frame 42, relative to the output directory.
    std::string image_name(int32_t frame) const;
    std::string overlay_name(int32_t frame) const;

    // Both throw OutputError naming the file. Frames of different numbers
    // may be written at the same time, from different threads.
    void write_image(const sy::image &frame, int32_t number) const;
    // The frame with each object's box and motion line in its identity
    // colour, as the library draws scene overlays; a luma frame is drawn on
    // a Y/Cb/Cr copy, so that the colours show.
    void write_overlay(const sy::image &frame, const sy::scene &scene, int32_t number) const;
    // Removes the image and the overlay of a frame that did not complete,
    // where they were written.
    void remove(int32_t number) const;

private:
    std::string work_;
    ImageFormat format_;
    bool overlays_;
    std::string image_ext_;
    std::string overlay_ext_;
};

} // namespace syr
