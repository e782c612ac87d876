// Engine overhead: idle frames, routine resumption, and heap allocations per idle frame.
#include "platform/core/Core.hpp"
#include "support/AllocationCounter.hpp"

#include <benchmark/benchmark.h>

namespace {

// Has no Update, so a frame finds nothing of its own to run here: what it costs is the price of a
// component merely being there.
struct Idle : rf::Behaviour<Idle> {};
// The counterpart of Idle: its Update does next to nothing, so the difference between the two runs
// is the cost of calling it.
struct EmptyTick : rf::Behaviour<EmptyTick> {
    int ticks = 0;
    void Update() override { ++ticks; }
};

// Gives each component an object of its own in the active scene. Call it before the timed loop, so
// that creation stays out of the figures.
template <class T>
void Populate(rf::Engine& engine, int count) {
    rf::Scene& scene = engine.scenes().ActiveScene();
    for (int i = 0; i < count; ++i) scene.CreateObject("idle").AddComponent<T>();
}

template <class T>
void BM_FrameWithIdleComponents(benchmark::State& state) {
    rf::ManualClock clock;
    rf::Engine engine(&clock);
    Populate<T>(engine, int(state.range(0)));
    for (auto _ : state) {
        // The manual clock moves only when told to, so every frame covers the same 1/60 s however
        // fast the loop really runs.
        clock.Advance(1.0 / 60.0);
        engine.Frame();
    }
    state.counters["components"] = double(state.range(0));
}
BENCHMARK(BM_FrameWithIdleComponents<Idle>)->Arg(5000)->Name("FrameOverhead/5000NonTickingComponents");
BENCHMARK(BM_FrameWithIdleComponents<EmptyTick>)->Arg(5000)->Name("FrameOverhead/5000EmptyUpdates");

// Never finishes, so one start leaves a routine waiting in every later frame.
rf::Routine Forever() {
    for (;;) co_await rf::NextFrame{};
}

void BM_RoutineResume(benchmark::State& state) {
    rf::ManualClock clock;
    rf::Engine engine(&clock);
    Idle& host = engine.scenes().ActiveScene().CreateObject("host").AddComponent<Idle>();
    rf::Routine routine = host.StartCoroutine(Forever());
    for (auto _ : state) {
        clock.Advance(1.0 / 60.0);
        engine.Frame(); // each frame resumes the routine exactly once
    }
    state.SetLabel("one frame with one routine; compare with FrameOverhead for the routine's share");
}
BENCHMARK(BM_RoutineResume);

void BM_RoutineStepOnly(benchmark::State& state) {
    rf::ManualClock clock;
    rf::Engine engine(&clock);
    rf::Routine routine = Forever();
    // No host has started this routine, so it is stepped by hand. This first step comes before
    // timing, so that the loop measures resumptions and not the start.
    rf::Routine::Step(*routine.State(), rf::RoutinePhase::Update);
    for (auto _ : state) {
        clock.Advance(1.0 / 60.0);
        engine.Frame();
        benchmark::DoNotOptimize(rf::Routine::Step(*routine.State(), rf::RoutinePhase::Update));
    }
}
BENCHMARK(BM_RoutineStepOnly);

void BM_HeapAllocationsPerIdleFrame(benchmark::State& state) {
    rf::ManualClock clock;
    rf::Engine engine(&clock);
    Populate<Idle>(engine, 2500);
    Populate<EmptyTick>(engine, 2500);
    Idle& host = engine.scenes().ActiveScene().CreateObject("host").AddComponent<Idle>();
    host.StartCoroutine(Forever());
    for (int i = 0; i < 10; ++i) { // warm up: buffers reach their steady size
        clock.Advance(1.0 / 60.0);
        engine.Frame();
    }
    long long frames = 0;
    // Read after the warm-up, so building 5001 objects and growing the buffers does not count.
    const long long before = benchsupport::Allocations();
    for (auto _ : state) {
        clock.Advance(1.0 / 60.0);
        engine.Frame();
        ++frames;
    }
    // Taken before the counters are filled in, since adding those may itself allocate.
    const long long allocations = benchsupport::Allocations() - before;
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    // Tests the total, not the average: one allocation in a million frames still fails the run.
    if (allocations != 0) state.SkipWithError("an idle frame allocated on the heap");
}
BENCHMARK(BM_HeapAllocationsPerIdleFrame);

rf::Routine ParkAfter(float seconds) {
    co_await rf::WaitForSeconds{seconds};
}

// A breaking ring or a returning splash starts a routine: after warm-up that is heap-free.
void BM_HeapAllocationsStartingARoutineEachFrame(benchmark::State& state) {
    rf::ManualClock clock;
    rf::Engine engine(&clock);
    Idle& host = engine.scenes().ActiveScene().CreateObject("host").AddComponent<Idle>();
    auto frame = [&] {
        host.StartCoroutine(ParkAfter(1.0f));
        clock.Advance(1.0 / 60.0);
        engine.Frame();
    };
    // 240 frames are 4 s of game time and each routine waits 1 s, so about 60 are parked at once.
    // Well before timing starts, as many end per frame as begin.
    for (int i = 0; i < 240; ++i) frame();
    long long frames = 0;
    const long long before = benchsupport::Allocations();
    for (auto _ : state) {
        frame();
        ++frames;
    }
    const long long allocations = benchsupport::Allocations() - before;
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    if (allocations != 0) state.SkipWithError("starting a routine allocated on the heap");
}
BENCHMARK(BM_HeapAllocationsStartingARoutineEachFrame);

} // namespace

BENCHMARK_MAIN();
