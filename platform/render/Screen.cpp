#include "platform/render/Screen.hpp"

namespace rf {

namespace {
ScreenMetrics current;
}

int Screen::width() {
    return current.width;
}
int Screen::height() {
    return current.height;
}
float Screen::dpi() {
    return current.dpi;
}
ScreenRect Screen::safeArea() {
    return current.safeArea;
}
ScreenOrientation Screen::orientation() {
    return current.orientation;
}
const ScreenMetrics& Screen::metrics() {
    return current;
}
void Screen::SetMetrics(const ScreenMetrics& metrics) {
    current = metrics;
}

void Screen::SetSize(int width, int height) {
    current.width = width;
    current.height = height;
    current.safeArea = {0, 0, float(width), float(height)};
    current.orientation = width > height ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

} // namespace rf
