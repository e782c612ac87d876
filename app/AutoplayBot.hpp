#pragma once
// The autoplay bot: drives the primary pointer through the real screens as a player would.
#include "app/AttemptWatcher.hpp"
#include "game/play/Player.hpp"
#include "game/screens/GameUI.hpp"
#include "game/screens/SettingsMenu.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "platform/core/Core.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Screen.hpp"
#include "platform/services/PhoneServices.hpp"
#include "platform/ui/Canvas.hpp"

#include <optional>

namespace app {

// Decides, frame by frame, what the pointer does. It sees the game only as a player would:
// the screens that are up, what lies under the ball, and the consent form or advert over them,
// which it answers and closes with taps on their buttons. The watcher, which looks before the
// bot thinks, tells it when an attempt is over.
class AutoplayBot {
public:
    // A bot that never reloads its scene is stuck (about ten minutes of play).
    static constexpr long kMaxFramesPerAttempt = 36000;
    // A player reads the consent form, and closes a finished advert, after a moment.
    static constexpr int kConsentFrames = 20;
    static constexpr int kCloseAdvertFrames = 15;
    // The settings menu is opened once the shop has shrunk away, and closed before the run.
    static constexpr long kSettingsOpenFrame = 172;
    static constexpr long kSettingsCloseFrame = 197;

    // services: the run's phone services, whose overlays the bot answers; may be null.
    AutoplayBot(rf::Engine& engine, int attempts, const AttemptWatcher& watcher,
                const rf::PhoneServices* services = nullptr)
        : engine_(engine), watcher_(watcher), services_(services), attempts_(attempts) {}

    bool done() const { return watcher_.attempts() >= attempts_; }
    bool stuck() const { return framesInAttempt_ > kMaxFramesPerAttempt; }
    long frame() const { return frame_; }

    // Pushes this frame's pointer events; called before every engine frame.
    void Think() {
        ++frame_;
        ++framesInAttempt_;
        game::GameUI* ui = game::GameUI::instance();
        if (ui != ui_.Get()) NewScene(ui);
        if (!ui || !ui->desc()._player) return;
        if (release_) {
            Push(false, releaseAt_);
            release_ = false;
            return;
        }
        // A form or an advert over the game takes every tap; the game waits under it.
        if (Overlay()) return;
        ++framesInState_;
        const game::PlayerState state = ui->desc()._player->playerState;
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
            Steer(*ui->desc()._player);
            break;
        case game::PlayerState::Dead:
            Dead(*ui);
            break;
        case game::PlayerState::Finish:
            Finished(*ui);
            break;
        }
    }

private:
    void NewScene(game::GameUI* ui) {
        ui_ = ui;
        framesInAttempt_ = 0;
        framesInState_ = 0;
        lastState_ = game::PlayerState::Prepare;
        holding_ = false;
        counted_ = false;
        offerFrames_ = 0;
        askedRevive_ = false;
    }

    // Answers the consent form, and closes an advert once it has run to its end.
    bool Overlay() {
        if (!services_) return false;
        const bool form = services_->consentForm().shown();
        const bool advert = services_->advert().shown();
        if (!form && !advert) {
            overlayFrames_ = 0;
            return false;
        }
        if (holding_) {
            holding_ = false;
            Push(false, rf::Screen::size() * 0.5f);
            return true;
        }
        ++overlayFrames_;
        if (form && overlayFrames_ % 60 == kConsentFrames)
            TapAt(services_->consentForm().ButtonRect(rf::ConsentChoice::Consent));
        if (advert && !services_->advert().finished()) overlayFrames_ = 0;
        if (advert && overlayFrames_ % 60 == kCloseAdvertFrames) TapAt(services_->advert().CloseButtonRect());
        return true;
    }

