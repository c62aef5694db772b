// The C++ side of scene_build.h: sy::scene, an owning, move-only handle of a
// scene built in memory, which releases itself. Like the rest of the C++
// layer (sypolygon.hpp), every member forwards to the C call of the same name.
#ifndef SY_SCENE_BUILD_HPP
#define SY_SCENE_BUILD_HPP

#include <cstdint>
#include <span>
#include <utility>

#include "scene_build.h"
#include "sypolygon.hpp"

namespace sy {

class scene {
public:
    scene() noexcept = default;
    explicit scene(::scene *handle) noexcept : handle_(handle) {}
    scene(scene &&other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    scene &operator=(scene &&other) noexcept {
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    scene(const scene &) = delete;
    scene &operator=(const scene &) = delete;
    ~scene() { reset(); }

    static scene create(int32_t fraction_bits) noexcept { return scene(scene_create(fraction_bits)); }
    int32_t add_object(int32_t id, std::span<const sy_point> outline, int32_t motion_x, int32_t motion_y) noexcept {
        return scene_add_object(handle_, id, outline.data(), detail::count_of(outline), motion_x, motion_y);
    }

    ::scene *get() const noexcept { return handle_; }
    ::scene *release() noexcept { return std::exchange(handle_, nullptr); }
    void reset(::scene *handle = nullptr) noexcept { scene_delete(std::exchange(handle_, handle)); }
    explicit operator bool() const noexcept { return handle_ != nullptr; }

private:
    ::scene *handle_ = nullptr;
};

inline int32_t image::scene_to_disk(const scene &objects, const char *path) const noexcept {
    return scene_to_disk(objects.get(), path);
}

} // namespace sy

#endif // SY_SCENE_BUILD_HPP
