/*
 * Chooses on each call whether the canvas scales by screen width or height.
 */
#include "game/screens/CanvasFit.hpp"

#include "platform/render/Screen.hpp"
#include "platform/ui/Canvas.hpp"

namespace game {

void CanvasFit::Fit() {
    rf::Canvas* canvas = GetComponent<rf::Canvas>();
    if (!canvas) return;
    canvas->matchWidthOrHeight = MatchFor(rf::Screen::size(), canvas->referenceResolution);
}

float CanvasFit::MatchFor(rf::Vec2 screen, rf::Vec2 reference) {
    // Aspect ratios compared by cross-multiplying: 1080 x 2400 against 1080 x 1920 gives 2073600 >
    // 2592000, false, so width.
    return screen.x * reference.y > reference.x * screen.y ? 1.0f : 0.0f;
}

} // namespace game
