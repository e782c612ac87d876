#pragma once
// The real game scene with the interface and tweens running, and taps on its elements.
#include "PlayFixture.hpp"
#include "game/screens/GameUI.hpp"
#include "platform/render/Screen.hpp"
#include "platform/tween/Tween.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/UiModule.hpp"

namespace screenstest {

struct ScreensWorld : playtest::PlayWorld {
    rf::UiModule uiModule;
    rf::TweenModule tweens;

    // loadNow false: the caller installs more modules first, then loads the scene.
    explicit ScreensWorld(bool loadNow = true) {
        rf::Screen::ResetToDefaults();
        harness.engine.AddModule(&uiModule);
        harness.engine.AddModule(&tweens);
        if (loadNow) LoadGameScene();
    }
    ~ScreensWorld() {
        harness.engine.Shutdown();
        harness.engine.RemoveModule(&tweens);
        harness.engine.RemoveModule(&uiModule);
    }

    game::GameUI& ui() { return *game::GameUI::instance(); }
    game::Player& player() { return *ui().desc()._player; }

    static rf::Vec2 ScreenPoint(rf::GameObject& element) {
        const rf::Canvas* canvas = element.transform().root().gameObject().GetComponent<rf::Canvas>();
        return element.GetComponent<rf::RectTransform>()->canvasRect().center() * canvas->scaleFactor();
    }
    // A press and a release, one frame each.
    void Tap(rf::Vec2 point) {
        harness.engine.input().PushDown(point);
        Step();
        harness.engine.input().PushUp(point);
        Step();
    }
    void Tap(rf::GameObject& element) { Tap(ScreenPoint(element)); }

    // Steps until a panel that fades in when shown lets taps reach it (at most two seconds).
    bool UntilItTakesTaps(rf::GameObject& panel) {
        const auto* group = panel.GetComponent<rf::CanvasGroup>();
        for (int i = 0; i < 120 && group && !group->blocksRaycasts; ++i) Step();
        return !group || group->blocksRaycasts;
    }

    // What the ball does on a fatal contact.
    void Die() {
        ui().WantToRevive();
        player().playerState = game::PlayerState::Dead;
    }
};

struct ScreensFixture : ::testing::Test, ScreensWorld {};

} // namespace screenstest
