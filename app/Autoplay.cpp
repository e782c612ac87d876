#include "app/Autoplay.hpp"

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
// A bot that never reloads its scene is stuck (about ten minutes of play).
constexpr long kMaxFramesPerAttempt = 36000;

struct Attempt {
    int level = 0;
    bool finished = false;
    int broken = 0, total = 0;
    int score = 0, best = 0;
    float seconds = 0;
};

// Decides, frame by frame, what the pointer does. It sees the game only as a player would:
// the screens that are up and what lies under the ball.
class Bot {
public:
    Bot(rf::Engine& engine, int attempts) : engine_(engine), attempts_(attempts) {}

    bool done() const { return played_ >= attempts_; }
    bool stuck() const { return framesInAttempt_ > kMaxFramesPerAttempt; }
    long frame() const { return frame_; }

    // Pushes this frame's pointer events; called before every engine frame.
    void Think() {
        ++frame_;
        ++framesInAttempt_;
        game::GameUI* ui = game::GameUI::instance();
        if (ui != ui_.Get()) NewScene(ui);
        if (!ui || !ui->_player) return;
        if (release_) {
            Push(false, releaseAt_);
            release_ = false;
            return;
        }
        ++framesInState_;
        const game::PlayerState state = ui->_player->playerState;
        if (state != lastState_) {
            lastState_ = state;
            framesInState_ = 0;
        }
        switch (state) {
        case game::PlayerState::Prepare:
            Prepare(*ui);
            break;
        case game::PlayerState::Play:
        case game::PlayerState::Revived:
            Steer(*ui->_player);
            break;
        case game::PlayerState::Dead:
            Dead(*ui);
            break;
        case game::PlayerState::Finish:
            Finished(*ui);
            break;
        }
    }

    const Attempt& last() const { return last_; }
    bool TakeReport() {
        const bool ready = reported_;
        reported_ = false;
        return ready;
    }

private:
    void NewScene(game::GameUI* ui) {
        ui_ = ui;
        framesInAttempt_ = 0;
        framesInState_ = 0;
        lastState_ = game::PlayerState::Prepare;
        holding_ = false;
        recorded_ = false;
        offerFrames_ = 0;
        startTime_ = rf::Time::time();
    }

    void Prepare(game::GameUI& ui) {
        // The first attempt of a run looks round the shop before it starts.
        if (!visitedShop_ && ui.shopBtn && ui.closeShopBtn) {
            if (framesInState_ == 30) Tap(ui.shopBtn->gameObject());
            if (framesInState_ == 150) Tap(ui.closeShopBtn->gameObject());
            if (framesInState_ == 200) visitedShop_ = true;
            return;
        }
        // Empty space over the tower: the start screen's tap picture lets the tap through.
        if (framesInState_ >= 40 && framesInState_ % 40 == 0) Tap(CanvasPoint(ui, {0.5f, 0.55f}));
    }

    // Holds while a breakable part lies under the ball, lets go over a deadly one.
    void Steer(game::Player& player) {
        // Decisions come at a player's pace, so some dark parts arrive unseen.
        if (framesInState_ % 3 != 0) return;
        const bool hold = player._isOverPowered || SafeBelow(player);
        if (hold != holding_) {
            holding_ = hold;
            Push(hold, CanvasPoint(*ui_, {0.5f, 0.5f}));
        }
    }

    bool SafeBelow(const game::Player& player) const {
        const rf::Vec3 ball = player.transform().position();
        const float radius = player.transform().lossyScale().y * 0.5f;
        rf::RaycastHit hit;
        if (!rf::Physics::SphereCast(ball - rf::Vec3(0, radius + 0.02f, 0), radius * 0.6f, {0, -1, 0}, hit,
                                     3.0f))
            return false;
        const rf::GameObject* part = hit.gameObject.Get();
        return part && !part->CompareTag(game::kBadPlatformTag);
    }

    // A run that ends under a held pointer lets go before any panel is tapped.
    bool LetGo(const game::GameUI& ui) {
        if (!holding_) return false;
        holding_ = false;
        Push(false, CanvasPoint(ui, {0.5f, 0.5f}));
        return true;
    }

