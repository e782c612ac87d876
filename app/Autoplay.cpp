#include "app/Autoplay.hpp"

#include "app/AttemptWatcher.hpp"
#include "app/AutoplayBot.hpp"
#include "app/InputRecorder.hpp"
#include "app/Modules.hpp"
#include "app/ScreenSimulation.hpp"
#include "app/ScreenshotPlan.hpp"
#include "app/Session.hpp"
#include "content/GameScene.hpp"
#include "content/Scenes.hpp"
#include "game/common/PrefKeys.hpp"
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
    // With a display and nothing to photograph, the bot plays at real speed for the player to
    // watch (an attract mode); a run for pictures or a headless run keeps the manual clock, so
    // the same seed gives the same frames.
    const bool watched = !options.headless && HasDisplay();
    const bool realSpeed = watched && options.screenshots.empty();
    // The bot's progress lives in memory: every run with a seed starts from level 1, or the
    // level asked for.
    Session session(options, realSpeed ? ClockKind::Real : ClockKind::Manual, PrefsKind::Memory);
    rf::Engine& engine = session.engine();
    if (options.startLevel) session.prefs().SetInt(game::kLevelPref, *options.startLevel);

    std::unique_ptr<rf::Window> window;
    if (watched) {
        rf::WindowDesc desc = WindowFor(options);
        desc.fullscreen = desc.fullscreen && realSpeed; // a picture has the window's own size
        desc.pointerInput = false;                      // the bot alone steers
        window = rf::Window::Open(desc, engine);
    }
    if (!window) SimulateHeadlessScreen(options);
    Modules modules(engine, window ? Presentation::Window : Presentation::Headless, session.Services(false));
    content::RegisterScenes(engine.scenes(), session.sceneOptions());
    engine.LoadStartScene(content::kLoadingSceneIndex);
    const ClockKind clock = session.manualClock() ? ClockKind::Manual : ClockKind::Real;
    std::unique_ptr<InputRecorder> recorder =
        InputRecorder::ForRun(options, session.seed(), modules.phoneServices(), clock);

    AttemptWatcher watcher;
    AutoplayBot bot(engine, *options.autoplay, watcher, modules.phoneServices(),
                    BotStyle::Of(options, session.seed(), realSpeed));
    ScreenshotPlan shots(options.screenshots);
    while (!bot.done() && !bot.stuck() && !engine.quitRequested() && !(window && window->ShouldClose())) {
        if (window) window->PollEvents();
        const bool ended = watcher.Watch(engine.input());
        bot.Think();
        if (rf::ManualClock* manual = session.manualClock()) manual->Advance(kFrame);
        engine.Frame();
        if (recorder) recorder->Capture(engine);
        if (ended) std::cout << AttemptLine(watcher.attempts(), watcher.last()) << "\n";
        if (shots.AfterFrame(bot.frame(), modules.render(), std::cout)) break; // what the run was for
        if (window) window->SwapBuffers();
    }
    engine.DeliverQuit();
    const bool recorded = !recorder || recorder->Finish(engine.frameCount());
    const bool pictured = shots.Finish(std::cerr);

    std::cout << SummaryLine("autoplay", watcher, session.prefs().GetInt(game::kHighscorePref, 0),
                             bot.frame(), session.seed())
              << "\n";
    if (bot.stuck()) {
        std::cerr << "ringfall: autoplay made no progress for " << AutoplayBot::kMaxFramesPerAttempt
                  << " frames\n";
        return 1;
    }
    return recorded && pictured ? 0 : 1;
}

} // namespace app
