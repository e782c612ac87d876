#pragma once
// The autoplay bot: drives the primary pointer through the real screens as a player would.
#include "app/AttemptWatcher.hpp"
#include "app/CommandLine.hpp"
#include "app/TowerView.hpp"
#include "game/play/Platforms.hpp"
#include "game/play/Player.hpp"
#include "game/screens/GameUI.hpp"
#include "game/screens/SettingsMenu.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "game/tower/NewPlatformController.hpp"
#include "platform/core/Core.hpp"
#include "platform/physics/Physics.hpp"
#include "platform/render/Screen.hpp"
#include "platform/services/PhoneServices.hpp"
#include "platform/ui/Canvas.hpp"

#include <array>
#include <cstdint>
#include <optional>

namespace app {

// How the bot plays: the defaults are the quick, reviving bot of the tests and recordings.
struct BotStyle {
    BotPlay play = BotPlay::Glance;
    int reactionMs = 0; // decisions on what was under the ball this long ago, give or take a fifth
    bool revive = true; // asks for the revive advert once per scene
    uint64_t seed = 0;  // the bot's own stream for its jitter, apart from the game's draws

    // watched: the run plays at real speed in a window, where the careful player is the better show.
    static BotStyle Of(const Options& options, uint64_t seed, bool watched = false) {
        return {options.botPlay.value_or(watched ? BotPlay::Careful : BotPlay::Glance), options.reactionMs,
                options.revive, seed};
    }
};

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
                const rf::PhoneServices* services = nullptr, const BotStyle& style = {})
        : engine_(engine), watcher_(watcher), services_(services), attempts_(attempts), style_(style),
          jitter_(style.seed ^ kJitterStream) {}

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
            ForgetPlans(); // what was seen before a death says nothing about the revived ball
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
        builder_ = rf::FindObjectOfType<game::LevelSpawner>();
        ForgetPlans();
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

    // What the bot does with the pointer: lets go (or stays off), taps once, or holds.
    enum class Move : unsigned char { Wait, Tap, Hold };

    // Holds while the way down looks safe, lets go before a deadly part. With a reaction time
    // each move is decided on what the bot sees now and carried out that long afterwards.
    void Steer(game::Player& player) {
        if (style_.play == BotPlay::Hold) {
            if (!holding_) Hold(true);
            return;
        }
        const bool slow = style_.reactionMs > 0;
        if (slow) CarryOut(player);
        // Decisions come at a player's pace, so some dark parts arrive unseen.
        if (framesInState_ % 3 != 0) return;
        const Move move = Look(player);
        if (slow)
            Plan(move);
        else
            Make(move, player);
    }

    void Make(Move move, const game::Player& player) {
        if (move == Move::Tap && holding_) {
            Hold(false); // let go and press again: a tap that breaks the next ring only
            Tap(CanvasPoint(*ui_, {0.5f, 0.5f}));
        } else if ((move == Move::Hold) != holding_) {
            Hold(!holding_);
        } else if (move == Move::Tap && !player.HasPendingTap()) {
            Tap(CanvasPoint(*ui_, {0.5f, 0.5f}));
        }
    }

    // The move for what the bot sees now. The careful bot aims it at where the ball and the
    // tower will be when it lands, a reaction time later, with the moves it has already set
    // going landing in between (as a player who knows the game's rhythm and their own
    // reactions would).
    Move Look(const game::Player& player) const {
        if (style_.play != BotPlay::Careful)
            return player.IsOverPowered() || SafeBelow(player) ? Move::Hold : Move::Wait;
        const double reaction = style_.reactionMs / 1000.0; // real seconds
        if (player.IsOverPowered() &&
            player.OverpowerCharge() - game::Player::kOverpoweredDrain * float(reaction) >= kOverpowerLeft)
            return Move::Hold;
        const game::Platforms* tower = game::Platforms::instance.Get();
        TowerView view;
        const float scale = rf::Time::timeScale();
        // The tower turns on while the press is early or late by up to a fifth of the reaction.
        const float margin = tower ? tower->TurnSpeed() * scale * float(reaction) * kTimingError : 0.0f;
        if (!tower || !builder_ || !view.Read(player, *builder_, *tower, holding_, margin)) return Move::Wait;
        const double now = rf::Time::realtimeSinceStartup();
        double at = now;
        for (size_t i = 0; i < planCount_; ++i) {
            const Planned& planned = plan_[(planHead_ + i) % plan_.size()];
            const double lands = std::max(planned.decided + reaction, at);
            view.Forecast(float(lands - at) * scale);
            at = lands;
            if (planned.move == Move::Tap)
                view.Tap();
            else
                view.Hold(planned.move == Move::Hold);
        }
        view.Forecast(float(std::max(now + reaction - at, 0.0)) * scale);
        if (view.ClearHeld(kLookAheadRings) >= kLookAheadRings) return Move::Hold;
        return view.ClearTapped() ? Move::Tap : Move::Wait;
    }

    void Hold(bool hold) {
        holding_ = hold;
        Push(hold, CanvasPoint(*ui_, {0.5f, 0.5f}));
    }

    // Queues a move (a change of hold, or a tap) to be carried out a reaction time from now,
    // give or take a fifth: a player's timing is never exact.
    void Plan(Move move) {
        const Move last = planCount_ ? plan_[(planHead_ + planCount_ - 1) % plan_.size()].move : planned_;
        if ((move == last && move != Move::Tap) || planCount_ == plan_.size()) return;
        const double now = rf::Time::realtimeSinceStartup();
        double due = now + style_.reactionMs / 1000.0 *
                               double(jitter_.Range(1.0f - kTimingError, 1.0f + kTimingError));
        if (planCount_) due = std::max(due, plan_[(planHead_ + planCount_ - 1) % plan_.size()].due);
        plan_[(planHead_ + planCount_) % plan_.size()] = {now, due, move};
        ++planCount_;
        planned_ = move;
    }

    // Carries out the moves that are due.
    void CarryOut(const game::Player& player) {
        const double now = rf::Time::realtimeSinceStartup();
        while (planCount_ && plan_[planHead_].due <= now && !release_) {
            const Move move = plan_[planHead_].move;
            planHead_ = (planHead_ + 1) % plan_.size();
            --planCount_;
            Make(move, player);
        }
    }

    void ForgetPlans() {
        planCount_ = 0;
        planned_ = Move::Wait;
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
            // The bot asks for the revive advert once per scene (unless told to decline); when
            // none can be shown it declines as soon as it can.
            if (style_.revive && !askedRevive_ && offerFrames_ == 30 && screens.reviveBtn) {
                askedRevive_ = true;
                Tap(screens.reviveBtn->gameObject());
                return;
            }
            if ((askedRevive_ || !style_.revive) && offerFrames_ >= 90 && offerFrames_ % 30 == 0 &&
                screens.noThanksTxt && screens.noThanksTxt->gameObject().activeInHierarchy())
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

    struct Planned {
        double decided = 0, due = 0; // real time
        Move move = Move::Wait;
    };
    // Moves decided and not yet carried out: a decision every three frames, for a second at most.
    static constexpr size_t kPlanned = 64;
    static constexpr uint64_t kJitterStream = 0x626f742d6a697474ull;
    // The careful player looks this many rings down, and trusts the overpowered ball while a
    // fifth of its charge is left (about two thirds of a second).
    static constexpr int kLookAheadRings = 6;
    // A player's timing is off by up to this share of their reaction time, either way.
    static constexpr float kTimingError = 0.2f;
    static constexpr float kOverpowerLeft = 0.2f;

    rf::Engine& engine_;
    const AttemptWatcher& watcher_;
    const rf::PhoneServices* services_;
    int attempts_;
    BotStyle style_;
    rf::RandomSource jitter_;
    std::array<Planned, kPlanned> plan_{};
    size_t planHead_ = 0, planCount_ = 0;
    Move planned_ = Move::Wait; // the last move queued
    long frame_ = 0;
    long framesInAttempt_ = 0;
    long framesInState_ = 0;
    rf::Ref<game::GameUI> ui_;
    rf::Ref<game::LevelSpawner> builder_; // the scene's tower, whose rings the careful bot reads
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
