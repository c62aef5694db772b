// A thin C++20 layer over the C API: owning, move-only handles for polygons
// and images that release themselves, and vertex lists as spans. Every member
// forwards to the C function of the same name (without the prefix); nothing
// here adds behaviour, so the C documentation holds as is. Scenes are the
// scene library's: the owning sy::scene that builds them lives beside the
// scene library's building calls, in scene/scene_build.hpp.
#ifndef SYPOLYGON_HPP
#define SYPOLYGON_HPP

// std::span and the rest need C++20; g++ 12 defaults to C++17, where the
// first error would be an obscure one deep in this header. The rest is
// left out then, so that this one is the only error.
#if !defined(__cplusplus) || __cplusplus < 202002L
#error "sypolygon.hpp needs C++20: compile with -std=c++20 (the CMake target sypolygon::sypolygon brings it)"
#else

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "platform/scene.h"
#include "platform/vision.h"
#include "sy_color.h"
#include "sy_noise.h"
#include "sy_polygon.h"
#include "sy_saver.h"

namespace sy {

namespace detail {
// Spans longer than the C API's 32-bit counts are refused, as a count <= 0 is.
inline int32_t count_of(std::span<const sy_point> points) noexcept {
    return points.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())
               ? 0
               : static_cast<int32_t>(points.size());
}
struct free_deleter {
    void operator()(char *text) const noexcept { std::free(text); }
};
} // namespace detail

// A heap string handed over by the library, released with free().
using c_string = std::unique_ptr<char, detail::free_deleter>;

class image;
class scene;