    void Dead(game::GameUI& ui) {
        if (LetGo(ui)) return;
        if (ui.reviveUI && ui.reviveUI->activeSelf()) {
            ++offerFrames_;
            // Every other offer the bot asks for a revive once and lets the ring run out;
            // otherwise it declines as soon as it can.
            const bool decline = deaths_ % 2 == 0;
            if (!decline && offerFrames_ == 30 && ui.reviveBtn) Tap(ui.reviveBtn->gameObject());
            if (decline && ui.noThanksTxt && ui.noThanksTxt->gameObject().activeInHierarchy() &&
                offerFrames_ >= 90)
                Tap(ui.noThanksTxt->gameObject());
            return;
        }
        if (!ui.gameOverUI || !ui.gameOverUI->activeSelf()) return;
        if (!recorded_) {
            ++deaths_;
            Record(ui, false);
            waitFrames_ = 0;
        }
        if (++waitFrames_ == 60 && !done()) Tap(*ui.gameOverUI);
    }

    void Finished(game::GameUI& ui) {
        if (LetGo(ui)) return;
        if (!recorded_) {
            Record(ui, true);
            waitFrames_ = 0;
        }
        if (++waitFrames_ == 60 && !done() && ui.finishUI) Tap(*ui.finishUI);
    }

    void Record(game::GameUI& ui, bool finished) {
        recorded_ = true;
        const game::Player& player = *ui._player;
        last_.level = rf::Prefs::GetInt(game::kLevelPref, 0);
        last_.finished = finished;
        last_.broken = player.currentBrokenPlatforms;
        last_.total = player.totalPlatforms;
        const game::ScoreHandler* score = game::ScoreHandler::instance.Get();
        last_.score = score ? score->score : 0;
        last_.best = rf::Prefs::GetInt(game::kHighscorePref, 0);
        last_.seconds = rf::Time::time() - startTime_;
        ++played_;
        reported_ = true;
    }

    // A point of the canvas given as a fraction of the screen, in screen pixels.
    static rf::Vec2 CanvasPoint(const game::GameUI&, rf::Vec2 fraction) {
        return fraction * rf::Screen::size();
    }

    void Tap(rf::GameObject& element) {
        const rf::RectTransform* rect = element.GetComponent<rf::RectTransform>();
        const rf::Canvas* canvas = element.transform().root().gameObject().GetComponent<rf::Canvas>();
        if (!rect || !canvas) return;
        Tap(rect->canvasRect().center() * canvas->scaleFactor());
    }
    void Tap(rf::Vec2 point) {
        Push(true, point);
        release_ = true;
        releaseAt_ = point;
    }
    void Push(bool down, rf::Vec2 point) {
        if (down)
            engine_.input().PushDown(point);
        else
            engine_.input().PushUp(point);
    }

    rf::Engine& engine_;
    int attempts_;
    int played_ = 0;
    long frame_ = 0;
    long framesInAttempt_ = 0;
    long framesInState_ = 0;
    rf::Ref<game::GameUI> ui_;
    game::PlayerState lastState_ = game::PlayerState::Prepare;
    bool holding_ = false;
    bool release_ = false;
    rf::Vec2 releaseAt_{0, 0};
    bool visitedShop_ = false;
    bool recorded_ = false;
    bool reported_ = false;
    int deaths_ = 0;
    int offerFrames_ = 0;
    int waitFrames_ = 0;
    float startTime_ = 0;
    Attempt last_;
};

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
    // The bot's progress lives in memory: every run with a seed starts from level 1. The store
    // outlives the session, whose engine may still read preferences as it shuts down.
    rf::PrefsStore memoryPrefs;
    Session session(options, ClockKind::Manual);
    rf::Prefs::Use(&memoryPrefs);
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

    Bot bot(engine, *options.autoplay);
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
                  reported, finished, dead, memoryPrefs.GetInt(game::kHighscorePref, 0), double(totalSeconds),
                  bot.frame(), static_cast<unsigned long long>(session.seed()));
    std::cout << summary << "\n";
    if (bot.stuck()) {
        std::cerr << "ringfall: autoplay made no progress for " << kMaxFramesPerAttempt << " frames\n";
        return 1;
    }
    return 0;
}

} // namespace app
