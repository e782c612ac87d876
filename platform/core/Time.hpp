#pragma once
// Frame timing: the clock interface, the fixed-step counter and the time values the
// components read (through the static Time facade, which reads the current engine).
#include <chrono>
#include <cstdint>

namespace rf {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0; // seconds, monotonic
};

class RealClock final : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Advanced by hand: tests and headless runs decide how long each frame takes.
class ManualClock final : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }

private:
    double now_ = 0.0;
};

// Turns a frame's game time into a number of fixed steps. Leftover time carries over; a
// frame never runs more than maxSteps, and time beyond that is dropped rather than owed.
struct FixedStepper {
    double step = 0.02;
    int maxSteps = 25;
    double accumulated = 0.0;

    int Advance(double gameDelta);
};

struct TimeState {
    double unscaledDelta = 0.0;
    double delta = 0.0;
    double time = 0.0; // game clock
    double unscaledTime = 0.0;
    double realtime = 0.0; // since start-up
    double fixedTime = 0.0;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float fixedDeltaTime = 0.02f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1; // -1: platform default
    int vSyncCount = 1;
    FixedStepper stepper;
};

class Time {
public:
    // Inside a fixed step these report the fixed step and the fixed clock.
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    static double realtimeSinceStartup();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static uint64_t frameCount();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static int vSyncCount();
    static void SetVSyncCount(int count);
    static float maximumDeltaTime();

    static TimeState* State(); // the current engine's (Engine::TryGet), or null
};

} // namespace rf
