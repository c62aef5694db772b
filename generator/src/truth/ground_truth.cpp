#include "generator/truth/ground_truth.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "frames/painted_cache.h"
#include "generator/scene/scenario.h"
#include "generator/scene/text_out.h"
#include "platform/vision.h"

namespace syr {
namespace {

// Side of the scratch plane that objects are painted into, one tile of
// their box at a time: a megabyte at most, however large the object.
constexpr int32_t tile_side = 1024;
// The label plane holds ids in 16 bits.
static_assert(max_objects <= UINT16_MAX);

[[noreturn]] void out_of_memory() {
    throw std::runtime_error("out of memory while counting the ground truth's pixels");
}

// Paints one object at a time, alone, into a scratch plane with the
// library's own fill and hands over every pixel it painted, in image
// coordinates, wherever it lies: the plane is moved over the object's box
// tile by tile (the polygon is moved, by whole pixels, which changes
// nothing of what is inside it).
class PixelFinder {
public:
    PixelFinder(int32_t tile_width, int32_t tile_height)
        : tile_width_(tile_width), tile_height_(tile_height),
          plane_(sy::image::create(0, IMAGE_FORMAT_LUMA, IMAGE_CREATE_FLAGS, tile_width, tile_height)) {
        if (!plane_) {
            out_of_memory();
        }
    }

    // Calls found(x, y) for every pixel that the fill paints for the object.
    template <typename Found> void each_pixel(const sy::polygon &object, Found &&found) {
        const sy_box box = object.get_box();
        if (box.width > INT16_MAX || box.height > INT16_MAX) {
            // The scenario's checks keep every object below this.
            throw std::runtime_error("an object is more than 32767 pixels across");
        }
        sy::polygon p = object.copy();
        if (!p) {
            out_of_memory();
        }
        // Full scale, no noise, hard edges: every painted pixel reads 255 on
        // the plane's zeros, and no number is drawn.
        p.set_color_all(1.0f);
        p.set_noise(0.0f);
        p.set_edge_smooth(0.0f);
        const int32_t x1 = box.x + box.width;
        const int32_t y1 = box.y + box.height;
        for (int32_t ty = box.y; ty <= y1; ty += tile_height_) {
            for (int32_t tx = box.x; tx <= x1; tx += tile_width_) {
                // Pixel (x, y) lands on (x - tx, y - ty) of the plane; every
                // vertex stays within box.width of the plane's origin.
                p.set_topleft(static_cast<int16_t>(box.x - tx), static_cast<int16_t>(box.y - ty));
                p.draw(plane_);
                collect(tx, ty, std::min(x1 - tx + 1, tile_width_), std::min(y1 - ty + 1, tile_height_), found);
            }
        }
    }

private:
    // Hands over the painted pixels of the tile's used part and clears them
    // for the next tile.
    template <typename Found> void collect(int32_t tx, int32_t ty, int32_t cols, int32_t rows, Found &found) {
        int32_t stride = 0;
        uint8_t *samples = plane_.write_pixels_c(0, stride);
        if (samples == nullptr) {
            out_of_memory();
        }
        for (int32_t r = 0; r < rows; ++r) {
            uint8_t *row = samples + static_cast<std::ptrdiff_t>(r) * stride;
            for (int32_t c = 0; c < cols; ++c) {
                if (row[c] != 0) {
                    row[c] = 0;
                    found(tx + c, ty + r);
                }
            }
        }
    }

