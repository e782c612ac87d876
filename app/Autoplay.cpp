#include "app/Autoplay.hpp"

#include "app/AttemptWatcher.hpp"
#include "app/AutoplayBot.hpp"
#include "app/InputRecorder.hpp"
#include "app/Modules.hpp"
#include "app/ScreenSimulation.hpp"
#include "app/Session.hpp"
#include "content/GameScene.hpp"
#include "content/Scenes.hpp"
#include "game/play/ScoreHandler.hpp"
#include "platform/render/Window.hpp"

#include <cstdlib>
#include <iostream>
#include <memory>

namespace app {
namespace {

constexpr double kFrame = 1.0 / 60.0;

bool HasDisplay() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

int RunAutoplay(const Options& options) {
    // The bot's progress lives in memory: every run with a seed starts from level 1.
    Session session(options, ClockKind::Manual, PrefsKind::Memory);
    rf::Engine& engine = session.engine();

    std::unique_ptr<rf::Window> window;
    if (!options.screenshot.empty() && !options.headless && HasDisplay()) {
        rf::WindowDesc desc = WindowFor(options);
        desc.fullscreen = false;
        window = rf::Window::Open(desc, engine);
    }
    if (!window) SimulateHeadlessScreen(options);
    Modules modules(engine, window ? Presentation::Window : Presentation::Headless, session.Services(false));
    content::RegisterScenes(engine.scenes(), session.sceneOptions());
    engine.LoadStartScene(content::kLoadingSceneIndex);
    std::unique_ptr<InputRecorder> recorder =
        InputRecorder::ForRun(options, session.seed(), modules.phoneServices(), ClockKind::Manual);

    AttemptWatcher watcher;
    AutoplayBot bot(engine, *options.autoplay, watcher, modules.phoneServices());
    bool shot = false;
    while (!bot.done() && !bot.stuck() && !engine.quitRequested()) {
        if (window) window->PollEvents();
        const bool ended = watcher.Watch(engine.input());
        bot.Think();
        session.manualClock()->Advance(kFrame);
        engine.Frame();
        if (recorder) recorder->Capture(engine);
        if (ended) std::cout << AttemptLine(watcher.attempts(), watcher.last()) << "\n";
        if (!options.screenshot.empty() && !shot && bot.frame() == options.screenshotAfterFrames) {
            shot = modules.render().SaveScreenshot(options.screenshot.string());
            std::cout << (shot ? "Ringfall: saved " : "Ringfall: could not save ")
                      << options.screenshot.string() << " at frame " << bot.frame() << "\n";
            break; // the picture was what this run was for
        }
        if (window) window->SwapBuffers();
    }
    engine.DeliverQuit();
    const bool recorded = !recorder || recorder->Finish(engine.frameCount());

    std::cout << SummaryLine("autoplay", watcher, session.prefs().GetInt(game::kHighscorePref, 0),
                             bot.frame(), session.seed())
              << "\n";
    if (bot.stuck()) {
        std::cerr << "ringfall: autoplay made no progress for " << AutoplayBot::kMaxFramesPerAttempt
                  << " frames\n";
        return 1;
    }
    return recorded ? 0 : 1;
}

} // namespace app
