#pragma once
// The frame-time overlay: the smoothed frame time and frame rate in red at the top left of the
// screen, and an error line on every draw while the smoothed rate is below 10 frames per
// second. Scenes carry it disabled unless the overlay was asked for.
#include "platform/core/Core.hpp"

namespace game {

class FPSDisplay : public rf::Behaviour<FPSDisplay> {
public:
    static constexpr float kLowRate = 10.0f;

    // The smoothed frame time in seconds: an exponential moving average of the frames' real
    // lengths.
    float deltaTime = 0.0f;

    void Update() override;
    void OnGUI() override;

    // The label's font size and height for a screen this many pixels high.
    static int FontSize(int screenHeight) { return screenHeight * 2 / 60; }
    static int LabelHeight(int screenHeight) { return screenHeight * 2 / 100; }

private:
    char text_[64] = {}; // formatted in place: the overlay allocates nothing per frame
};

} // namespace game
