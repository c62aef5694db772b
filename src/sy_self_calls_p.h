// Internal: the library's calls to its own exported functions go straight
// to its own definitions, not through the PLT and the dynamic linker's
// symbol look-up. The names are those of the API functions that one source
// file of the library calls in another (calls within one file are bound by
// -fno-semantic-interposition); add a name here, and its SY_EXPORT_ALIAS to
// the file that defines it, when the library starts calling another one.
//
// How: this header is read first by every library source (a forced include,
// src/CMakeLists.txt). It gives each function a hidden assembler name, so
// that both the definition and every call use that name, which the linker
// binds within the library. The file that defines a function then adds
// SY_EXPORT_ALIAS(name), which exports the API name at the same address:
// exports, addresses and behaviour stay as they are.
#pragma once

#include "sy_color.h"
#include "sy_noise.h"
#include "sy_polygon.h"
#include "sy_saver.h"

#define SY_SELF_CALL(name)                                                                                             \
    extern "C" __typeof__(name) name __asm__("sy_self_" #name);                                                        \
    __asm__(".hidden sy_self_" #name);

// After the definition of name: the exported API name for it.
#define SY_EXPORT_ALIAS(name)                                                                                          \
    extern "C" __typeof__(name) sy_exported_##name __asm__(#name)                                                      \
        __attribute__((alias("sy_self_" #name), visibility("default")))

SY_SELF_CALL(sy_color_field2rgb)
SY_SELF_CALL(sy_color_yc2rgb)
SY_SELF_CALL(sy_color_pixel_field2rgb)
SY_SELF_CALL(sy_color_pixel_rgb2yc)
SY_SELF_CALL(sy_noise_get_rand)
SY_SELF_CALL(sy_polygon_create)
SY_SELF_CALL(sy_polygon_create_as_rect)
SY_SELF_CALL(sy_polygon_delete)
SY_SELF_CALL(sy_polygon_draw_contour)
SY_SELF_CALL(sy_polygon_from_scene_points)
SY_SELF_CALL(sy_polygon_get_box)
SY_SELF_CALL(sy_polygon_get_id)
SY_SELF_CALL(sy_polygon_set_color)
SY_SELF_CALL(sy_polygon_set_color_using_id)
SY_SELF_CALL(sy_polygon_set_id)
SY_SELF_CALL(sy_saver_to_disk)