    int32_t tile_width_;
    int32_t tile_height_;
    sy::image plane_;
};

// The object's painted pixels as spans of rows, relative to its top-left
// corner.
std::vector<PaintedSpan> spans_of(PixelFinder &finder, const sy::polygon &object) {
    int16_t x0 = 0;
    int16_t y0 = 0;
    object.get_topleft(x0, y0);
    std::vector<std::pair<int32_t, int32_t>> found; // (dy, dx)
    finder.each_pixel(object, [&](int32_t x, int32_t y) { found.emplace_back(y - y0, x - x0); });
    std::sort(found.begin(), found.end());
    std::vector<PaintedSpan> out;
    for (const auto &[dy, dx] : found) {
        if (!out.empty() && out.back().dy == dy && out.back().dx1 == dx) {
            ++out.back().dx1;
        } else {
            out.push_back({dy, dx, dx + 1});
        }
    }
    return out;
}

// Calls found(x, y) for every pixel that the fill paints for object k: from
// the pixels kept for an object that only moves, else painted anew.
template <typename Found> void each_painted(const FrameObjects &objects, size_t k, PixelFinder &finder, Found &&found) {
    const sy::polygon &object = objects.drawn(k);
    PaintedCache *cache = objects.painted_cache();
    if (cache == nullptr || !objects.only_moves(k)) {
        finder.each_pixel(object, found);
        return;
    }
    int16_t x0 = 0;
    int16_t y0 = 0;
    object.get_topleft(x0, y0);
    for (const PaintedSpan &s : cache->spans(k, [&] { return spans_of(finder, object); })) {
        for (int32_t dx = s.dx0; dx < s.dx1; ++dx) {
            found(x0 + dx, y0 + s.dy);
        }
    }
}

std::vector<Truth> count_truth(const FrameObjects &objects, const TruthPixels &pixels) {
    const int32_t width = objects.scenario().width;
    const int32_t height = objects.scenario().height;
    const size_t n = objects.size();
    // The scratch plane need not be larger than the largest box.
    int32_t tile_width = 1;
    int32_t tile_height = 1;
    for (size_t k = 0; k < n; ++k) {
        const sy_box box = objects.drawn(k).get_box();
        tile_width = std::clamp(box.width + 1, tile_width, tile_side);
        tile_height = std::clamp(box.height + 1, tile_height, tile_side);
    }
    PixelFinder finder(tile_width, tile_height);

    // Pixels already painted by an object drawn later, holding its id: the
    // objects are counted from the last painted to the first, in the frame's
    // painting order, so that what is seen of each one is what no later
    // object has claimed. Once all are counted, this is the frame's label
    // plane.
    std::vector<uint16_t> claimed(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (pixels.amodal != nullptr) {
        pixels.amodal->assign(n, {});
    }
    std::vector<Truth> all(n);
    const std::vector<size_t> &order = objects.order();
    for (size_t i = n; i-- > 0;) {
        const size_t k = order[i];
        const sy::polygon &object = objects.drawn(k);
        Truth &t = all[k];
        t.id = static_cast<int32_t>(k + 1);
        if (!object.get_visible()) {
            continue;
        }
        PixelBox *painted = pixels.amodal != nullptr ? &(*pixels.amodal)[k] : nullptr;
        if (painted != nullptr) {
            const sy_box b = object.get_box();
            painted->left = std::max(b.x, 0);
            painted->top = std::max(b.y, 0);
            painted->width = std::max(std::min(b.x + b.width, width - 1) - painted->left + 1, 0);
            painted->height = std::max(std::min(b.y + b.height, height - 1) - painted->top + 1, 0);
            painted->set.assign(static_cast<size_t>(painted->width) * static_cast<size_t>(painted->height), 0);
        }
        int32_t x0 = width;
        int32_t y0 = height;
        int32_t x1 = -1;
        int32_t y1 = -1;
        each_painted(objects, k, finder, [&](int32_t x, int32_t y) {
            ++t.pixels;
            if (x < 0 || y < 0 || x >= width || y >= height) {
                return;
            }
            ++t.inside_pixels;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width)) + static_cast<size_t>(x);
            uint16_t &c = claimed[at];
            if (c == 0) {
                c = static_cast<uint16_t>(t.id);
                ++t.visible_pixels;
            }
            if (painted != nullptr) {
                painted->set[(static_cast<size_t>(y - painted->top) * static_cast<size_t>(painted->width)) +
                             static_cast<size_t>(x - painted->left)] = 1;
            }
        });
        if (x1 >= 0) {
            t.left = x0;
            t.top = y0;
            t.width = x1 - x0 + 1;
            t.height = y1 - y0 + 1;
            objects.motion_ahead(k, motion_steps, t.motion_x, t.motion_y);
        }
    }
    if (pixels.labels != nullptr) {
        *pixels.labels = LabelPlane{width, height, std::move(claimed)};
    }
    std::vector<Truth> out;
    out.reserve(n);
    for (const Truth &t : all) {
        if (t.width > 0) {
            out.push_back(t);
        }
    }
    return out;
}

} // namespace

std::vector<Truth> frame_truth(const FrameObjects &objects) {
    return frame_truth(objects, TruthPixels{});
}

std::vector<Truth> frame_truth(const FrameObjects &objects, const TruthPixels &pixels) {
    try {
        return count_truth(objects, pixels);
    } catch (const std::bad_alloc &) {
        out_of_memory();
    }
}

std::vector<Truth> frame_truth(const Sequence &sequence) {
    return frame_truth(sequence.objects());
}

std::string mot_line(int32_t frame, const Truth &t, bool considered) {
    // Visibility: the share of the object's pixels that show, from integers.
    const int64_t shown = t.pixels > 0 ? std::clamp<int64_t>(t.visible_pixels, 0, t.pixels) : 0;
    return std::to_string(frame) + "," + std::to_string(t.id) + "," + std::to_string(t.left + 1) + "," +
           std::to_string(t.top + 1) + "," + std::to_string(t.width) + "," + std::to_string(t.height) +
           // A row not considered is also of class 8, "distractor": evaluators
           // (TrackEval's MOTChallenge one) drop the tracker boxes matched to
           // distractors, and with class 1 they would count as false positives.
           (considered ? ",1,1," : ",0,8,") + fixed6(shown, t.pixels) + "\n";
}

sy::scene truth_scene(const std::vector<Truth> &truth, int32_t width, int32_t height) {
    sy::scene scene = sy::scene::create(scene_fraction_bits);
    if (!scene) {
        return scene;
    }
    for (const Truth &t : truth) {
        const int32_t x0 = t.left;
        const int32_t y0 = t.top;
        const int32_t x1 = t.left + t.width - 1;
        const int32_t y1 = t.top + t.height - 1;
        const std::array<sy_point, 4> outline = {to_scene(x0, y0, width, height), to_scene(x1, y0, width, height),
                                                 to_scene(x1, y1, width, height), to_scene(x0, y1, width, height)};
        int32_t mx = 0;
        int32_t my = 0;
        motion_to_scene(t.motion_x, t.motion_y, width, height, mx, my);
        if (scene.add_object(t.id, outline, mx, my) < 0) {
            return sy::scene();
        }
    }
    return scene;
}

} // namespace syr
