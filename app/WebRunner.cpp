#include "app/WebRunner.hpp"

#include "app/Modules.hpp"
#include "app/SceneChangeSaver.hpp"
#include "app/Session.hpp"
#include "content/Scenes.hpp"
#include "game/play/Player.hpp"
#include "game/play/ScoreHandler.hpp"
#include "platform/core/BrowserStorage.hpp"
#include "platform/core/Log.hpp"
#include "platform/core/Prefs.hpp"
#include "platform/render/CanvasWindow.hpp"
#include "platform/render/Screen.hpp"
#include "platform/services/Haptics.hpp"

#include <cstdio>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <memory>

// clang-format off
// The page shows the text in place of the game.
EM_JS(void, rf_page_fail, (const char* text), {
    var fail = Module["ringfallFail"];
    if (typeof fail == "function") fail(UTF8ToString(text));
});

// The first frame is drawn: the page takes its loading indicator away.
EM_JS(void, rf_page_ready, (), {
    var ready = Module["ringfallReady"];
    if (typeof ready == "function") ready();
});
// clang-format on

namespace app {
namespace {

// What the page reports through ringfall_page_event.
enum class PageEvent { Shown = 0, Hidden = 1, Unloading = 2 };

// A stored preference file goes back into the page's files before the store reads it.
void RestorePrefsFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = rf::BrowserStorage::Load(file.string());
    if (!text) return;
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::FILE* out = std::fopen(file.string().c_str(), "wb");
    if (!out || std::fwrite(text->data(), 1, text->size(), out) != text->size())
        rf::Log::Warning("web: could not restore " + file.string() + "; starting from defaults");
    if (out) std::fclose(out);
}

class WebRunner {
public:
    // The browser clock: the page's animation frames pace the game, so the frame pacer and
    // the engine's frame cap never block the page's one thread.
    explicit WebRunner(const Options& options) : session_(options, ClockKind::Browser) {
        // The page's files live in memory: a log file there would only grow. The console has
        // every line already.
        rf::Log::CloseFile();
    }

    bool Start() {
        rf::Engine& engine = session_.engine();
        window_ = rf::CanvasWindow::Open(rf::CanvasDesc{}, engine);
        if (!window_) {
            rf_page_fail("This browser cannot show the game: it offers no WebGL 2.");
            return false;
        }
        modules_ = std::make_unique<Modules>(engine, Presentation::Window, session_.Services(true));
        engine.AddModule(&saver_);
        content::RegisterScenes(engine.scenes(), session_.sceneOptions());
        engine.LoadStartScene(content::kLoadingSceneIndex);
        // The browser calls back once per display frame (none while the page is hidden).
        emscripten_request_animation_frame_loop(&WebRunner::Step, this);
        return true;
    }

    void OnPageEvent(PageEvent event) {
        if (stopped_) return;
        if (event == PageEvent::Unloading) {
            // The page is going away for good: quit as the desktop does when its window closes.
            stopped_ = true;
            rf::Engine& engine = session_.engine();
            engine.RequestQuit();
            engine.DeliverQuit();
            return;
        }
        const bool hidden = event == PageEvent::Hidden;
        if (hidden == hidden_) return;
        hidden_ = hidden;
        session_.engine().QueuePause(hidden);
        if (hidden) {
            window_->ReleasePointer();
            // A hidden page gets no animation frames: deliver the pause, and its save, now.
            RunFrame();
        } else {
            window_->UpdateScreen(); // the phone may have turned while the page was away
        }
    }

