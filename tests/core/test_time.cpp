// Frame time, time scale and the fixed-step counter.
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>

using namespace rf;

namespace {

// Makes the engine's fixed steps countable from outside.
struct StepCounter : Behaviour<StepCounter> {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

} // namespace

TEST(Time, FixedStepperTable) {
    struct Case {
        const char* name;
        std::vector<double> frames;
        int expectedSteps;
    };
    // The steady rows imply a fixed step of 0.02 s: one second gives 50. Two seconds would give
    // 100 but stop at 25. Frames of 0.03 s leave 0.01 s over, so they yield 1, 2, 1 and 2 steps, 6
    // in all.
    const Case cases[] = {
        {"steady 60 Hz", std::vector<double>(60, 1.0 / 60.0), 50},
        {"steady 30 Hz", std::vector<double>(30, 1.0 / 30.0), 50},
        {"zero frames", std::vector<double>(10, 0.0), 0},
        {"two-second hitch is capped", {2.0}, 25},
        {"slow frames carry the remainder", {0.03, 0.03, 0.03, 0.03}, 6},
    };
    for (const Case& c : cases) {
        // A new stepper for each row, so no remainder carries over from the row before.
        FixedStepper stepper;
        int total = 0;
        for (double frame : c.frames) total += stepper.Advance(frame);
        EXPECT_EQ(total, c.expectedSteps) << c.name;
    }
}

TEST(Time, TimeScaleOneAndAHalfRunsThatManyMoreFixedSteps) {
    rftest::EngineHarness h;
    StepCounter& counter = h.scene().CreateObject("c").AddComponent<StepCounter>();
    Time::SetTimeScale(1.5f);
    h.Step(60, 1.0 / 60.0);
    // One real second at scale 1.5 is 1.5 s of game time, and 1.5 / 0.02 = 75.
    EXPECT_EQ(counter.steps, 75);
    EXPECT_NEAR(Time::time(), 1.5f, 1e-4f);
    EXPECT_NEAR(Time::unscaledTime(), 1.0f, 1e-4f);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-6);
}

TEST(Time, FrameTimeIsClampedButUnscaledTimeIsNot) {
    rftest::EngineHarness h;
    h.Step(1, 2.0);
    EXPECT_NEAR(Time::deltaTime(), 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 2.0f, 1e-6f);
    Time::SetTimeScale(0.0f);
    h.Step(1, 0.1);
    // Exact comparison: a zero scale must give a delta of exactly zero, not merely a small one.
    EXPECT_EQ(Time::deltaTime(), 0.0f);
}

TEST(Time, WithVerticalSyncOffTheFrameCapMakesAFrameLastAtLeastItsShare) {
    struct Case {
        const char* name;
        int vSyncCount, targetFrameRate;
        double frame; // the second frame's length, when the runner asks for 1 ms frames
    };
    const Case cases[] = {
        {"vertical sync paces the frames, not the cap", 1, 100, 0.001},
        {"no cap", 0, -1, 0.001},
        {"capped at 100 fps", 0, 100, 0.010},
        {"capped at 9999 fps: below a millisecond, never binds", 0, 9999, 0.001},
    };
    for (const Case& c : cases) {
        rftest::EngineHarness h;
        // Both settings are written for each row, so none depends on what the previous row left
        // behind.
        Time::SetVSyncCount(c.vSyncCount);
        Time::SetTargetFrameRate(c.targetFrameRate);
        h.Step(2, 0.001);
        EXPECT_NEAR(Time::unscaledDeltaTime(), c.frame, 1e-6) << c.name;
    }
}

TEST(Time, AManualClockFrameAbsorbsWaitsShorterThanItself) {
    rf::ManualClock clock;
    clock.Advance(0.010);
    clock.SpinUntil(0.015); // a pacer's wait inside a 1/60 s frame
    clock.Advance(1.0 / 60.0);
    // The spin ended at 0.015, before the frame's end at about 0.0267, so it adds nothing to the
    // frame's length.
    EXPECT_DOUBLE_EQ(clock.Now(), 0.010 + 1.0 / 60.0);
    clock.Sleep(0.030); // longer than the next frame: that frame lasts as long as the wait
    clock.Advance(1.0 / 60.0);
    // The sleep reaches past the 1/60 s the frame would have taken, so only the 0.030 counts; the
    // two are not added.
    EXPECT_DOUBLE_EQ(clock.Now(), 0.010 + 1.0 / 60.0 + 0.030);
    EXPECT_DOUBLE_EQ(clock.sleptSeconds(), 0.030);
    // Absorbed waits still count in the totals: the spin from 0.010 to 0.015 is 0.005.
    EXPECT_DOUBLE_EQ(clock.spunSeconds(), 0.005);
}
