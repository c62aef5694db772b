// libscene: building scenes, walking them, and the properties the overlay reads.
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "scene/scene_build.h"

// Defined in a C source, hence the C linkage. It returns the number of failed checks, or 1 when no
// scene could be created.
extern "C" int scene_c99_round_trip(void);

namespace {

// Releases through scene_delete, which frees the objects along with the scene, also when a failed
// ASSERT leaves the test early. Object, outline and motion pointers must not be used after that.
struct SceneDeleter {
    void operator()(scene *s) const { scene_delete(s); }
};
using ScenePtr = std::unique_ptr<scene, SceneDeleter>;

// The getter's result doubles as the point count: 0 with a null pointer is the good answer for an
// object without outline, -1 a refusal. The points still belong to the scene.
const sy_point *outline_of(const scene_object *o, int32_t *count) {
    const void *value = nullptr;
    *count = scene_get_obj_prop(o, SCENE_OBJ_PROP_OUTLINE, &value);
    return static_cast<const sy_point *>(value);
}

// The result points into the object itself, x motion at index 0 and y motion at index 1. Callers
// index it at once, so o must be a real object.
const int32_t *motion_of(const scene_object *o) {
    const void *value = nullptr;
    EXPECT_EQ(scene_get_obj_prop(o, SCENE_OBJ_PROP_MOTION, &value), 0);
    return static_cast<const int32_t *>(value);
}

TEST(Scene, WalkVisitsObjectsInOrderWithTheirProperties) {
    // With 8 fraction bits, 256 stands for 1.0 and 64 for 0.25.
    ScenePtr s(scene_create(8));
    ASSERT_TRUE(s);
    std::vector<sy_point> square = {{-64, -64}, {64, -64}, {64, 64}, {-64, 64}};
    const sy_point dot = {256, -256};
    ASSERT_EQ(scene_add_object(s.get(), 3, square.data(), 4, 300, -300), 0);
    ASSERT_EQ(scene_add_object(s.get(), -7, nullptr, 0, 0, 0), 0);             // no outline
    ASSERT_EQ(scene_add_object(s.get(), 3, &dot, 1, INT32_MIN, INT32_MAX), 0); // identities may repeat
    square[0] = sy_point{1, 1};                                                // the scene keeps its own copy

    const void *value = nullptr;
    EXPECT_EQ(scene_get_prop(s.get(), SCENE_PROP_FRACTION_BITS, &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*static_cast<const int32_t *>(value), 8);

    // Null asks for the first object; after that, each object returned is the key to the next.
    // Identities could not steer the walk, as 3 occurs twice.
    const scene_object *o = scene_next_object(s.get(), nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(scene_get_object_id(o), 3);
    int32_t count = 0;
    const sy_point *p = outline_of(o, &count);
    ASSERT_EQ(count, 4);
    // square[0] was overwritten with (1, 1) after the object was added, so -64 can only come from
    // the copy.
    EXPECT_EQ(p[0].x, -64);
    EXPECT_EQ(p[0].y, -64);
    EXPECT_EQ(p[2].x, 64);
    EXPECT_EQ(p[3].y, 64);
    EXPECT_EQ(motion_of(o)[0], 300);
    EXPECT_EQ(motion_of(o)[1], -300);

    o = scene_next_object(s.get(), o);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(scene_get_object_id(o), -7);
    EXPECT_EQ(outline_of(o, &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(motion_of(o)[0], 0);

    o = scene_next_object(s.get(), o);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(scene_get_object_id(o), 3);
    p = outline_of(o, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(p[0].x, 256);
    EXPECT_EQ(p[0].y, -256);
    EXPECT_EQ(motion_of(o)[0], INT32_MIN);
    EXPECT_EQ(motion_of(o)[1], INT32_MAX);

    // Null after the last object is what ends a walk.
    EXPECT_EQ(scene_next_object(s.get(), o), nullptr);
}

TEST(Scene, EmptySceneAndFractionBitRange) {
    // 0 and 31 are the ends of the accepted range, and -1 and 32 below lie just outside it. 14 is
    // the largest count at which 1.0, then 16384, fits a signed 16-bit coordinate; at 15 it would
    // be 32768.
    for (int32_t bits : {0, 14, 31}) {
        ScenePtr s(scene_create(bits));
        ASSERT_TRUE(s) << bits;
        EXPECT_EQ(scene_next_object(s.get(), nullptr), nullptr);
        const void *value = nullptr;
        EXPECT_EQ(scene_get_prop(s.get(), SCENE_PROP_FRACTION_BITS, &value), 0);
        EXPECT_EQ(*static_cast<const int32_t *>(value), bits);
    }
    EXPECT_EQ(scene_create(-1), nullptr);
    EXPECT_EQ(scene_create(32), nullptr);
    scene_delete(nullptr);
}

// The refused additions go to the empty scene s, which must still have no first object afterwards.
// The other scene supplies a real object for the getter and walk checks.
TEST(Scene, RefusalsLeaveNullAndChangeNothing) {
    ScenePtr s(scene_create(4));
    ScenePtr other(scene_create(4));
    const sy_point pt = {1, 2};
    ASSERT_EQ(scene_add_object(other.get(), 1, &pt, 1, 0, 0), 0);
    EXPECT_EQ(scene_add_object(nullptr, 1, &pt, 1, 0, 0), -1);
    EXPECT_EQ(scene_add_object(s.get(), 1, &pt, -1, 0, 0), -1);
    EXPECT_EQ(scene_add_object(s.get(), 1, nullptr, 2, 0, 0), -1);
    EXPECT_EQ(scene_next_object(s.get(), nullptr), nullptr);

    const int32_t stale = 0;
    // Starts non-null so that a getter which returned -1 but left the pointer alone would be
    // caught. It is set again before later calls because each refusal clears it.
    const void *value = &stale;
    EXPECT_EQ(scene_get_prop(s.get(), 12, &value), -1);
    EXPECT_EQ(value, nullptr);
    value = &stale;
    EXPECT_EQ(scene_get_prop(nullptr, SCENE_PROP_FRACTION_BITS, &value), -1);
    EXPECT_EQ(value, nullptr);
    // The property exists, but there is nowhere to put the answer, so this too is a refusal.
    EXPECT_EQ(scene_get_prop(s.get(), SCENE_PROP_FRACTION_BITS, nullptr), -1);

    const scene_object *o = scene_next_object(other.get(), nullptr);
    ASSERT_NE(o, nullptr);
    // The object is real, so the refusal comes from the property number alone.
    for (int32_t property : {0, 5, 8, 13}) {
        value = &stale;
        EXPECT_EQ(scene_get_obj_prop(o, property, &value), -1) << property;
        EXPECT_EQ(value, nullptr);
    }
    value = &stale;
    EXPECT_EQ(scene_get_obj_prop(nullptr, SCENE_OBJ_PROP_OUTLINE, &value), -1);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(scene_get_obj_prop(o, SCENE_OBJ_PROP_MOTION, nullptr), -1);
    // 0 is also a legal identity, so this result alone does not tell a null object from a real
    // one.
    EXPECT_EQ(scene_get_object_id(nullptr), 0);
    EXPECT_EQ(scene_next_object(nullptr, nullptr), nullptr);
    EXPECT_EQ(scene_next_object(nullptr, o), nullptr);
    // An object of another scene leads nowhere in this one.
    EXPECT_EQ(scene_next_object(s.get(), o), nullptr);
}

// Shows that the headers work without C++. The C side reports just a number, so a failure here
// does not say which of its checks broke.
TEST(Scene, UsableFromC99) {
    EXPECT_EQ(scene_c99_round_trip(), 0);
}

} // namespace
