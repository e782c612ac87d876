// The game scene: loading whole towers, frame cost while the bot plays level 100, and heap
// allocations per frame in steady play (bounces and smashes included), and the effects at their
// busiest.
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
#include <filesystem>
#include <memory>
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
    for (auto _ : state) {
        const rf::Scene* before = game.engine.scenes().FindActiveScene();
        const long long allocationsBefore = benchsupport::Allocations();
        const auto start = std::chrono::steady_clock::now();
        frame();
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
