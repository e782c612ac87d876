/*
 * Gives static access to the frame timing held by the current engine, and splits game time into
 * fixed steps. Readings go through S() and settings through Set(), and both look the engine up
 * again on each call, so no state pointer is kept here. Waits and realtimeNow() go to the engine's
 * clock instead, which can move on while the stored frame times stand still.
 */
#include "platform/core/Time.hpp"

#include "platform/core/Engine.hpp"

#include <algorithm>
#include <thread>

namespace rf {

int FixedStepper::Advance(double gameDelta) {
    // A negative delta counts as zero, so time already accumulated is never taken back.
    accumulated += std::max(0.0, gameDelta);
    // Tolerance so that 0.025 + 0.025 + ... lands on whole steps despite rounding.
    const double tolerance = step * 1e-6;
    // With a step of 0.02, a delta of 0.05 gives 2 steps and carries about 0.01 over.
    int steps = 0;
    while (accumulated + tolerance >= step && steps < maxSteps) {
        accumulated -= step;
        ++steps;
    }
    // At the cap at most one step is kept: a delta of 1.0 with the default 25 steps leaves 0.5,
    // which is cut to 0.02.
    if (steps == maxSteps) accumulated = std::min(accumulated, step);
    // The tolerance can admit a step slightly before it is due, which leaves a tiny negative
    // remainder.
    if (accumulated < 0.0) accumulated = 0.0;
    return steps;
}

void RealClock::Sleep(double seconds) {
    if (seconds > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void RealClock::SpinUntil(double time) {
    while (Now() < time) {}
}

TimeState* Time::State() {
    Engine* engine = Engine::TryGet();
    return engine ? &engine->time() : nullptr;
}

namespace {
// Without an engine the readings are the defaults and settings go nowhere.
const TimeState& S() {
    static const TimeState defaults;
    const TimeState* state = Time::State();
    return state ? *state : defaults;
}
template <class Change>
void Set(Change change) {
    if (TimeState* state = Time::State()) change(*state);
}
} // namespace

float Time::deltaTime() {
    return S().inFixedStep ? S().fixedDeltaTime : float(S().delta);
}
float Time::unscaledDeltaTime() {
    return float(S().unscaledDelta);
}
float Time::time() {
    return float(timeAsDouble());
}
double Time::timeAsDouble() {
    return S().inFixedStep ? S().fixedTime : S().time;
}
float Time::unscaledTime() {
    return float(S().unscaledTime);
}
double Time::realtimeSinceStartup() {
    return S().realtime;
}
double Time::realtimeNow() {
    Engine* engine = Engine::TryGet();
    return engine ? engine->clock().Now() : S().realtime;
}
void Time::Sleep(double seconds) {
    if (Engine* engine = Engine::TryGet()) engine->clock().Sleep(seconds);
}
void Time::SpinUntil(double realtime) {
    if (Engine* engine = Engine::TryGet()) engine->clock().SpinUntil(realtime);
}
float Time::fixedDeltaTime() {
    return S().fixedDeltaTime;
}
float Time::timeScale() {
    return S().timeScale;
}
void Time::SetTimeScale(float scale) {
    Set([&](TimeState& state) { state.timeScale = std::max(0.0f, scale); });
}
uint64_t Time::frameCount() {
    return S().frameCount;
}
int Time::targetFrameRate() {
    return S().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    Set([&](TimeState& state) { state.targetFrameRate = fps; });
}
int Time::vSyncCount() {
    return S().vSyncCount;
}
void Time::SetVSyncCount(int count) {
    Set([&](TimeState& state) { state.vSyncCount = std::clamp(count, 0, 4); });
}
float Time::maximumDeltaTime() {
    return S().maximumDeltaTime;
}

} // namespace rf
