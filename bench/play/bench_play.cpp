// The game scene: the first load of a process, loading whole towers in a fresh engine, reloading
// in the same engine, frame cost while the bot plays level 100, heap allocations per frame in
// steady play (bounces and smashes included), and the effects at their busiest. Peak memory
// (RSS) is reported with each.
#include "app/AttemptWatcher.hpp"
#include "app/AutoplayBot.hpp"
#include "app/InputRecorder.hpp"
#include "app/Modules.hpp"
#include "content/Effects.hpp"
#include "content/Scenes.hpp"
#include "platform/fx/ParticleSystem.hpp"
#include "platform/render/Camera.hpp"
#include "support/AllocationCounter.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The game as the headless runner sets it up, on a scratch preference store at a chosen level.
struct HeadlessGame {
    rf::PrefsStore prefs;
    rf::ManualClock clock;
    rf::Engine engine{&clock};
    app::Modules modules{engine, app::Presentation::Headless, std::nullopt}; // the play alone: no adverts

    explicit HeadlessGame(int level) {
        engine.UsePrefs(&prefs);
        prefs.SetInt("Level", level);
        rf::Random::InitState(11);
        rf::Log::SetConsoleLevel(rf::LogType::Error);
        content::RegisterScenes(engine.scenes());
    }
    void Frame() {
        clock.Advance(kFrame);
        engine.Frame();
    }
};

double PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The highest generation of any object in the engine's live scenes: generations are counted up
// for the whole process, so every object made after this reading has a higher one.
uint32_t NewestGeneration(rf::Engine& engine) {
    uint32_t newest = 0;
    for (rf::Scene* scene : engine.scenes().LiveScenes())
        for (const auto& object : scene->objects()) {
            if (!object) continue;
            newest = std::max(newest, object->Id().generation);
            for (const auto& component : object->components())
                newest = std::max(newest, component->Id().generation);
        }
    return newest;
}

// Objects and components in the live scenes made after the generation given.
long long MadeSince(rf::Engine& engine, uint32_t generation) {
    long long made = 0;
    for (rf::Scene* scene : engine.scenes().LiveScenes())
        for (const auto& object : scene->objects()) {
            if (!object) continue;
            made += object->Id().generation > generation;
            for (const auto& component : object->components())
                made += component->Id().generation > generation;
        }
    return made;
}

