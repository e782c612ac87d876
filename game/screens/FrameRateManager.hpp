#pragma once
// Paces frames to a target rate with a loop of its own instead of the engine's frame cap: the
// cap is set so high that it never binds, vertical sync goes off, and at the end of every frame
// the frame thread sleeps through all but the last 10 ms before the frame's deadline and spins
// the rest. The deadline advances by 1/targetFrameRate per frame and is never re-aligned with
// the clock, so after slow frames the next ones run unpaced until it has caught up.
//
// The waits go through the engine's clock: a manual clock lets simulated time pass (tests read
// what was slept and spun), and in a browser the clock never blocks, since the page's animation
// frames pace the loop there: the pacer keeps its deadline but never waits.
#include "platform/core/Core.hpp"

#include <utility>

namespace game {

struct FrameRateManagerDesc {
    float targetFrameRate = 150.0f; // frames per second the pacing aims at (a scene setting)
};

class FrameRateManager : public rf::Behaviour<FrameRateManager>, private FrameRateManagerDesc {
public:
    // The engine's frame cap while a pacer runs: so high that the engine never limits the rate.
    static constexpr int maxRate = 9999;
    // The part of the wait before a deadline that is spun rather than slept.
    static constexpr double kSpinSeconds = 0.01;

    explicit FrameRateManager(FrameRateManagerDesc desc = {}) : FrameRateManagerDesc(std::move(desc)) {}

    void Awake() override;

    using FrameRateManagerDesc::targetFrameRate;
    // Despite its name, the real time (seconds since start-up) at which the current frame may
    // end at the earliest. Kept in double precision, so the deadline still moves by whole
    // frames after hours of play.
    double currentFrameRate = 0.0;

    // The sleep before a deadline `early` seconds away, in whole milliseconds.
    static int SleepMilliseconds(double early);

private:
    rf::Routine Pace();
};

} // namespace game
