#pragma once
// Screen metrics in pixels, kept per engine and fed by its window (or left at the headless
// defaults, a 1080 x 1920 portrait phone). The safe area is the part of the screen not covered
// by notches or bars.
#include "platform/core/Math.hpp"

namespace rf {

class Engine;

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0; // origin bottom-left
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

struct ScreenMetrics {
    int width = 1080;
    int height = 1920;
    float dpi = 96.0f;
    ScreenRect safeArea{0, 0, 1080, 1920};
    // Desktop and web follow the shape of the window.
    ScreenOrientation orientation = ScreenOrientation::Portrait;
};

// The current engine's screen (Engine::TryGet); without one, the defaults, and changes go
// nowhere.
class Screen {
public:
    static ScreenMetrics& Of(Engine& engine);

    static int width();
    static int height();
    static Vec2 size() { return {float(width()), float(height())}; }
    static float dpi();
    static ScreenRect safeArea();
    static ScreenOrientation orientation();

    static const ScreenMetrics& metrics();
    static void SetMetrics(const ScreenMetrics& metrics);
    // New size with a full-screen safe area and the orientation that fits the shape.
    static void SetSize(int width, int height);
    static void ResetToDefaults() { SetMetrics(ScreenMetrics{}); }
};

} // namespace rf
