// Frames per second of the game in a real window (OpenGL ES 3 through EGL) while the bot plays,
// the frame's drawing and the buffer swap included. Under Xvfb the context is Mesa's software
// renderer (llvmpipe), so the figure is what a machine without a GPU gets. Needs a display:
// run it as `xvfb-run -a bench_window`.
#include "app/AttemptWatcher.hpp"
#include "app/AutoplayBot.hpp"
#include "app/Modules.hpp"
#include "content/Scenes.hpp"
#include "platform/render/Window.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <vector>

namespace {

void BM_WindowAutoplay(benchmark::State& state) {
    rf::PrefsStore prefs;
    rf::ManualClock clock;
    rf::Engine engine{&clock};
    engine.UsePrefs(&prefs);
    prefs.SetInt("Level", int(state.range(0)));
    rf::Random::InitState(11);
    rf::Log::SetConsoleLevel(rf::LogType::Error);
    rf::WindowDesc desc;
    desc.swapInterval = 0; // as fast as it can draw
    std::unique_ptr<rf::Window> window = rf::Window::Open(desc, engine);
    if (!window) {
        state.SkipWithError("no display: run under xvfb-run -a");
        return;
    }
    {
        app::Modules modules(engine, app::Presentation::Window, std::nullopt); // the play alone: no adverts
        content::RegisterScenes(engine.scenes());
        engine.scenes().LoadScene(content::kGameSceneIndex);
        app::AttemptWatcher watcher;
        app::AutoplayBot bot(engine, 1 << 30, watcher);
        auto frame = [&] {
            window->PollEvents();
            watcher.Watch(engine.input());
            bot.Think();
            clock.Advance(1.0 / 60.0);
            engine.Frame();
            window->SwapBuffers();
        };
        for (int i = 0; i < 60; ++i) frame();
        std::vector<double> millis;
        millis.reserve(size_t(state.max_iterations));
        const auto begin = std::chrono::steady_clock::now();
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            frame();
            millis.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::sort(millis.begin(), millis.end());
        auto percentile = [&](double p) {
            return millis.empty() ? 0.0 : millis[size_t(p * double(millis.size() - 1))];
        };
        state.counters["fps"] = seconds > 0 ? double(millis.size()) / seconds : 0;
        state.counters["median_ms"] = percentile(0.5);
        state.counters["p99_ms"] = percentile(0.99);
        state.SetLabel("level " + std::to_string(state.range(0)) + ", " +
                       std::to_string(window->framebufferWidth()) + "x" +
                       std::to_string(window->framebufferHeight()));
    }
    window.reset();
}
BENCHMARK(BM_WindowAutoplay)->Arg(1)->Arg(100)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