    void Prepare(game::GameUI& ui) {
        // The first attempt of a run looks round the shop, then opens and closes the settings
        // menu, before it starts.
        if (!visitedShop_ && ui.desc().shopBtn && ui.desc().closeShopBtn) {
            if (framesInState_ == 30) Tap(ui.desc().shopBtn->gameObject());
            if (framesInState_ == 150) Tap(ui.desc().closeShopBtn->gameObject());
            if (framesInState_ == kSettingsOpenFrame || framesInState_ == kSettingsCloseFrame)
                if (const game::SettingsMenu* menu = rf::FindObjectOfType<game::SettingsMenu>())
                    if (menu->desc().mainButton) QuickTap(menu->desc().mainButton->gameObject());
            if (framesInState_ == 200) visitedShop_ = true;
            return;
        }
        // A close that an advert coming up swallowed: close the shop again.
        if (ui.desc().shopPanel && ui.desc().shopPanel->activeSelf()) {
            if (ui.desc().closeShopBtn && framesInState_ % 40 == 0) Tap(ui.desc().closeShopBtn->gameObject());
            return;
        }
        // Empty space over the tower: the start screen's tap picture lets the tap through.
        if (framesInState_ >= 40 && framesInState_ % 40 == 0) Tap(CanvasPoint(ui, {0.5f, 0.55f}));
    }

    // Holds while a breakable part lies under the ball, lets go over a deadly one.
    void Steer(game::Player& player) {
        // Decisions come at a player's pace, so some dark parts arrive unseen.
        if (framesInState_ % 3 != 0) return;
        const bool hold = player.IsOverPowered() || SafeBelow(player);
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
        const game::GameUIDesc& screens = ui.desc();
        if (screens.reviveUI && screens.reviveUI->activeSelf()) {
            ++offerFrames_;
            // The bot asks for the revive advert once per scene; when none can be shown it
            // declines as soon as it can.
            if (!askedRevive_ && offerFrames_ == 30 && screens.reviveBtn) {
                askedRevive_ = true;
                Tap(screens.reviveBtn->gameObject());
                return;
            }
            if (askedRevive_ && offerFrames_ >= 90 && offerFrames_ % 30 == 0 && screens.noThanksTxt &&
                screens.noThanksTxt->gameObject().activeInHierarchy())
                Tap(screens.noThanksTxt->gameObject());
            return;
        }
        if (!screens.gameOverUI || !screens.gameOverUI->activeSelf() || !watcher_.ended()) return;
        if (!counted_) {
            counted_ = true;
            waitFrames_ = 0;
        }
        if (++waitFrames_ == 60 && !done()) Tap(*screens.gameOverUI);
    }

    void Finished(game::GameUI& ui) {
        if (LetGo(ui) || !watcher_.ended()) return;
        if (!counted_) {
            counted_ = true;
            waitFrames_ = 0;
        }
        if (++waitFrames_ == 60 && !done() && ui.desc().finishUI) Tap(*ui.desc().finishUI);
    }

    // A point of the canvas given as a fraction of the screen, in screen pixels.
    static rf::Vec2 CanvasPoint(const game::GameUI&, rf::Vec2 fraction) {
        return fraction * rf::Screen::size();
    }

    // The middle of an element, in screen pixels.
    static std::optional<rf::Vec2> PointOf(rf::GameObject& element) {
        const rf::RectTransform* rect = element.GetComponent<rf::RectTransform>();
        const rf::Canvas* canvas = element.transform().root().gameObject().GetComponent<rf::Canvas>();
        if (!rect || !canvas) return std::nullopt;
        return rect->canvasRect().center() * canvas->scaleFactor();
    }
    void Tap(rf::GameObject& element) {
        if (const auto point = PointOf(element)) Tap(*point);
    }
    // Pressed and let go within one frame: the visit keeps the pace of the bot's other steps.
    void QuickTap(rf::GameObject& element) {
        if (const auto point = PointOf(element)) {
            Push(true, *point);
            Push(false, *point);
        }
    }
    void TapAt(const std::optional<rf::Rect>& rect) {
        if (rect) Tap(rect->center());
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
    const AttemptWatcher& watcher_;
    const rf::PhoneServices* services_;
    int attempts_;
    long frame_ = 0;
    long framesInAttempt_ = 0;
    long framesInState_ = 0;
    rf::Ref<game::GameUI> ui_;
    game::PlayerState lastState_ = game::PlayerState::Prepare;
    bool holding_ = false;
    bool release_ = false;
    rf::Vec2 releaseAt_{0, 0};
    bool visitedShop_ = false;
    bool counted_ = false; // the bot has seen this scene's attempt end
    int offerFrames_ = 0;
    int waitFrames_ = 0;
    int overlayFrames_ = 0;
    bool askedRevive_ = false; // this scene's revive advert has been asked for
};

} // namespace app
