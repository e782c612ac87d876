#include "game/screens/FPSDisplay.hpp"

#include "platform/render/Screen.hpp"
#include "platform/ui/Gui.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace game {
namespace {

// The current local time in the platform's long time format: strftime's "%X" in the C locale,
// written out by hand because the browser's strftime is a large piece of JavaScript.
std::string LongTimeNow() {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

void FPSDisplay::Update() {
    // Real frame lengths: at the game's time scale of 1.5, or 0 while an advert shows, game
    // time would misstate the rate the screen is drawn at.
    deltaTime += (rf::Time::unscaledDeltaTime() - deltaTime) * 0.1f;
}

void FPSDisplay::OnGUI() {
    const int width = rf::Screen::width(), height = rf::Screen::height();
    const rf::GuiStyle style{.fontSize = FontSize(height),
                             .color = rf::Color{1.0f, 0.0f, 0.0f, 1.0f},
                             .alignment = rf::Alignment::UpperLeft};
    const float rate = 1.0f / deltaTime;
    std::snprintf(text_, sizeof text_, "%.1f ms (%.0f fps)", double(deltaTime * 1000.0f), double(rate));
    rf::Gui::Label(rf::Rect{200.0f, 50.0f, float(width), float(LabelHeight(height))}, text_, style);
    if (rate < kLowRate) {
        char number[32];
        std::snprintf(number, sizeof number, "%.7g", double(rate));
        rf::Log::Error(std::string("low FPS  ") + number + " --  " + LongTimeNow());
    }
}

} // namespace game