    // Numbers a browser test reads (window.ringfall.state() on the page); written into one
    // buffer, so a look costs no allocation.
    const char* State() {
        rf::Engine& engine = session_.engine();
        const game::Player* player = engine.FindObjectOfType<game::Player>();
        const game::ScoreHandler* keeper = game::ScoreHandler::instance.Get();
        const rf::ScreenRect safe = rf::Screen::safeArea();
        const rf::Scene* scene = engine.scenes().FindActiveScene();
        const rf::PhoneServices* services = engine.Module<rf::PhoneServices>();
        // The overlays' buttons, as the centre of each in screen pixels (origin bottom-left),
        // or -1 when that button is not on screen: what a test taps to answer them.
        const rf::Vec2 consent = services
                                     ? Centre(services->consentForm().ButtonRect(rf::ConsentChoice::Consent))
                                     : rf::Vec2{-1, -1};
        const bool advertDone = services && services->advert().shown() && services->advert().finished();
        const rf::Vec2 close = advertDone ? Centre(services->advert().CloseButtonRect()) : rf::Vec2{-1, -1};
        std::snprintf(
            state_, sizeof state_,
            "{\"frame\":%llu,\"scene\":%d,\"hidden\":%s,\"stopped\":%s,\"playerState\":%d,\"score\":%d,"
            "\"broken\":%d,\"level\":%d,\"highscore\":%d,\"haptics\":%llu,"
            "\"screen\":[%d,%d],\"safeArea\":[%g,%g,%g,%g],\"modal\":%s,"
            "\"consentButton\":[%g,%g],\"advertClose\":[%g,%g]}",
            (unsigned long long)engine.frameCount(), scene ? scene->buildIndex() : -1,
            hidden_ ? "true" : "false", stopped_ ? "true" : "false", player ? int(player->playerState) : -1,
            keeper ? int(keeper->score) : -1, player ? player->BrokenPlatforms() : -1,
            rf::Prefs::GetInt(game::kLevelPref, 0), rf::Prefs::GetInt(game::kHighscorePref, 0),
            (unsigned long long)rf::Haptics::Count(), rf::Screen::width(), rf::Screen::height(),
            double(safe.x), double(safe.y), double(safe.width), double(safe.height),
            services && services->IsModalShown() ? "true" : "false", double(consent.x), double(consent.y),
            double(close.x), double(close.y));
        return state_;
    }

private:
    static rf::Vec2 Centre(const std::optional<rf::Rect>& rect) {
        return rect ? rf::Vec2{rect->x + rect->width / 2, rect->y + rect->height / 2} : rf::Vec2{-1, -1};
    }

    static EM_BOOL Step(double, void* self) {
        auto* runner = static_cast<WebRunner*>(self);
        runner->OnAnimationFrame();
        return runner->stopped_ ? EM_FALSE : EM_TRUE;
    }

    void OnAnimationFrame() {
        if (hidden_ || stopped_) return;
        if (window_->contextLost()) {
            Stop("The browser reset the game's graphics. Reload the page to go on; your progress is saved.");
            return;
        }
        RunFrame();
        if (stopped_) return;
        if (!readyShown_) {
            readyShown_ = true;
            rf_page_ready();
        }
        if (session_.engine().quitRequested()) {
            session_.engine().DeliverQuit();
            Stop("Ringfall has quit. Reload the page to play again.");
        }
    }

    void RunFrame() {
        try {
            session_.engine().Frame();
        } catch (const std::exception& error) {
            rf::Log::Error(std::string("web: the game stopped: ") + error.what());
            Stop((std::string("Ringfall stopped: ") + error.what()).c_str());
        }
    }

    void Stop(const char* message) {
        stopped_ = true;
        rf::Prefs::Save();
        rf_page_fail(message);
    }

    Session session_;
    std::unique_ptr<rf::CanvasWindow> window_;
    std::unique_ptr<Modules> modules_;
    SceneChangeSaver saver_;
    bool hidden_ = false, stopped_ = false, readyShown_ = false;
    char state_[512] = {};
};

// The page lives as long as the game: the runner is never torn down.
WebRunner* runner = nullptr;

} // namespace

int RunWeb(const Options& options) {
    Options web = options;
    if (web.dataDir.empty()) web.dataDir = kWebDataDir;
    // The consent answer is kept like the preferences, in a store file of its own.
    for (const char* file : {"prefs.json", rf::PhoneServices::kConsentFile})
        RestorePrefsFile(ResolveDataDir(web) / file);
    try {
        runner = new WebRunner(web);
    } catch (const std::exception& error) {
        rf_page_fail((std::string("Ringfall could not start: ") + error.what()).c_str());
        return 1;
    }
    return runner->Start() ? 0 : 1;
}

} // namespace app

// Called by the page: 0 shown, 1 hidden (or frozen, or kept in the back-forward cache),
// 2 unloading.
extern "C" EMSCRIPTEN_KEEPALIVE void ringfall_page_event(int event) {
    if (app::runner && event >= 0 && event <= 2) app::runner->OnPageEvent(app::PageEvent(event));
}

// The browser test's look at the game: a JSON object (see WebRunner::State).
extern "C" EMSCRIPTEN_KEEPALIVE const char* ringfall_state() {
    return app::runner ? app::runner->State() : "{}";
}
