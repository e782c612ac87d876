#pragma once
// Short vibrations for game events. Phones in the browser vibrate; the desktop has nothing to
// shake, so it writes a debug line instead. Every impulse is counted, so tests and the
// headless bot can check what fired.
#include <cstdint>

namespace rf {

enum class HapticImpulse { Light, Heavy };

class Haptics {
public:
    static void LightImpulse();
    static void HeavyImpulse();

    // Impulses fired since start-up (or the last ResetCounts), any thread.
    static uint64_t Count(HapticImpulse impulse);
    static uint64_t Count();
    static void ResetCounts();

    // How long each impulse vibrates, in milliseconds, where the device can vibrate.
    static constexpr int kLightMilliseconds = 15;
    static constexpr int kHeavyMilliseconds = 60;

private:
    static void Fire(HapticImpulse impulse);
};

} // namespace rf
