/*
 * Stores one corner and a size and derives the far corner and centre on each call, so changing x
 * or y moves the whole rectangle.
 */
#pragma once
// An axis-aligned rectangle: x and y are the minimum corner.
#include "platform/core/Math.hpp"

namespace rf {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    // Points on any edge count as inside, so rectangles that touch share their border.
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace rf
