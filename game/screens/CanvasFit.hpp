#pragma once
// Keeps the whole 1080 x 1920 layout of its canvas on screen: portrait phones taller than the
// reference match the width, wider windows (desktop, tablets) match the height.
#include "platform/core/Core.hpp"

namespace game {

class CanvasFit : public rf::Behaviour<CanvasFit> {
public:
    void Awake() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    void Fit();
};

} // namespace game
