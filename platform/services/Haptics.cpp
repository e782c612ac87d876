/*
 * Counts each impulse, then vibrates in the browser or logs elsewhere. Both public impulses go
 * through Fire, which picks one of two process-wide atomic counters that Count and ResetCounts
 * also use.
 */
#include "platform/services/Haptics.hpp"

#include <atomic>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#else
#include "platform/core/Log.hpp"
#endif

namespace rf {
namespace {

std::atomic<uint64_t> lightCount{0};
std::atomic<uint64_t> heavyCount{0};

} // namespace

void Haptics::LightImpulse() {
    Fire(HapticImpulse::Light);
}
void Haptics::HeavyImpulse() {
    Fire(HapticImpulse::Heavy);
}

void Haptics::Fire(HapticImpulse impulse) {
    // The count goes up before the device is asked, so it tells how many impulses were fired, not
    // how many were felt.
    const bool light = impulse == HapticImpulse::Light;
    (light ? lightCount : heavyCount).fetch_add(1, std::memory_order_relaxed);
#ifdef __EMSCRIPTEN__
    // Browsers without vibration (or that refuse it without a gesture) just return false.
    emscripten_vibrate(light ? kLightMilliseconds : kHeavyMilliseconds);
#else
    Log::Debug(light ? "haptics: light impulse" : "haptics: heavy impulse");
#endif
}

uint64_t Haptics::Count(HapticImpulse impulse) {
    return (impulse == HapticImpulse::Light ? lightCount : heavyCount).load(std::memory_order_relaxed);
}

uint64_t Haptics::Count() {
    // The counters are read one after the other, so the sum is no single snapshot while other
    // threads fire.
    return Count(HapticImpulse::Light) + Count(HapticImpulse::Heavy);
}

void Haptics::ResetCounts() {
    lightCount.store(0, std::memory_order_relaxed);
    heavyCount.store(0, std::memory_order_relaxed);
}

} // namespace rf
