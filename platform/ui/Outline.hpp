#pragma once
// Draws its graphic four more times behind itself, shifted diagonally in effectColor.
#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"

namespace rf {

class Outline : public Behaviour<Outline> {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};  // canvas units
    bool useGraphicAlpha = true; // the copies fade with the graphic
};

} // namespace rf
