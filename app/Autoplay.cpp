#include "app/Autoplay.hpp"

#include "app/AutoplayBot.hpp"
#include "app/Modules.hpp"
#include "app/Session.hpp"
#include "content/GameScene.hpp"
#include "content/Scenes.hpp"
#include "game/play/Player.hpp"
#include "game/play/ScoreHandler.hpp"
#include "game/screens/GameUI.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Screen.hpp"
#include "platform/render/Window.hpp"
#include "platform/ui/Canvas.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace app {
namespace {

constexpr double kFrame = 1.0 / 60.0;
void PrintAttempt(int number, const Attempt& a) {
    char line[160];
    std::snprintf(line, sizeof line, "attempt %d: level %d %s rings %d/%d score %d best %d time %.2f s",
                  number, a.level, a.finished ? "finish" : "dead", a.broken, a.total, a.score, a.best,
                  double(a.seconds));
    std::cout << line << "\n";
}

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
        rf::WindowDesc desc;
        desc.width = options.windowWidth;
        desc.height = options.windowHeight;
        window = rf::Window::Open(desc, engine);
    }
    Modules modules(engine, window ? Presentation::Window : Presentation::Headless);
    content::RegisterScenes(engine.scenes());
    engine.scenes().LoadScene(content::kGameSceneIndex);

    AutoplayBot bot(engine, *options.autoplay);
    int finished = 0, dead = 0, reported = 0;
    float totalSeconds = 0;
    bool shot = false;
    while (!bot.done() && !bot.stuck() && !engine.quitRequested()) {
        if (window) window->PollEvents();
        bot.Think();
        session.manualClock()->Advance(kFrame);
        engine.Frame();
        if (bot.TakeReport()) {
            const Attempt& a = bot.last();
            PrintAttempt(++reported, a);
            (a.finished ? finished : dead) += 1;
            totalSeconds += a.seconds;
        }
        if (!options.screenshot.empty() && !shot && bot.frame() == options.screenshotAfterFrames) {
            shot = modules.render().SaveScreenshot(options.screenshot.string());
            std::cout << (shot ? "Ringfall: saved " : "Ringfall: could not save ")
                      << options.screenshot.string() << " at frame " << bot.frame() << "\n";
            break; // the picture was what this run was for
        }
        if (window) window->SwapBuffers();
    }
    engine.DeliverQuit();

    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "autoplay: %d attempts, %d finished, %d dead, best score %d, %.2f game seconds, %ld "
                  "frames, seed %llu",
                  reported, finished, dead, session.prefs().GetInt(game::kHighscorePref, 0),
                  double(totalSeconds), bot.frame(), static_cast<unsigned long long>(session.seed()));
    std::cout << summary << "\n";
    if (bot.stuck()) {
        std::cerr << "ringfall: autoplay made no progress for " << AutoplayBot::kMaxFramesPerAttempt
                  << " frames\n";
        return 1;
    }
    return 0;
}

} // namespace app
