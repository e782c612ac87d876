#include "game/screens/FrameRateManager.hpp"

#include <cmath>

namespace game {

void FrameRateManager::Awake() {
    // A rate of zero would put the deadline out of reach: the frame thread would never wake.
    if (!(targetFrameRate > 0.0f)) {
        rf::Log::Warning("FrameRateManager: the target frame rate must be positive; frames are not paced");
        return;
    }
    rf::Time::SetVSyncCount(0);
    rf::Time::SetTargetFrameRate(maxRate);
    currentFrameRate = rf::Time::realtimeNow();
    StartCoroutine(Pace());
}

int FrameRateManager::SleepMilliseconds(double early) {
    const double seconds = early - kSpinSeconds;
    if (seconds <= 0.0) return 0;
    // Truncated; a microsecond of slack keeps 5 ms that arithmetic made 4.9999 ms at 5.
    return int(std::floor(seconds * 1000.0 + 1e-3));
}

rf::Routine FrameRateManager::Pace() {
    co_await rf::EndOfFrame{};
    for (;;) {
        currentFrameRate += 1.0 / double(targetFrameRate);
        const double now = rf::Time::realtimeNow();
        if (const int milliseconds = SleepMilliseconds(currentFrameRate - now); milliseconds > 0)
            rf::Time::Sleep(milliseconds / 1000.0);
        if (now < currentFrameRate) rf::Time::SpinUntil(currentFrameRate);
        co_await rf::EndOfFrame{};
    }
}

} // namespace game
