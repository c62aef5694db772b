// Internal: the polygon record, shared by the polygon family's sources.
#pragma once

#include "sy_types.h"

struct sy_polygon {
    int32_t id;
    sy_point *vertices; // owned; count entries, no closing repeat of the first
    int32_t count;      // at least 1
    int16_t speed_dx;
    int16_t speed_dy;
    bool visible;
    float color[3]; // Y, Cb, Cr in [0, 1]
    float noise;
    float edge_smooth;
};
