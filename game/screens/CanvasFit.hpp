#pragma once
// Keeps the whole 1080 x 1920 layout of its canvas on screen: portrait phones taller than the
// reference match the width, wider windows (desktop, tablets) match the height.
#include "platform/core/Core.hpp"

namespace game {

class CanvasFit : public rf::Behaviour<CanvasFit> {
public:
    // The canvas's match on this screen: height (1) when wider than the reference, else width (0).
    static float MatchFor(rf::Vec2 screen, rf::Vec2 reference);

    void Awake() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    void Fit();
};

} // namespace game
