#include "generator/frames/sequence.h"

#include "frames/painted_cache.h"
#include "generator/scene/camera.h"
#include "generator/scene/motion.h"
#include "generator/scene/scenario.h"
#include "generator/scene/shapes.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <stdexcept>

#include "platform/lumo.h"
#include "platform/vision.h"

namespace syr {
namespace {

int32_t image_format(Format format) {
    return format == Format::luma ? IMAGE_FORMAT_LUMA : IMAGE_FORMAT_YC;
}

int16_t c16(int32_t v) {
    return static_cast<int16_t>(v);
}

sy::polygon make_shape(const Object &o, const motion::Track &start) {
    sy::polygon p = shape_polygon(o);
    if (!p) {
        throw std::runtime_error("cannot make the polygon of an object");
    }
    p.set_color(o.color[0], o.color[1], o.color[2]);
    p.set_noise(o.noise);
    p.set_edge_smooth(o.edge_smooth);
    p.set_speed(c16(start.vx), c16(start.vy));
    return p;
}

// Whole tiles from the scene's origin: the multiple of tile at or below v.
int32_t tile_floor(int32_t v, int32_t tile) {
    const int32_t q = v / tile;
    return (q * tile > v ? q - 1 : q) * tile;
}

// The background: a plain noisy colour over the whole canvas, then square
// tiles whose luma differs from it by up to the contrast, with soft edges,
// so that trackers see texture rather than a flat field. The canvas is
// width x height pixels whose top-left is the scene point (ox, oy); tiles
// lie on the scene's grid. Without a camera the canvas is the image, at
// the origin, and every draw is the one of the image as it always was.
void paint_background(sy::image &image, const Scenario &s, int32_t ox, int32_t oy, int32_t width, int32_t height) {
    const Background &b = s.background;
    // One pixel beyond every border: the inside test is strict, so the ring
    // through (-1, -1) and (W, H) covers every pixel of the image.
    sy::polygon all = sy::polygon::create_as_rect(-1, -1, c16(width + 1), c16(height + 1));
    if (!all) {
        throw std::runtime_error("cannot make the background polygon");
    }
    all.set_color(b.color[0], b.color[1], b.color[2]);
    all.set_noise(b.noise);
    all.draw(image);
    if (b.tile <= 0) {
        return;
    }
    for (int32_t y = tile_floor(oy, b.tile); y < oy + height; y += b.tile) {
        for (int32_t x = tile_floor(ox, b.tile); x < ox + width; x += b.tile) {
            // A step of -10..10 tenths of the contrast, from random().
            const auto tenth = static_cast<int32_t>(random() % 21) - 10;
            const float luma = b.color[0] + b.contrast * static_cast<float>(tenth) / 10.0f;
            sy::polygon tile =
                sy::polygon::create_as_rect(c16(x - ox - 1), c16(y - oy - 1), c16(b.tile + 1), c16(b.tile + 1));
            if (!tile) {
                throw std::runtime_error("cannot make a background tile");
            }
            tile.set_color(luma, b.color[1], b.color[2]);
            tile.set_noise(b.noise);
            tile.set_edge_smooth(0.5f);
            tile.draw(image);
        }
    }
}

// The image's part of the canvas at column x, row y: plane by plane
// through the raster library's block copy.
sy::image cut(const sy::image &canvas, int32_t format, int32_t x, int32_t y, int32_t width, int32_t height) {
    sy::image out = sy::image::create(0, format, IMAGE_CREATE_FLAGS, width, height);
    if (!out) {
        return out;
    }
    for (int32_t plane = 0; plane < 3; ++plane) {
        int32_t from_stride = 0;
        int32_t to_stride = 0;
        const uint8_t *from = canvas.read_pixels_c(plane, from_stride);
        uint8_t *to = out.write_pixels_c(plane, to_stride);
        if (from == nullptr || to == nullptr) {
            continue; // a plane that the format lacks
        }
        lumo_pixop_copy_u8(to, to_stride, from + static_cast<std::ptrdiff_t>(y) * from_stride + x, from_stride, width,
                           height);
    }
    return out;
}

// The camera's gain on the frame's Y plane, through the raster library's
// 256-entry look-up.
void apply_gain(sy::image &frame, int32_t gain) {
    if (gain == unit_gain) {
        return; // the table would be the identity
    }
    const std::array<uint8_t, 256> table = gain_table(gain);
    int32_t stride = 0;
    uint8_t *y = frame.write_pixels_c(0, stride);
    if (y != nullptr) {
        lumo_pixop_lut_u8(y, stride, frame.get_width(), frame.get_height(), table.data());
    }
}

// The drawing of a growing object: its shape scaled about its own top-left
// corner. Scaling about the origin, as the library does, would first carry
// the vertices of an object far from it out of the 16-bit range.
sy::polygon scaled_copy(const sy::polygon &shape, float factor) {
    sy::polygon p = shape.copy();
    if (!p) {
        throw std::runtime_error("cannot copy a polygon");
    }
    int16_t x = 0;
    int16_t y = 0;
    p.get_topleft(x, y);
    p.set_topleft(0, 0);
    p.scale(false, factor);
    p.set_topleft(x, y);
    return p;
}

} // namespace

Sequence::Sequence(const Scenario &scenario)
    : own_scenario_(std::make_unique<const Scenario>(scenario)), scenario_(*own_scenario_) {
    objects_.scenario_ = &scenario_;
    // With a camera, a canvas for the whole of its path.
    const CameraSpan span = camera_span(scenario_);
    origin_x_ = span.min_dx;
    origin_y_ = span.min_dy;
    const int32_t width = scenario.width + span.max_dx - span.min_dx;
    const int32_t height = scenario.height + span.max_dy - span.min_dy;
    background_ = sy::image::create(0, image_format(scenario.format), IMAGE_CREATE_FLAGS, width, height);
    if (!background_) {
        throw std::runtime_error("cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " image");
    }
    paint_background(background_, scenario_, origin_x_, origin_y_, width, height);
    build_objects();
}

Sequence::~Sequence() = default;

void Sequence::build_objects() {
    std::vector<FrameObjects::Item> &items = objects_.items_;
    items.reserve(scenario_.objects.size());
    for (size_t k = 0; k < scenario_.objects.size(); ++k) {
        FrameObjects::Item item;
        item.track = motion::start(scenario_.objects[k], k);
        item.shape = make_shape(scenario_.objects[k], item.track);
        item.shape.set_id(static_cast<int32_t>(k + 1));
        items.push_back(std::move(item));
    }
    objects_.cache_ = std::make_shared<PaintedCache>(items.size());
    meet_borders();
    restyle();
    place();
    place_in_view();
    reorder();
}

const sy::polygon &FrameObjects::in_scene(size_t k) const {
    const Item &item = items_[k];
    return item.scaled ? item.scaled : item.shape;
}

const sy::polygon &FrameObjects::drawn(size_t k) const {
    const Item &item = items_[k];
    return item.view ? item.view : in_scene(k);
}

motion::Extent FrameObjects::extent_at(size_t k, int32_t frame) const {
    const Object &o = scenario_->objects[k];
    // Whole-pixel moves change no extent, and a growing object is scaled
    // about its own corner: the extent is the same wherever it is.
    const sy_box box =
        o.scale_rate == 0.0f ? items_[k].shape.get_box() : scaled_copy(items_[k].shape, scale_at(o, frame)).get_box();
    return {box.width, box.height};
}

FrameObjects Sequence::snapshot() const {
    FrameObjects out;
    out.scenario_ = &scenario_;
    out.frame_ = objects_.frame_;
    out.cache_ = objects_.cache_;
    out.order_ = objects_.order_;
    out.camera_ = objects_.camera_;
    out.items_.reserve(objects_.items_.size());
    for (const FrameObjects::Item &item : objects_.items_) {
        FrameObjects::Item copy;
        copy.shape = item.shape.copy();
        if (item.scaled) {
            copy.scaled = item.scaled.copy();
        }
        if (item.view) {
            copy.view = item.view.copy();
        }
        if (!copy.shape || (item.scaled && !copy.scaled) || (item.view && !copy.view)) {
            throw std::runtime_error("cannot copy a polygon");
        }
        copy.track = item.track;
        copy.shown = item.shown;
        out.items_.push_back(std::move(copy));
    }
    return out;
}

// Objects with keyframes take their look of the frame; the drawings made
// after this copy it.
void Sequence::restyle() {
    std::vector<FrameObjects::Item> &items = objects_.items_;
    for (size_t k = 0; k < items.size(); ++k) {
        const Object &o = scenario_.objects[k];
        if (o.keyframes.empty()) {
            continue;
        }
        const Appearance a = appearance_at(o, objects_.frame_);
        sy::polygon &shape = items[k].shape;
        shape.set_color(a.color[0], a.color[1], a.color[2]);
        shape.set_noise(a.noise);
        shape.set_edge_smooth(a.edge_smooth);
    }
}

// The one place where the camera meets the objects: the drawings of the
// frame are moved by its offset into image coordinates, so that what is
// painted, the boxes and the ground truth are all in the image while the
// objects move (and meet the borders) in the scene.
void Sequence::place_in_view() {
    if (!scenario_.camera) {
        return;
    }
    objects_.camera_ = camera_at(scenario_, objects_.frame_);
    std::vector<FrameObjects::Item> &items = objects_.items_;
    for (size_t k = 0; k < items.size(); ++k) {
        if (!items[k].shown) {
            items[k].view.reset(); // not placed, and not drawn
            continue;
        }
        sy::polygon view = objects_.in_scene(k).copy();
        if (!view) {
            throw std::runtime_error("cannot copy a polygon");
        }
        // Its box in the image. One that misses the image paints nothing
        // there wherever it lies, and is put just beyond its top-left
        // corner: an object far out in the scene may lie beyond the 16-bit
        // coordinates once the offset is taken off.
        const sy_box box = view.get_box();
        int64_t x = int64_t{box.x} - objects_.camera_.dx;
        int64_t y = int64_t{box.y} - objects_.camera_.dy;
        if (x + box.width < 0 || x >= scenario_.width || y + box.height < 0 || y >= scenario_.height) {
            x = -int64_t{box.width} - 2;
            y = -int64_t{box.height} - 2;
        }
        int16_t left = 0;
        int16_t top = 0;
        view.get_topleft(left, top);
        view.set_topleft(c16(static_cast<int32_t>(left + x - box.x)), c16(static_cast<int32_t>(top + y - box.y)));
        items[k].view = std::move(view);
    }
}

void Sequence::place() {
    std::vector<FrameObjects::Item> &items = objects_.items_;
    const int32_t frame = objects_.frame_;
    for (size_t k = 0; k < items.size(); ++k) {
        const Object &o = scenario_.objects[k];
        FrameObjects::Item &item = items[k];
        item.shown = motion::shown(o, item.track, frame);
        if (item.shown) {
            item.shape.set_topleft(c16(item.track.x), c16(item.track.y));
            if (o.scale_rate != 0.0f) {
                // Always from the unscaled shape: scaling a scaled ring again
                // would pile up the rounding of its vertices.
                item.scaled = scaled_copy(item.shape, scale_at(o, frame));
            }
        }
        item.shape.set_visible(item.shown);
        if (item.scaled) {
            item.scaled.set_visible(item.shown);
        }
    }
}

void Sequence::reorder() {
    std::vector<size_t> &order = objects_.order_;
    order.resize(scenario_.objects.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const int32_t frame = objects_.frame_;
    const std::vector<Object> &objects = scenario_.objects;
    const bool deep =
        std::any_of(objects.begin(), objects.end(), [](const Object &o) { return !o.timeline.depth.empty(); });
    if (deep) {
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return depth_at(objects[a], frame) > depth_at(objects[b], frame); });
    }
}

void Sequence::turn_at_borders() {
    for (size_t k = 0; k < objects_.items_.size(); ++k) {
        FrameObjects::Item &item = objects_.items_[k];
        const sy_box box = objects_.in_scene(k).get_box();
        const motion::Extent e = item.shown ? motion::Extent{box.width, box.height} : objects_.extent_at(k, frame());
        motion::turn(scenario_.objects[k], item.track, e, scenario_.width, scenario_.height);
    }
}

void FrameObjects::motion_ahead(size_t k, int32_t steps, int32_t &dx, int32_t &dy) const {
    // The same moves as Sequence::step() and turn_at_borders() make, on a
    // copy of the track.
    const Scenario &s = *scenario_;
    const Object &o = s.objects[k];
    motion::Track t = items_[k].track;
    const int64_t x0 = t.x - t.wrapped_x;
    const int64_t y0 = t.y - t.wrapped_y;
    for (int32_t i = 0; i < steps; ++i) {
        const int32_t frame = frame_ + i;
        if (i > 0) {
            // This frame's turn is made already; the later ones see the box
            // of their own frame.
            motion::turn(o, t, extent_at(k, frame), s.width, s.height);
        }
        motion::move(o, t, frame);
        if (!motion::steady(o)) {
            motion::meet_border(o, t, frame + 1, extent_at(k, frame + 1), s.width, s.height);
        }
    }
    dx = static_cast<int32_t>(t.x - t.wrapped_x - x0);
    dy = static_cast<int32_t>(t.y - t.wrapped_y - y0);
    if (s.camera) {
        // In the image the camera's own move over the steps counts too.
        const CameraState later = camera_at(s, frame_ + steps);
        dx -= later.dx - camera_.dx;
        dy -= later.dy - camera_.dy;
    }
}

sy::image Sequence::render() const {
    const CameraState &camera = objects_.camera_;
    sy::image frame = scenario_.camera ? cut(background_, image_format(scenario_.format), camera.dx - origin_x_,
                                             camera.dy - origin_y_, scenario_.width, scenario_.height)
                                       : background_.copy();
    if (!frame) {
        return frame;
    }
    for (const size_t k : objects_.order_) {
        if (objects_.shown(k)) {
            objects_.drawn(k).draw(frame);
        }
    }
    apply_gain(frame, camera.gain);
    return frame;
}

void Sequence::step() {
    std::vector<FrameObjects::Item> &items = objects_.items_;
    for (size_t k = 0; k < items.size(); ++k) {
        motion::move(scenario_.objects[k], items[k].track, objects_.frame_);
    }
    ++objects_.frame_;
    meet_borders();
    restyle();
    place();
    place_in_view();
    reorder();
}

void Sequence::meet_borders() {
    std::vector<FrameObjects::Item> &items = objects_.items_;
    for (size_t k = 0; k < items.size(); ++k) {
        const Object &o = scenario_.objects[k];
        // A steady object never wraps nor leaves: its extent need not be
        // worked out.
        if (!motion::steady(o)) {
            motion::meet_border(o, items[k].track, objects_.frame_, objects_.extent_at(k, objects_.frame_),
                                scenario_.width, scenario_.height);
        }
    }
}

} // namespace syr