class polygon {
public:
    polygon() noexcept = default;
    explicit polygon(sy_polygon *handle) noexcept : handle_(handle) {}
    polygon(polygon &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    polygon &operator=(polygon &&other) noexcept {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    polygon(const polygon &) = delete;
    polygon &operator=(const polygon &) = delete;
    ~polygon() { sy_polygon_delete(handle_); }

    static polygon create(std::span<const sy_point> vertices) noexcept {
        return polygon(sy_polygon_create(vertices.data(), detail::count_of(vertices)));
    }
    static polygon create_as_rect(int16_t x, int16_t y, int16_t width, int16_t height) noexcept {
        return polygon(sy_polygon_create_as_rect(x, y, width, height));
    }
    static polygon create_as_circle(int16_t x, int16_t y, int16_t radius) noexcept {
        return polygon(sy_polygon_create_as_circle(x, y, radius));
    }
    static polygon from_scene_points(std::span<const sy_point> points, int32_t fraction_bits, int32_t width,
                                     int32_t height) noexcept {
        return polygon(
            sy_polygon_from_scene_points(points.data(), detail::count_of(points), fraction_bits, width, height));
    }
    polygon copy() const noexcept { return polygon(sy_polygon_copy(handle_)); }

    sy_polygon *get() const noexcept { return handle_; }
    sy_polygon *release() noexcept { return std::exchange(handle_, nullptr); }
    void reset(sy_polygon *handle = nullptr) noexcept { sy_polygon_delete(std::exchange(handle_, handle)); }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

    int32_t get_id() const noexcept { return sy_polygon_get_id(handle_); }
    void set_id(int32_t id) noexcept { sy_polygon_set_id(handle_, id); }
    void get_speed(int16_t &dx, int16_t &dy) const noexcept { sy_polygon_get_speed(handle_, &dx, &dy); }
    void set_speed(int16_t dx, int16_t dy) noexcept { sy_polygon_set_speed(handle_, dx, dy); }
    bool get_visible() const noexcept { return sy_polygon_get_visible(handle_); }
    void set_visible(bool visible) noexcept { sy_polygon_set_visible(handle_, visible); }
    const float *get_color() const noexcept { return sy_polygon_get_color(handle_); }
    void set_color(float y, float cb, float cr) noexcept { sy_polygon_set_color(handle_, y, cb, cr); }
    void set_color_all(float value) noexcept { sy_polygon_set_color_all(handle_, value); }
    void set_color_using_id() noexcept { sy_polygon_set_color_using_id(handle_); }
    float get_noise() const noexcept { return sy_polygon_get_noise(handle_); }
    void set_noise(float noise) noexcept { sy_polygon_set_noise(handle_, noise); }
    float get_edge_smooth() const noexcept { return sy_polygon_get_edge_smooth(handle_); }
    void set_edge_smooth(float edge_smooth) noexcept { sy_polygon_set_edge_smooth(handle_, edge_smooth); }

    void get_topleft(int16_t &x, int16_t &y) const noexcept { sy_polygon_get_topleft(handle_, &x, &y); }
    void set_topleft(int16_t x, int16_t y) noexcept { sy_polygon_set_topleft(handle_, x, y); }
    sy_box get_box() const noexcept { return sy_polygon_get_box(handle_); }
    int32_t get_area() const noexcept { return sy_polygon_get_area(handle_); }
    int32_t get_overlap_area(const polygon &other) const noexcept {
        return sy_polygon_get_overlap_area(handle_, other.handle_);
    }
    float get_overlap(const polygon &other) const noexcept { return sy_polygon_get_overlap(handle_, other.handle_); }
    polygon clip(const polygon &other) const noexcept { return polygon(sy_polygon_clip(handle_, other.handle_)); }
    void move(int32_t steps) noexcept { sy_polygon_move(handle_, steps); }
    bool scale(bool keep_topleft, float factor) noexcept { return sy_polygon_scale(handle_, keep_topleft, factor); }

    inline int draw(image &target) const noexcept;
    inline int draw_contour(image &target) const noexcept;

private:
    sy_polygon *handle_ = nullptr;
};

class image {
public:
    image() noexcept = default;
    explicit image(ox_image *handle) noexcept : handle_(handle) {}
    image(image &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    image &operator=(image &&other) noexcept {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    image(const image &) = delete;
    image &operator=(const image &) = delete;
    ~image() { reset(); }

    static image create(int64_t time, int32_t format, int32_t flags, int32_t width, int32_t height,
                        const int32_t *block = nullptr) noexcept {
        return image(ox_image_create(time, format, flags, width, height, block));
    }
    image copy(int32_t flags = IMAGE_COPY_FLAGS) const noexcept {
        return image(ox_image_copy(handle_, flags, nullptr));
    }

    ox_image *get() const noexcept { return handle_; }
    ox_image *release() noexcept { return std::exchange(handle_, nullptr); }
    void reset(ox_image *handle = nullptr) noexcept {
        if (ox_image *old = std::exchange(handle_, handle)) {
            ox_image_delete(old);
        }
    }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

    int32_t get_width() const noexcept { return ox_image_get_width(handle_); }
    int32_t get_height() const noexcept { return ox_image_get_height(handle_); }
    int32_t get_format() const noexcept { return ox_image_get_format(handle_); }
    int64_t get_time() const noexcept { return ox_image_get_time(handle_); }
    const uint8_t *read_pixels_c(int32_t plane, int32_t &stride) const noexcept {
        return ox_image_read_pixels_c(handle_, plane, &stride);
    }
    uint8_t *write_pixels_c(int32_t plane, int32_t &stride) noexcept {
        return ox_image_write_pixels_c(handle_, plane, &stride);
    }
    int32_t get_pixel_c(int32_t plane, int32_t x, int32_t y) const noexcept {
        return ox_image_get_pixel_c(handle_, plane, x, y);
    }
    int32_t set_pixel_c(int32_t plane, int32_t x, int32_t y, int32_t value) noexcept {
        return ox_image_set_pixel_c(handle_, plane, x, y, value);
    }

    // Colour conversions: new images, as the C functions make them.
    image rgb2yc() const noexcept { return image(sy_color_rgb2yc(handle_)); }
    image yc2rgb() const noexcept { return image(sy_color_yc2rgb(handle_)); }
    image field2rgb() const noexcept { return image(sy_color_field2rgb(handle_)); }

    int32_t to_disk(const char *path) const noexcept { return sy_saver_to_disk(handle_, path); }
    // Any scene of the scene library, however it was made.
    int32_t scene_to_disk(const ::scene *objects, const char *path) const noexcept {
        return sy_saver_scene_to_disk(objects, handle_, path);
    }
    // An owning sy::scene (scene/scene_build.hpp, which defines this overload).
    inline int32_t scene_to_disk(const scene &objects, const char *path) const noexcept;

private:
    ox_image *handle_ = nullptr;
};

inline int polygon::draw(image &target) const noexcept {
    return sy_polygon_draw(handle_, target.get());
}
inline int polygon::draw_contour(image &target) const noexcept {
    return sy_polygon_draw_contour(handle_, target.get());
}
// Free functions of the noise and saver families.
inline float noise_get_randn(float stddev) noexcept {
    return sy_noise_get_randn(stddev);
}
inline float noise_get_rand(float value, float lo, float hi, float stddev) noexcept {
    return sy_noise_get_rand(value, lo, hi, stddev);
}
inline c_string saver_create_temp_dir(const char *prefix) noexcept {
    return c_string(sy_saver_create_temp_dir(prefix));
}
inline c_string saver_strip_extension(const char *name) noexcept {
    return c_string(sy_saver_strip_extension(name));
}

} // namespace sy

#endif // C++20
#endif // SYPOLYGON_HPP
