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
    // The frame pacer's two waits: a coarse sleep of the calling thread, then a spin that
    // reads the clock until it reaches a time. A clock decides what waiting means: the real
    // clock blocks, the manual clock lets simulated time pass, the browser's never blocks.
    virtual void Sleep(double seconds) = 0;
    virtual void SpinUntil(double time) = 0;
};

class RealClock : public Clock {
public:
    RealClock() : start_(std::chrono::steady_clock::now()) {}
    double Now() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    void Sleep(double seconds) override;
    void SpinUntil(double time) override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Real time in a browser page: the page's animation frames pace the loop and the page has one
// thread, so blocking it would only freeze the tab. Waits return at once.
class BrowserClock final : public RealClock {
public:
    void Sleep(double) override {}
    void SpinUntil(double) override {}
};

// Advanced by hand: tests and headless runs decide how long each frame takes. Real time
// passes while a thread waits, so Sleep and SpinUntil move it on at once (and are summed up
// for tests). Advance gives a frame's length from the previous Advance: a wait shorter than
// the frame is part of it, a longer one makes the frame that much longer.
class ManualClock final : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) {
        scheduled_ += seconds;
        if (scheduled_ < now_) scheduled_ = now_;
        now_ = scheduled_;
    }
    void Sleep(double seconds) override {
        if (seconds <= 0.0) return;
        now_ += seconds;
        slept_ += seconds;
    }
    void SpinUntil(double time) override {
        if (time <= now_) return;
        spun_ += time - now_;
        now_ = time;
    }

    double sleptSeconds() const { return slept_; }
    double spunSeconds() const { return spun_; }

private:
    double now_ = 0.0;
    double scheduled_ = 0.0; // when the frame given by the last Advance began
    double slept_ = 0.0, spun_ = 0.0;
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
    double realtime = 0.0; // since start-up, as the frame began
    double fixedTime = 0.0;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;
    float fixedDeltaTime = 0.02f;
    uint64_t frameCount = 0;
    bool inFixedStep = false;
    // The engine's frame cap, in frames per second: with vertical sync off the engine waits at
    // the end of a frame until 1/targetFrameRate has passed since it began. -1: no cap (the
    // display's vertical sync, or the browser, paces the frames).
    int targetFrameRate = -1;
    int vSyncCount = 1; // display refreshes per frame; 0: vertical sync off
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
    static double realtimeSinceStartup(); // as the frame began
    // The clock read at this moment, for code that waits on real time within a frame.
    static double realtimeNow();
    // Waits through the current engine's clock (see Clock): nothing happens without an engine.
    static void Sleep(double seconds);
    static void SpinUntil(double realtime);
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
