// The kinds of an object's motion: a closed sum, so that which fields go
// together is the type. An object moves at a speed (which an acceleration
// and a random walk may change, and which the border may turn, end or wrap),
// along a path of waypoints, or round an orbit. A new kind is one more
// alternative of Motion, one case wherever a motion is visited (the
// compiler names each) and one record of the motion field table.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace syr {

// How an object meets the image border: bounce turns it back (the
// default), exit lets it leave for good, wrap brings it back in on the
// opposite side.
enum class Border { bounce, exit, wrap };

// Every `every` frames of the object's life, (x, y) is added to its speed.
struct Acceleration {
    int32_t x = 0;
    int32_t y = 0;
    int32_t every = 1;
};

// Every `every` frames of the object's life, each axis of its speed changes
// by a whole number in -jitter..jitter, drawn from the object's own
// splitmix64 stream, and is kept within -max_speed..max_speed.
struct RandomWalk {
    int32_t every = 1;
    int32_t jitter = 0;
    int32_t max_speed = 0;
    uint32_t seed = 0;
};

// From its position, the object moves by its speed in pixels a frame.
struct SpeedMotion {
    int32_t speed_x = 0;
    int32_t speed_y = 0;
    Border border = Border::bounce;
    std::optional<Acceleration> accel;
    std::optional<RandomWalk> walk;
};

// A place of an object's path: its top-left corner in a frame (0-based).
struct Waypoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t frame = 0;
};

// The waypoints place the object: frames strictly increasing, held at the
// first place before it and at the last after it, stepped in whole pixels
// between (keyframes.h).
struct PathMotion {
    std::vector<Waypoint> waypoints;
};

// The object's corner goes round a circle, once every `period` frames,
// anticlockwise on the image from the point right of the centre, starting
// `phase` frames on: x = cx + floor(radius x cos), y = cy - floor(radius x
// sin), with the sine of Bhaskara's approximation in exact integers
// (within 0.0017 of the true one).
struct OrbitMotion {
    int32_t center_x = 0;
    int32_t center_y = 0;
    int32_t radius = 0;
    int32_t period = 2;
    int32_t phase = 0;
};

using Motion = std::variant<SpeedMotion, PathMotion, OrbitMotion>;

// The cases of a visit, one lambda a kind: std::visit(Cases{...}, motion).
template <typename... F> struct Cases : F... { using F::operator()...; };
template <typename... F> Cases(F...) -> Cases<F...>;

} // namespace syr