// The first load of the process: every picture, sound, font and icon is made here unless it is
// left for later. Registered first, so that it is the first load when the program runs it;
// run it alone, in a fresh process each time (scripts/perf.sh does).
void BM_FirstGameSceneLoad(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<HeadlessGame>(100);
        game->engine.scenes().LoadScene(content::kGameSceneIndex);
        const long long allocationsBefore = benchsupport::Allocations();
        state.ResumeTiming();
        game->Frame(); // the load runs at the end of this frame
        state.PauseTiming();
        state.counters["allocations"] = double(benchsupport::Allocations() - allocationsBefore);
        game->Frame(); // the first frame that draws the game scene
        state.counters["peak_rss_mb"] = PeakRssMegabytes();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstGameSceneLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_GameSceneLoad(benchmark::State& state) {
    const int level = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<HeadlessGame>(level);
        game->engine.scenes().LoadScene(content::kGameSceneIndex);
        state.ResumeTiming();
        game->Frame(); // the load runs at the end of this frame
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.SetLabel("level " + std::to_string(level));
}
BENCHMARK(BM_GameSceneLoad)->Arg(1)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

// Reloads the game scene in the engine that already shows it, as the next-level and retry
// buttons do: the frame that asks for the load is timed, and the objects and heap allocations
// it makes are counted once the engine is warm (after a few reloads). The frame after it, the
// new scene's first, is timed apart (next_frame_us, the median).
void BM_GameSceneReload(benchmark::State& state) {
    HeadlessGame game(int(state.range(0)));
    game.engine.scenes().LoadScene(content::kGameSceneIndex);
    for (int i = 0; i < 5; ++i) {
        for (int frame = 0; frame < 10; ++frame) game.Frame();
        game.engine.scenes().LoadScene(content::kGameSceneIndex);
    }
    game.Frame();
    long long allocations = 0, objects = 0, reloads = 0;
    std::vector<double> nextFrameMicros;
    nextFrameMicros.reserve(1 << 12);
    // Per reload too: the first reloads of a run still make stacks the pool has not met yet,
    // and the median is what a warm reload takes.
    std::vector<double> reloadAllocations, reloadObjects, reloadMicros;
    reloadAllocations.reserve(1 << 12);
    reloadObjects.reserve(1 << 12);
    reloadMicros.reserve(1 << 12);
    for (auto _ : state) {
        state.PauseTiming();
        for (int frame = 0; frame < 3; ++frame) game.Frame();
        const uint32_t newest = NewestGeneration(game.engine);
        game.engine.scenes().LoadScene(content::kGameSceneIndex);
        const long long allocationsBefore = benchsupport::Allocations();
        state.ResumeTiming();
        const auto reloadStart = std::chrono::steady_clock::now();
        game.Frame(); // the reload runs at the end of this frame
        const auto reloadEnd = std::chrono::steady_clock::now();
        state.PauseTiming();
        const long long allocated = benchsupport::Allocations() - allocationsBefore;
        const long long made = MadeSince(game.engine, newest);
        allocations += allocated;
        objects += made;
        ++reloads;
        if (reloadAllocations.size() < reloadAllocations.capacity()) {
            reloadAllocations.push_back(double(allocated));
            reloadObjects.push_back(double(made));
            reloadMicros.push_back(
                std::chrono::duration<double, std::micro>(reloadEnd - reloadStart).count());
        }
        const auto nextStart = std::chrono::steady_clock::now();
        game.Frame();
        nextFrameMicros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - nextStart).count());
        state.ResumeTiming();
    }
    state.counters["allocations_per_reload"] = double(allocations) / double(std::max(reloads, 1LL));
    state.counters["objects_made_per_reload"] = double(objects) / double(std::max(reloads, 1LL));
    auto median = [](std::vector<double>& values) {
        if (values.empty()) return 0.0;
        auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    };
    if (!nextFrameMicros.empty()) state.counters["next_frame_us"] = median(nextFrameMicros);
    state.counters["allocations_warm_reload"] = median(reloadAllocations);
    state.counters["objects_made_warm_reload"] = median(reloadObjects);
    // The time above is the mean over all the reloads, the first of which still make stacks.
    state.counters["warm_reload_us"] = median(reloadMicros);
    state.SetLabel("level " + std::to_string(state.range(0)));
}
// A fixed count, so that the library makes no trial engine first: the measured engine is then
// built from fresh memory, as the game's one engine is, not from the blocks another left.
BENCHMARK(BM_GameSceneReload)->Arg(1)->Arg(100)->Iterations(400)->Unit(benchmark::kMillisecond);

