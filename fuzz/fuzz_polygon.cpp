// Polygons from arbitrary vertex lists, rectangles and circles, worked on by
// every geometry and motion call in an order the input chooses, with a
// second arbitrary polygon for overlap and clipping. Besides the sanitizers
// it checks what must hold for any input: areas are never negative, refused
// moves and scales change nothing, and a copy measures like its source.
#include <cmath>

#include "fuzz_common.h"

namespace {

bool same_box(const sy_box &a, const sy_box &b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    syfuzz::start_input();
    FuzzedDataProvider in(data, size);
    sy_polygon *a = syfuzz::any_polygon(in, 200);
    sy_polygon *b = syfuzz::any_polygon(in, 200);

    for (int op = 0; op < 32 && in.remaining_bytes() > 0; ++op) {
        sy_polygon *target = in.ConsumeBool() ? a : b;
        const sy_box before = sy_polygon_get_box(target);
        switch (in.ConsumeIntegralInRange<int>(0, 10)) {
        case 0: {
            sy_polygon *copy = sy_polygon_copy(target);
            check((copy == nullptr) == (target == nullptr));
            if (copy != nullptr) {
                check(same_box(sy_polygon_get_box(copy), before));
                check(sy_polygon_get_area(copy) == sy_polygon_get_area(target));
                // The copy takes the place of the source from now on.
                if (target == a) {
                    a = copy;
                } else {
                    b = copy;
                }
                sy_polygon_delete(target);
            }
            break;
        }
        case 1: {
            const int16_t dx = in.ConsumeIntegral<int16_t>(), dy = in.ConsumeIntegral<int16_t>();
            sy_polygon_set_speed(target, dx, dy);
            const int32_t steps =
                in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-2, 70000) : in.ConsumeIntegral<int32_t>();
            sy_polygon_move(target, steps);
            // All or nothing, and which of the two follows from the box.
            const int64_t mx = int64_t{dx} * steps, my = int64_t{dy} * steps;
            const bool moves = target != nullptr && steps >= 1 && mx >= -65534 && mx <= 65534 && my >= -65534 &&
                               my <= 65534 && before.x + mx >= INT16_MIN && before.x + before.width + mx <= INT16_MAX &&
                               before.y + my >= INT16_MIN && before.y + before.height + my <= INT16_MAX;
            sy_box expected = before;
            if (moves) {
                expected.x = static_cast<int32_t>(before.x + mx);
                expected.y = static_cast<int32_t>(before.y + my);
            }
            check(same_box(sy_polygon_get_box(target), expected));
            break;
        }
        case 2: {
            const int16_t x = syfuzz::any_coord(in), y = syfuzz::any_coord(in);
            sy_polygon_set_topleft(target, x, y);
            const int32_t ox = x - before.x, oy = y - before.y;
            const sy_box after = sy_polygon_get_box(target);
            if (ox == 65535 || ox == -65535 || oy == 65535 || oy == -65535) {
                check(same_box(after, before));
            } else if (target != nullptr && x + before.width <= INT16_MAX && y + before.height <= INT16_MAX) {
                // Every vertex stays in range: a rigid move onto (x, y).
                check(same_box(after, sy_box{x, y, before.width, before.height}));
            }
            break;
        }
        case 3: {
            const bool keep = in.ConsumeBool();
            const float factor = syfuzz::any_float(in);
            const bool done = sy_polygon_scale(target, keep, factor);
            if (!(factor > 0.0f && factor <= 20.0f)) {
                check(!done);
                check(same_box(sy_polygon_get_box(target), before));
            }
            check(done == (target != nullptr && factor > 0.0f && factor <= 20.0f));
            break;
        }
        case 4: {
            int16_t x = 1, y = 1;
            sy_polygon_get_topleft(target, &x, &y);
            check(target != nullptr || (x == 0 && y == 0));
            if (target != nullptr) {
                check(x == before.x && y == before.y);
            }
            break;
        }
        case 5:
            check(sy_polygon_get_area(target) >= 0);
            break;
        case 6:
            check(sy_polygon_get_overlap_area(a, b) >= 0);
            check(sy_polygon_get_overlap_area(b, a) >= 0);
            break;
        case 7: {
            const float fraction = sy_polygon_get_overlap(a, b);
            const float reverse = sy_polygon_get_overlap(b, a);
            // An empty a gives 0.0, never a division by zero.
            check(!std::isnan(fraction) && !std::isnan(reverse));
            break;
        }
        case 8: {
            sy_polygon *piece = sy_polygon_clip(a, b);
            if (piece != nullptr) {
                // Only a piece of non-zero area is handed out.
                check(sy_polygon_get_area(piece) > 0);
                sy_polygon_delete(piece);
            }
            piece = sy_polygon_clip(b, a);
            sy_polygon_delete(piece);
            break;
        }
        case 9: {
            // Replace one polygon by a new arbitrary one.
            sy_polygon *fresh = syfuzz::any_polygon(in, 200);
            if (target == a) {
                sy_polygon_delete(a);
                a = fresh;
            } else {
                sy_polygon_delete(b);
                b = fresh;
            }
            break;
        }
        default: {
            sy_polygon_set_color(target, syfuzz::any_float(in), syfuzz::any_float(in), syfuzz::any_float(in));
            const float *colour = sy_polygon_get_color(target);
            if (colour != nullptr) {
                for (int k = 0; k < 3; ++k) {
                    check(colour[k] >= 0.0f && colour[k] <= 1.0f && !std::signbit(colour[k]));
                }
            }
            sy_polygon_set_id(target, in.ConsumeIntegral<int32_t>());
            sy_polygon_set_color_using_id(target);
            break;
        }
        }
    }
    sy_polygon_delete(a);
    sy_polygon_delete(b);
    return 0;
}
