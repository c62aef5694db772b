// libscene stand-in: scenes held in memory, built with scene_build.h and
// read through the calls of platform/scene.h.
//
// A scene is a singly linked list of objects in the order they were added,
// so the walk is O(1) per step and handed-out object pointers stay valid
// while objects are added. The read calls never change anything, so any
// number of threads may read one scene while nobody builds on it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/scene.h"
#include "scene/scene_build.h"

#define SCENE_EXPORT extern "C" __attribute__((visibility("default")))

struct scene_object {
    const scene *owner;
    scene_object *next;
    int32_t id;
    int32_t count;
    sy_point *outline; // malloc'd copy; null when count is 0
    int32_t motion[2];
};

struct scene {
    int32_t fraction_bits;
    scene_object *first;
    scene_object *last;
};

namespace {

// Sets *value (when there is one) and passes the result through, so every
// refusal leaves the caller's pointer null rather than stale.
int32_t hand_out(const void **value, const void *what, int32_t result) {
    if (value != nullptr) {
        *value = what;
    }
    return result;
}

} // namespace

SCENE_EXPORT scene *scene_create(int32_t fraction_bits) noexcept {
    if (fraction_bits < 0 || fraction_bits > 31) {
        return nullptr;
    }
    scene *s = new (std::nothrow) scene;
    if (s == nullptr) {
        return nullptr;
    }
    s->fraction_bits = fraction_bits;
    s->first = nullptr;
    s->last = nullptr;
    return s;
}

SCENE_EXPORT int32_t scene_add_object(scene *s, int32_t id, const sy_point *outline, int32_t count, int32_t motion_x,
                                      int32_t motion_y) noexcept {
    if (s == nullptr || count < 0 || (count > 0 && outline == nullptr)) {
        return -1;
    }
    sy_point *copy = nullptr;
    if (count > 0) {
        copy = static_cast<sy_point *>(std::malloc(static_cast<size_t>(count) * sizeof(sy_point)));
        if (copy == nullptr) {
            return -1;
        }
        std::memcpy(copy, outline, static_cast<size_t>(count) * sizeof(sy_point));
    }
    scene_object *o = new (std::nothrow) scene_object;
    if (o == nullptr) {
        std::free(copy);
        return -1;
    }
    o->owner = s;
    o->next = nullptr;
    o->id = id;
    o->count = count;
    o->outline = copy;
    o->motion[0] = motion_x;
    o->motion[1] = motion_y;
    if (s->last != nullptr) {
        s->last->next = o;
    } else {
        s->first = o;
    }
    s->last = o;
    return 0;
}

SCENE_EXPORT void scene_delete(scene *s) noexcept {
    if (s == nullptr) {
        return;
    }
    scene_object *o = s->first;
    while (o != nullptr) {
        scene_object *next = o->next;
        std::free(o->outline);
        delete o;
        o = next;
    }
    delete s;
}

SCENE_EXPORT int32_t scene_get_prop(const scene *s, int32_t property, const void **value) noexcept {
    if (value == nullptr || s == nullptr) {
        return hand_out(value, nullptr, -1);
    }
    if (property == SCENE_PROP_FRACTION_BITS) {
        return hand_out(value, &s->fraction_bits, 0);
    }
    return hand_out(value, nullptr, -1);
}

// An object of another scene is not a place to go on from: null.
SCENE_EXPORT const scene_object *scene_next_object(const scene *s, const scene_object *previous) noexcept {
    if (s == nullptr) {
        return nullptr;
    }
    if (previous == nullptr) {
        return s->first;
    }
    return previous->owner == s ? previous->next : nullptr;
}

SCENE_EXPORT int32_t scene_get_obj_prop(const scene_object *object, int32_t property, const void **value) noexcept {
    if (value == nullptr || object == nullptr) {
        return hand_out(value, nullptr, -1);
    }
    switch (property) {
    case SCENE_OBJ_PROP_OUTLINE:
        return hand_out(value, object->outline, object->count);
    case SCENE_OBJ_PROP_MOTION:
        return hand_out(value, object->motion, 0);
    default:
        return hand_out(value, nullptr, -1);
    }
}

// A null object has identity 0, as every getter gives 0 for nothing.
SCENE_EXPORT int32_t scene_get_object_id(const scene_object *object) noexcept {
    return object != nullptr ? object->id : 0;
}
