// Quick taps through the real game scene: a press and its release that reach the game before
// the same frame (a short tap on a phone, or two events in one poll of a slow frame).
#include "ScreensFixture.hpp"
#include "platform/ui/CanvasGroup.hpp"

namespace {

using game::PlayerState;
using screenstest::ScreensFixture;

// Only good parts under the ball, so every landing either bounces or breaks one ring.
void MakeEveryPartGood() {
    std::vector<rf::GameObject*> bad;
    rf::GameObject::FindGameObjectsWithTag(game::kBadPlatformTag, bad);
    for (rf::GameObject* part : bad) part->SetTag(game::kGoodPlatformTag);
}

int WarningsShown(game::GameUI& ui) {
    int count = 0;
    for (const rf::Transform* child : ui.transform().children())
        if (child->gameObject().name() == "Warning(Clone)" && child->gameObject().IsAlive()) ++count;
    return count;
}

struct TapFixture : ScreensFixture {
    static constexpr rf::Vec2 kOverTower{540, 1000};

    void QuickTap(rf::Vec2 down, rf::Vec2 up) {
        harness.engine.input().PushDown(down);
        harness.engine.input().PushUp(up);
        Step();
    }
    void QuickTap(rf::Vec2 point) { QuickTap(point, point); }
    void StartRun() {
        Tap(kOverTower);
        ASSERT_EQ(player().playerState, PlayerState::Play);
    }
};

TEST_F(TapFixture, QuickTapInPlayBreaksOneRingAndLeavesTheBallFree) {
    MakeEveryPartGood();
    StartRun();
    Step(60); // bouncing on the top ring
    game::Player& ball = player();
    QuickTap(kOverTower);
    EXPECT_TRUE(ball.HasPendingTap()) << "the press is a pending tap";
    EXPECT_FALSE(ball.IsClicked()) << "nothing is held any more";

    ASSERT_TRUE(StepUntil([&] { return ball.BrokenPlatforms() > 0; }, 120));
    EXPECT_EQ(ball.BrokenPlatforms(), 1);
    EXPECT_FALSE(ball.HasPendingTap());
    Step(180); // three seconds of bounces on good rings
    EXPECT_EQ(ball.BrokenPlatforms(), 1) << "one tap, one ring";
    EXPECT_FALSE(ball.IsOverPowered());
    EXPECT_EQ(ball.OverpowerCharge(), 0.0f) << "a tap charges nothing";
    EXPECT_GT(ball.GetComponent<rf::Rigidbody>()->velocity().y + 1.0f, 0.0f) << "not driven down";
}

TEST_F(TapFixture, HoldFollowsThePointerWhateverOneFrameBrings) {
    enum Event { Down, Up };
    struct Case {
        const char* name;
        bool heldBefore;
        std::vector<Event> events;
        bool clicked, pendingTap;
    };
    const Case cases[] = {
        {"press and release", false, {Down, Up}, false, true},
        {"press, release, press", false, {Down, Up, Down}, true, true},
        {"release, then a new press", true, {Up, Down}, true, true},
        {"press only", false, {Down}, true, true},
        {"release only", true, {Up}, false, true},
        {"release and press again, let go", true, {Up, Down, Up}, false, true},
    };
    StartRun();
    game::Player& ball = player();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hung in the air: contacts neither clear the pending tap nor end the run.
        ball.GetComponent<rf::Rigidbody>()->SetIsKinematic(true);
        if (c.heldBefore) {
            harness.engine.input().PushDown(kOverTower);
            Step();
        }
        for (Event event : c.events)
            event == Down ? harness.engine.input().PushDown(kOverTower)
                          : harness.engine.input().PushUp(kOverTower);
        Step();
        EXPECT_EQ(ball.IsClicked(), c.clicked);
        EXPECT_EQ(ball.IsClicked(), rf::Input::GetMouseButton(0)) << "held exactly when the pointer is";
        EXPECT_EQ(ball.HasPendingTap(), c.pendingTap);
        if (rf::Input::GetMouseButton(0)) harness.engine.input().PushUp(kOverTower);
        Step();
        EXPECT_FALSE(ball.IsClicked());
        ball.StagePointer(ball.IsClicked(), false);
    }
}

TEST_F(TapFixture, QuickStartingTapStartsTheRunWithoutDrivingTheBall) {
    MakeEveryPartGood();
    QuickTap(kOverTower);
    EXPECT_EQ(player().playerState, PlayerState::Play);
    EXPECT_FALSE(ui().desc().firstUI->activeSelf());
    EXPECT_TRUE(ui().desc().inGameUI->activeSelf());
    Step(120);
    EXPECT_FALSE(player().IsClicked());
    EXPECT_LE(player().BrokenPlatforms(), 1) << "at most the starting tap's own ring";
}

TEST_F(TapFixture, StartingTapIsJudgedWherePressed) {
    const rf::Vec2 shop = ScreenPoint(ui().desc().shopBtn->gameObject());
    // Pressed on the shop button, let go over the tower before the frame: a tap on the
    // interface, so no run; and no click either, as the release was elsewhere.
    QuickTap(shop, kOverTower);
    EXPECT_EQ(player().playerState, PlayerState::Prepare);
    EXPECT_FALSE(ui().desc().shopPanel->activeSelf());
    // Pressed over the tower, let go on the shop button: the run starts, the shop stays shut.
    QuickTap(kOverTower, shop);
    EXPECT_EQ(player().playerState, PlayerState::Play);
    EXPECT_FALSE(ui().desc().shopPanel->activeSelf());
}

TEST_F(TapFixture, ReviveButtonsTakeQuickTapsAndClickOnlyOnRelease) {
    StartRun();
    Die();
    game::GameUI& ui = this->ui();
    const rf::Vec2 revive = ScreenPoint(ui.desc().reviveBtn->gameObject());
    QuickTap(revive);
    EXPECT_EQ(WarningsShown(ui), 0) << "the offer not yet seen takes no tap";
    const rf::CanvasGroup& offer = *ui.desc().reviveUI->GetComponent<rf::CanvasGroup>();
    ASSERT_TRUE(StepUntil([&] { return offer.blocksRaycasts; }, 40));
    QuickTap(revive);
    EXPECT_EQ(WarningsShown(ui), 1) << "a quick tap on the revive button asks for an advert";

    // A hold ends and a new press lands on the button in one frame: nothing is clicked
    // until that press is released.
    const rf::Vec2 aside{60, 960};
    std::vector<rf::RaycastResult> hits;
    rf::EventSystem::RaycastAll(aside, hits);
    ASSERT_TRUE(hits.empty() || !hits.front().gameObject->GetComponentInParent<rf::Button>());
    harness.engine.input().PushDown(aside);
    Step();
    harness.engine.input().PushUp(aside);
    harness.engine.input().PushDown(revive);
    Step();
    EXPECT_EQ(WarningsShown(ui), 1) << "no click while still pressed";
    harness.engine.input().PushUp(revive);
    Step();
    EXPECT_EQ(WarningsShown(ui), 2);

    ASSERT_TRUE(StepUntil([&] { return ui.desc().noThanksTxt->gameObject().activeInHierarchy(); }, 120));
    QuickTap(ScreenPoint(ui.desc().noThanksTxt->gameObject()));
    EXPECT_FALSE(ui.desc().reviveUI->activeSelf());
    EXPECT_TRUE(ui.desc().gameOverUI->activeSelf()) << "a quick tap declines";
}

} // namespace
