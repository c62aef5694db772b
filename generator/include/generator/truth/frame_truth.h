// What one frame's truth is made of, as plain data: the rows' counts, the
// plane of visible ids, each object's painted pixels, its visible mask, its
// step to the next frame and the camera's offset. The outputs carry these
// from frame to frame; ground_truth.h, masks.h and flow.h make them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace syr {

struct Truth {
    int32_t id = 0;
    // The tight box of the object's pixels inside the image, 0-based: it
    // covers the columns left .. left + width - 1 and the rows top ..
    // top + height - 1. Amodal: pixels painted over by later objects count.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Pixels that the fill paints for the object alone on an unbounded
    // image, and of those the ones inside the image that no object drawn
    // after it paints over.
    int64_t pixels = 0;
    int64_t visible_pixels = 0;
    // Of the pixels, those inside the image, seen or not: what the image
    // border leaves of the object (label formats' truncation).
    int64_t inside_pixels = 0;
    // Where the object's top-left corner goes over the next motion_steps
    // frames, turns at the borders included (pixels).
    int32_t motion_x = 0;
    int32_t motion_y = 0;

    // visible_pixels / pixels: both occlusion and the image border lower it.
    double visibility() const {
        return pixels > 0 ? static_cast<double>(visible_pixels) / static_cast<double>(pixels) : 0.0;
    }
};

// Per pixel of a frame, row by row, the id of the object that is seen
// there, 0 where only the background shows: the visible pixel sets that the
// counting finds, from which the masks, id maps and flow are made.
struct LabelPlane {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint16_t> ids;

    uint16_t at(int32_t x, int32_t y) const {
        return ids[(static_cast<size_t>(y) * static_cast<size_t>(width)) + static_cast<size_t>(x)];
    }
};

// Every pixel inside the image that the fill paints for one object, hidden
// or not, over the part of its polygon's box inside the image: columns
// left .. left + width - 1, rows top .. top + height - 1.
struct PixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> set; // row by row, 1 where painted

    bool at(int32_t x, int32_t y) const {
        return set[(static_cast<size_t>(y - top) * static_cast<size_t>(width)) + static_cast<size_t>(x - left)] != 0;
    }
};

// One object's visible mask in a frame.
struct ObjectMask {
    int32_t id = 0;
    // The tight box of the visible pixels, 0-based, as COCO's box of the
    // mask: columns left .. left + width - 1, rows top .. top + height - 1.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t area = 0; // visible pixels
    std::string rle;  // rle_string() of the visible mask
};

// One object as drawn in frame t and in frame t + 1: the top-left corner of
// its drawing (scene pixels) and the scale it is drawn at about that corner.
struct ObjectStep {
    int32_t x0 = 0;
    int32_t y0 = 0;
    float scale0 = 1.0f;
    int32_t x1 = 0;
    int32_t y1 = 0;
    float scale1 = 1.0f;
};

// Where the image's top-left pixel lies in the scene in a frame: image
// pixel p shows scene point p + offset (camera.h). Zero without a camera.
struct CameraOffset {
    int32_t x = 0;
    int32_t y = 0;
};

} // namespace syr
