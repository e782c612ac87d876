// The revive offer of the real game scene: countdown, decline, second death, no advert.
#include "ScreensFixture.hpp"
#include "game/play/ScoreHandler.hpp"
#include "platform/ui/CanvasGroup.hpp"

namespace {

using game::PlayerState;
using screenstest::ScreensFixture;

// At time scale 1.5 one frame of 1/60 s is 0.025 game seconds.
constexpr float kGameFrame = 0.025f;

// Counts the screen controller's direct children only. A popup that is switched off but still
// alive under it counts too, so a result of zero means the popups are gone, not just hidden.
int WarningsShown(game::GameUI& ui) {
    int count = 0;
    for (const rf::Transform* child : ui.transform().children())
        if (child->gameObject().name() == "Warning(Clone)" && child->gameObject().IsAlive()) ++count;
    return count;
}

// The popup on show: the last child of the screen controller, when it is a warning.
rf::GameObject* ShownWarning(game::GameUI& ui) {
    const auto& children = ui.transform().children();
    // back() on an empty list is undefined, so a controller without children answers null first.
    if (children.empty()) return nullptr;
    rf::GameObject& last = children.back()->gameObject();
    return last.name() == "Warning(Clone)" && last.activeInHierarchy() ? &last : nullptr;
}

// Every test here starts in a running game. The fatal assertion in SetUp keeps the test body from
// running when the tap did not start the run.
struct ReviveFixture : ScreensFixture {
    void SetUp() override {
        Tap({540, 1000}); // start the run
        ASSERT_EQ(player().playerState, PlayerState::Play);
    }
};

// Counts frames until the offer closes and turns them into game seconds: five seconds at 0.025 a
// frame are 200 frames, and the tolerance allows about two frames either way. The limit of 400
// frames, ten game seconds, makes a countdown that never ends fail the test instead of hanging it.
TEST_F(ReviveFixture, CountdownDrainsInFiveGameSecondsThenGameOver) {
    game::GameUI& ui = this->ui();
    Die();
    EXPECT_TRUE(ui.desc().reviveUI->activeSelf());
    EXPECT_FALSE(ui.desc().gameOverUI->activeSelf());
    int frames = 1; // the offer drains one frame as it opens
    while (ui.desc().reviveUI->activeSelf() && frames < 400) {
        Step();
        ++frames;
    }
    EXPECT_NEAR(frames * kGameFrame, game::GameUI::reviveTime, 2 * kGameFrame);
    // Compared exactly: the ring has to end at zero, with no sliver left over and nothing below
    // it.
    EXPECT_EQ(ui.desc().reviveCountdown->fillAmount(), 0.0f);
    EXPECT_TRUE(ui.desc().gameOverUI->activeSelf());
    EXPECT_TRUE(ui.desc().blurImg->activeSelf());
    EXPECT_FALSE(ui.desc().inGameUI->activeSelf());
    EXPECT_EQ(ui.desc().gameOverScoreText->text, std::to_string(game::ScoreHandler::instance->score));
    EXPECT_EQ(ui.desc().gameOverBestText->text, std::to_string(rf::Prefs::GetInt(game::kHighscorePref, 0)));
}

// Follows the fades and the countdown separately, since the ring already drains while the offer is
// still invisible.
TEST_F(ReviveFixture, TheOfferFadesInOverTheDeathWhileItsCountdownRunsFromTheStart) {
    game::GameUI& ui = this->ui();
    const rf::CanvasGroup& offer = *ui.desc().reviveUI->GetComponent<rf::CanvasGroup>();
    const rf::CanvasGroup& blur = *ui.desc().blurImg->GetComponent<rf::CanvasGroup>();
    Die();
    Step();
    EXPECT_TRUE(ui.desc().reviveUI->activeSelf());
    EXPECT_EQ(offer.alpha, 0.0f) << "the death is seen first";
    EXPECT_LT(blur.alpha, 0.1f);
    const float drained = 1.0f - ui.desc().reviveCountdown->fillAmount();
    // Two frames have drained by now, one as the offer opened and one from the step above: 2 *
    // 0.025 / 5 = 0.01 of the ring.
    EXPECT_NEAR(drained, 2 * kGameFrame / game::GameUI::reviveTime, 1e-4f) << "the ring drains at once";
    Step(48); // past every fade of the offer
    EXPECT_EQ(offer.alpha, 1.0f);
    EXPECT_EQ(blur.alpha, 1.0f);
    // Called directly, so the test need not wait for the countdown to run out.
    ui.GameOver();
    Step();
    const rf::CanvasGroup& card = *ui.desc().gameOverUI->GetComponent<rf::CanvasGroup>();
    EXPECT_LT(card.alpha, 0.1f) << "shown again, a panel fades in again";
    Step(40);
    EXPECT_EQ(card.alpha, 1.0f);
}

// The delay of 1.5 s is 60 frames. The first check comes after 58 and the second after 61, which
// leaves room for the frame in which the offer opens.
TEST_F(ReviveFixture, DeclineAppearsAfterOneAndAHalfSecondsAndEndsTheRun) {
    game::GameUI& ui = this->ui();
    rf::GameObject& decline = ui.desc().noThanksTxt->gameObject();
    Die();
    Step(int(game::GameUI::kDeclineDelay / kGameFrame) - 2);
    EXPECT_FALSE(decline.activeSelf()) << "not before 1.5 s";
    Step(3);
    EXPECT_TRUE(decline.activeSelf());
    Step(int(0.5f / kGameFrame) + 1);
    EXPECT_FLOAT_EQ(decline.GetComponent<rf::Text>()->color.a, 1.0f) << "faded in over 0.5 s";
    // About 83 frames have drained, some 2.1 of the five seconds, so a little under 0.59 of the
    // ring is left and the run cannot have ended by itself before the tap.
    EXPECT_GT(ui.desc().reviveCountdown->fillAmount(), 0.5f);
    Tap(decline);
    // Read after the tap, so that frames spent on the tap do not count. A countdown still running
    // would lose another 0.05 over the ten frames below.
    const float fill = ui.desc().reviveCountdown->fillAmount();
    EXPECT_FALSE(ui.desc().reviveUI->activeSelf());
    EXPECT_TRUE(ui.desc().gameOverUI->activeSelf());
    Step(10);
    EXPECT_FLOAT_EQ(ui.desc().reviveCountdown->fillAmount(), fill) << "the countdown stops with the offer";
}

TEST_F(ReviveFixture, SecondDeathAfterARevivePassesStraightToGameOver) {
    game::GameUI& ui = this->ui();
    Die();
    ui.RevivePlayer(); // what a watched advert grants
    Step();
    EXPECT_EQ(player().playerState, PlayerState::Revived);
    EXPECT_TRUE(ui.desc().inGameUI->activeSelf());
    EXPECT_FALSE(ui.desc().blurImg->activeSelf());
    EXPECT_FALSE(ui.desc().gameOverUI->activeSelf());

    // Switched off by hand, so that finding it off after the second death proves that this death
    // did not open it.
    ui.desc().reviveUI->SetActive(false);
    Die();
    Step();
    EXPECT_FALSE(ui.desc().reviveUI->activeSelf()) << "no second offer";
    EXPECT_TRUE(ui.desc().gameOverUI->activeSelf());
    EXPECT_EQ(WarningsShown(ui), 0);
}

TEST_F(ReviveFixture, NoAdvertShowsAWarningAndTheOfferStays) {
    game::GameUI& ui = this->ui();
    Die();
    // The offer does not take taps from its first frame, so the press has to wait until it does.
    ASSERT_TRUE(UntilItTakesTaps(*ui.desc().reviveUI));
    // Read after the wait and before the press, so the later comparison covers only the time from
    // the press on.
    const float before = ui.desc().reviveCountdown->fillAmount();
    Tap(ui.desc().reviveBtn->gameObject());
    EXPECT_EQ(WarningsShown(ui), 1);
    EXPECT_TRUE(ui.desc().reviveUI->activeSelf());
    EXPECT_EQ(player().playerState, PlayerState::Dead);
    EXPECT_LT(ui.desc().reviveCountdown->fillAmount(), before) << "the countdown keeps running";
    Tap(ui.desc().reviveBtn->gameObject());
    EXPECT_EQ(WarningsShown(ui), 2) << "each press shows its own popup";
    // A popup lives one game second: fade in, hold, fade out.
    Step(int(1.0f / kGameFrame) + 4);
    // The wait of 44 frames, 1.1 game seconds, began after the second press, so it outlasts both
    // popups.
    EXPECT_EQ(WarningsShown(ui), 0);
    EXPECT_TRUE(ui.desc().reviveUI->activeSelf());
}

TEST_F(ReviveFixture, AWarningShownAgainLooksAndFadesAsTheFirstDid) {
    game::GameUI& ui = this->ui();
    Die();
    ASSERT_TRUE(UntilItTakesTaps(*ui.desc().reviveUI));
    struct Look {
        float alphaAtOnce, alphaFadedIn;
        rf::Vec2 position;
        std::string message;
    };
    // One call steps 11 and then 44 frames, about 1.4 game seconds besides the tap, so two calls
    // fit into one offer of five seconds.
    auto showOnce = [&] {
        Tap(ui.desc().reviveBtn->gameObject());
        rf::GameObject* popup = ShownWarning(ui);
        EXPECT_NE(popup, nullptr);
        // A fatal gtest assertion returns void and cannot be used in a lambda that returns a Look,
        // so the missing popup is handled by hand.
        if (!popup) return Look{};
        Look look{popup->GetComponent<rf::Image>()->color.a, 0,
                  popup->GetComponent<rf::RectTransform>()->anchoredPosition,
                  popup->transform().GetChild(0).gameObject().GetComponent<rf::Text>()->text};
        Step(int(0.25f / kGameFrame) + 1);
        // The popup is still in its one second of life after 11 frames, about 0.28 s. The pointer
        // is not used after the longer wait below.
        look.alphaFadedIn = popup->GetComponent<rf::Image>()->color.a;
        Step(int(1.0f / kGameFrame) + 4); // held, faded out and put away
        EXPECT_EQ(WarningsShown(ui), 0);
        return look;
    };
    const Look first = showOnce();
    const Look again = showOnce();
    EXPECT_LT(first.alphaAtOnce, 1.0f) << "still fading in";
    EXPECT_FLOAT_EQ(first.alphaFadedIn, 1.0f);
    EXPECT_FLOAT_EQ(again.alphaAtOnce, first.alphaAtOnce)
        << "the second popup starts from the template's look";
    EXPECT_FLOAT_EQ(again.alphaFadedIn, first.alphaFadedIn);
    EXPECT_EQ(again.position, first.position);
    EXPECT_EQ(again.message, first.message);
    // Two empty messages would also compare equal, so the text itself is checked as well.
    EXPECT_FALSE(first.message.empty());
}

} // namespace
