/*
 * Stores screen metrics as an extension of each engine and answers the static getters from the
 * current engine, or from constant defaults when there is none. The setters write to the engine's
 * own copy and do nothing without an engine, so the defaults stay unchanged.
 */
#include "platform/render/Screen.hpp"

#include "platform/core/Engine.hpp"

namespace rf {

namespace {
const ScreenMetrics& Current() {
    static const ScreenMetrics defaults;
    Engine* engine = Engine::TryGet();
    return engine ? Screen::Of(*engine) : defaults;
}
} // namespace

ScreenMetrics& Screen::Of(Engine& engine) {
    return engine.Extension<ScreenMetrics>();
}

int Screen::width() {
    return Current().width;
}
int Screen::height() {
    return Current().height;
}
float Screen::dpi() {
    return Current().dpi;
}
ScreenRect Screen::safeArea() {
    return Current().safeArea;
}
ScreenOrientation Screen::orientation() {
    return Current().orientation;
}
const ScreenMetrics& Screen::metrics() {
    return Current();
}
void Screen::SetMetrics(const ScreenMetrics& metrics) {
    if (Engine* engine = Engine::TryGet()) Of(*engine) = metrics;
}

void Screen::SetSize(int width, int height) {
    Engine* engine = Engine::TryGet();
    if (!engine) return;
    ScreenMetrics& current = Of(*engine);
    current.width = width;
    current.height = height;
    current.safeArea = {0, 0, float(width), float(height)};
    // A square window counts as portrait: 800 x 800 is not wider than high. The dpi is left as it
    // was.
    current.orientation = width > height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

} // namespace rf
