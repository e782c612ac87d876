// The frame pacer at its default 150 fps against a plain sleep-until-deadline loop: how far
// each frame's period lands from the target's (median and 99th percentile), and the share of
// one core the frame thread uses while paced. Each run paces 300 frames on the real clock; a
// frame's own work is simulated by busy time before it. Arguments: the rate, the work in
// microseconds. At 150 fps a frame is shorter than the 10 ms the pacer spins, so it never
// sleeps; at 60 fps it sleeps through about 6 ms of each frame.
#include "game/screens/FrameRateManager.hpp"
#include "platform/core/Core.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 300;

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A frame's own work: busy for that long.
void Work(double seconds) {
    const double end = WallSeconds() + seconds;
    while (WallSeconds() < end) {}
}

struct Pacing {
    std::vector<double> starts; // each frame's start, seconds
    double cpu = 0, wall = 0;
};

void Report(benchmark::State& state, const Pacing& run, double rate) {
    std::vector<double> errors;
    for (size_t i = 1; i < run.starts.size(); ++i)
        errors.push_back(std::fabs(run.starts[i] - run.starts[i - 1] - 1.0 / rate) * 1e6);
    std::sort(errors.begin(), errors.end());
    state.counters["median_error_us"] = errors[errors.size() / 2];
    state.counters["p99_error_us"] = errors[errors.size() * 99 / 100];
    state.counters["core_share"] = run.cpu / run.wall;
}

template <class Frame>
Pacing Measure(Frame frame) {
    Pacing run;
    run.starts.reserve(kFrames);
    const double cpu = ThreadCpuSeconds(), wall = WallSeconds();
    for (int i = 0; i < kFrames; ++i) run.starts.push_back(frame());
    run.cpu = ThreadCpuSeconds() - cpu;
    run.wall = WallSeconds() - wall;
    return run;
}

void BM_FrameRateManager(benchmark::State& state) {
    const double rate = double(state.range(0)), work = double(state.range(1)) * 1e-6;
    Pacing run;
    for (auto _ : state) {
        rf::RealClock clock;
        rf::Engine engine(&clock);
        engine.scenes()
            .ActiveScene()
            .CreateObject("FrameRate")
            .AddComponent<game::FrameRateManager>(game::FrameRateManagerDesc{.targetFrameRate = float(rate)});
        run = Measure([&] {
            Work(work);
            engine.Frame();
            return engine.time().realtime;
        });
    }
    Report(state, run, rate);
}
BENCHMARK(BM_FrameRateManager)
    ->Args({150, 0})
    ->Args({150, 2000})
    ->Args({60, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What the engine's frame cap or a simple game loop does: sleep until the deadline.
void BM_SleepUntilDeadline(benchmark::State& state) {
    const double rate = double(state.range(0)), work = double(state.range(1)) * 1e-6;
    Pacing run;
    for (auto _ : state) {
        auto deadline = std::chrono::steady_clock::now();
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / rate));
        run = Measure([&] {
            const double start = WallSeconds();
            Work(work);
            deadline += period;
            std::this_thread::sleep_until(deadline);
            return start;
        });
    }
    Report(state, run, rate);
}
BENCHMARK(BM_SleepUntilDeadline)
    ->Args({150, 0})
    ->Args({150, 2000})
    ->Args({60, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
