/*
 * Turns the safe-area and orientation options into screen geometry: insets from the edges for a
 * run with a window, a scaled rectangle on the engine's own screen for a headless one.
 */
#include "app/ScreenSimulation.hpp"

#include "platform/render/Screen.hpp"

#include <utility>

namespace app {

rf::WindowDesc WindowFor(const Options& options) {
    rf::WindowDesc desc;
    desc.width = options.windowWidth;
    desc.height = options.windowHeight;
    desc.fullscreen = options.fullscreen;
    if (const auto& area = options.safeArea) {
        desc.insets.left = float(area->x);
        desc.insets.bottom = float(area->y);
        // The area is given by its left and bottom corner, so these two insets are what remains: a
        // 540-wide window with x 10 and width 500 leaves 30 on the right.
        desc.insets.right = float(options.windowWidth - area->x - area->width);
        desc.insets.top = float(options.windowHeight - area->y - area->height);
    }
    return desc;
}

void SimulateHeadlessScreen(const Options& options) {
    if (!options.orientation && !options.safeArea) return;
    rf::ScreenMetrics metrics = rf::Screen::metrics();
    const bool wide =
        options.orientation ? *options.orientation == ScreenShape::Landscape : metrics.width > metrics.height;
    if ((metrics.width > metrics.height) != wide) std::swap(metrics.width, metrics.height);
    metrics.orientation = wide ? rf::ScreenOrientation::LandscapeLeft : rf::ScreenOrientation::Portrait;
    // Taken after the swap, so the scale fits the turned screen: 1920 over a 960-wide window gives
    // 2, and x 50 becomes 100.
    const float sx = float(metrics.width) / float(options.windowWidth);
    const float sy = float(metrics.height) / float(options.windowHeight);
    metrics.safeArea = {0, 0, float(metrics.width), float(metrics.height)};
    if (const auto& area = options.safeArea)
        metrics.safeArea = {float(area->x) * sx, float(area->y) * sy, float(area->width) * sx,
                            float(area->height) * sy};
    rf::Screen::SetMetrics(metrics);
}

} // namespace app