// Plays level 100 with the bot; reports the median and 99th percentile frame and the heap
// allocations of frames in steady play (frames that load a scene are counted apart). With a
// recorder, every frame's input (and its length, as a window run writes it) is recorded too.
void PlayLevel100(benchmark::State& state, app::InputRecorder* recorder) {
    HeadlessGame game(100);
    game.engine.scenes().LoadScene(content::kGameSceneIndex);
    app::AttemptWatcher watcher;
    app::AutoplayBot bot(game.engine, 1 << 30, watcher);
    auto frame = [&] {
        watcher.Watch(game.engine.input());
        bot.Think();
        game.Frame();
        if (recorder) recorder->Capture(game.engine);
    };
    for (int i = 0; i < 120; ++i) frame();
    std::vector<double> micros;
    micros.reserve(1 << 16);
    long long steadyFrames = 0, steadyAllocations = 0, framesThatAllocated = 0, loads = 0;
    // RINGFALL_TRAP_ALLOCATION_AFTER=N stops the program at the first heap allocation of a
    // frame after the Nth measured one: run it under gdb to see what allocates.
    const char* trapSetting = std::getenv("RINGFALL_TRAP_ALLOCATION_AFTER");
    const long trapAfter = trapSetting ? std::strtol(trapSetting, nullptr, 10) : -1;
    for (auto _ : state) {
        const rf::Scene* before = game.engine.scenes().FindActiveScene();
        const long long allocationsBefore = benchsupport::Allocations();
        benchsupport::trap = trapAfter >= 0 && micros.size() > size_t(trapAfter);
        const auto start = std::chrono::steady_clock::now();
        frame();
        benchsupport::trap = false;
        const auto end = std::chrono::steady_clock::now();
        const long long allocations = benchsupport::Allocations() - allocationsBefore;
        if (micros.size() < micros.capacity())
            micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (game.engine.scenes().FindActiveScene() != before) {
            ++loads;
            continue;
        }
        ++steadyFrames;
        steadyAllocations += allocations;
        if (allocations) ++framesThatAllocated;
    }
    std::sort(micros.begin(), micros.end());
    auto percentile = [&](double p) {
        return micros.empty() ? 0.0 : micros[size_t(p * double(micros.size() - 1))];
    };
    state.counters["median_us"] = percentile(0.5);
    state.counters["p99_us"] = percentile(0.99);
    state.counters["scene_loads"] = double(loads);
    state.counters["allocations_per_steady_frame"] =
        steadyFrames ? double(steadyAllocations) / double(steadyFrames) : 0;
    state.counters["steady_frames_that_allocated"] = double(framesThatAllocated);
    state.counters["peak_rss_mb"] = PeakRssMegabytes();
}

void BM_AutoplayLevel100(benchmark::State& state) {
    PlayLevel100(state, nullptr);
}
BENCHMARK(BM_AutoplayLevel100)->Iterations(3000)->Unit(benchmark::kMicrosecond);

void BM_AutoplayLevel100Recorded(benchmark::State& state) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "ringfall-bench.replay";
    {
        app::InputRecorder recorder(file, 11, rf::PrefsStore(), true);
        PlayLevel100(state, &recorder);
        recorder.Finish(0);
    }
    std::filesystem::remove(file);
}
BENCHMARK(BM_AutoplayLevel100Recorded)->Iterations(3000)->Unit(benchmark::kMicrosecond);

// The effects at their busiest: the ball overpowered (its flames on) and bouncing, the finish
// confetti in the air, the clouds drifting. Frame cost, heap allocations per frame and the
// particles alive.
void BM_EffectsAtTheirBusiest(benchmark::State& state) {
    HeadlessGame game(1);
    game.engine.scenes().LoadScene(content::kGameSceneIndex);
    for (int i = 0; i < 3; ++i) game.Frame();
    game::Player& player = *rf::FindObjectOfType<game::Player>();
    player.playerState = game::PlayerState::Play;
    player.StageOverpower(1.0f);
    game.Frame(); // the flames come on
    rf::GameObject& confetti = rf::Instantiate(content::WinEffectTemplate());
    confetti.transform().SetParent(&rf::Camera::main()->transform(), true);
    confetti.transform().SetLocalPosition({0, 1.5f, 0});
    confetti.transform().SetRotation(rf::QuatIdentity());
    game.Frame();
    long long frames = 0, allocations = 0;
    size_t mostParticles = 0;
    for (auto _ : state) {
        player.StageOverpower(1.0f); // keeps the flames on
        const long long before = benchsupport::Allocations();
        game.Frame();
        allocations += benchsupport::Allocations() - before;
        ++frames;
        size_t alive = 0;
        for (const rf::ParticleSystem* system : game.engine.Live<rf::ParticleSystem>().items())
            alive += system->particleCount();
        mostParticles = std::max(mostParticles, alive);
    }
    state.counters["allocations_per_frame"] = frames ? double(allocations) / double(frames) : 0;
    state.counters["most_particles"] = double(mostParticles);
}
// The confetti lasts under four seconds of game time: 120 frames stay within it.
BENCHMARK(BM_EffectsAtTheirBusiest)->Iterations(120)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
