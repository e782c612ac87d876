// Animator: boolean parameters switch states; transitions blend the child transforms.
#include "platform/fx/FxModule.hpp"
#include "support/EngineHarness.hpp"

#include <gtest/gtest.h>

namespace {

using rf::Vec3;

// Builds the graph the tests walk: Idle to Down blends over half a second, Down to Idle switches
// without a blend, and Dead can be entered from any state.
std::shared_ptr<rf::AnimatorController> MakeLimbController() {
    auto controller = std::make_shared<rf::AnimatorController>();
    controller->AddBool("Down");
    controller->AddBool("Dead");
    auto rest = std::make_shared<rf::AnimationClip>();
    // A single key is a constant pose, so Idle holds the arm at the origin and gives the blend a
    // known starting point.
    rest->tracks.push_back({"Arm", rf::AnimatedProperty::LocalPosition, {{0, {0, 0, 0}}}});
    auto down = std::make_shared<rf::AnimationClip>();
    down->length = 1.0f;
    down->loop = false;
    // The height is 2 + 2t over the one-second clip. Starting at 2 rather than 0 sets the clip
    // apart from Idle from its first frame.
    down->tracks.push_back({"Arm", rf::AnimatedProperty::LocalPosition, {{0, {0, 2, 0}}, {1, {0, 4, 0}}}});
    down->tracks.push_back({"Arm/Hand", rf::AnimatedProperty::LocalRotation, {{0, {0, 0, 90}}}});
    // Added first, with no start state named here; the tests expect a new animator to begin in it.
    const int idle = controller->AddState("Idle", rest);
    const int pressed = controller->AddState("Down", down);
    // A state without a clip.
    const int dead = controller->AddState("Dead");
    controller->AddTransition({idle, pressed, {{"Down", true}}, 0.5f});
    controller->AddTransition({pressed, idle, {{"Down", false}}, 0.0f});
    controller->AddTransition({rf::AnimatorTransition::kAnyState, dead, {{"Dead", true}}, 0.0f});
    return controller;
}

// The scene owns the objects behind the three raw pointers; the fixture only looks at them.
struct AnimatorFixture : ::testing::Test {
    rftest::EngineHarness harness;
    rf::FxModule fx;
    rf::Animator* animator = nullptr;
    rf::Transform* arm = nullptr;
    rf::Transform* hand = nullptr;

    AnimatorFixture() {
        harness.engine.AddModule(&fx);
        rf::GameObject& ball = harness.scene().CreateObject("Ball");
        // The hierarchy Ball, Arm, Hand has to match the track paths "Arm" and "Arm/Hand", which
        // start below the animator's object.
        arm = &harness.scene().CreateObject("Arm", &ball.transform()).transform();
        hand = &harness.scene().CreateObject("Hand", arm).transform();
        // An offset no clip animates, so a position write to the hand would show up.
        hand->SetLocalPosition({1, 0, 0});
        animator = &ball.AddComponent<rf::Animator>();
        animator->controller = MakeLimbController();
    }
    // The module is declared after the harness and so destroyed before it; it has to leave the
    // engine while both still exist.
    ~AnimatorFixture() override { harness.engine.RemoveModule(&fx); }
};

TEST_F(AnimatorFixture, BoolParameterDrivesTransitionsWithBlend) {
    harness.Step();
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_FALSE(animator->GetBool("Down"));

    animator->SetBool("Down", true);
    EXPECT_TRUE(animator->GetBool("Down"));
    harness.Step(); // the transition starts
    EXPECT_TRUE(animator->IsInTransition());
    harness.Step(15); // a quarter second into a half-second blend of 0 -> ~2.25
    EXPECT_TRUE(animator->IsInTransition());
    // Half the weight on a clip height near 2.5 gives roughly 1.3, clear of both end poses.
    EXPECT_GT(arm->localPosition().y, 0.9f);
    EXPECT_LT(arm->localPosition().y, 1.4f);
    harness.Step(20);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_EQ(animator->currentStateName(), "Down");
    // 1 + 15 + 20 = 36 frames. The clip's time runs from the start of the transition, not from the
    // end of the blend, so the height is 3.2.
    EXPECT_NEAR(arm->localPosition().y, 2.0f + 2.0f * 36.0f / 60.0f, 0.05f);
    // The hand's rotation came from its rest pose and its position was never touched.
    EXPECT_NEAR(hand->localEulerAngles().z, 90.0f, 0.1f);
    EXPECT_EQ(hand->localPosition(), (Vec3{1, 0, 0}));
    harness.Step(60);
    EXPECT_NEAR(arm->localPosition().y, 4.0f, 1e-4f); // a clip that does not loop holds its end

    animator->SetBool("Down", false);
    harness.Step();
    EXPECT_EQ(animator->currentStateName(), "Idle");
    // With a blend time of 0 the new pose applies in full within the one frame.
    EXPECT_NEAR(arm->localPosition().y, 0.0f, 1e-5f);
}

TEST_F(AnimatorFixture, AnyStateTransitionAndUnknownParameters) {
    harness.Step();
    animator->SetBool("Nope", true); // warns, changes nothing
    EXPECT_FALSE(animator->GetBool("Nope"));
    animator->SetBool("Dead", true);
    harness.Step();
    EXPECT_EQ(animator->currentStateName(), "Dead");
    // "Dead" is still true, so the any-state condition keeps matching on these frames.
    harness.Step(5); // no transition from Dead to itself
    EXPECT_EQ(animator->currentStateName(), "Dead");
    EXPECT_FALSE(animator->IsInTransition());
}

TEST_F(AnimatorFixture, CopiesOfATemplateAnimateTheirOwnChildren) {
    rf::GameObject& copy = rf::Instantiate(animator->gameObject());
    auto* copyAnimator = copy.GetComponent<rf::Animator>();
    ASSERT_NE(copyAnimator, nullptr);
    harness.Step();
    copyAnimator->SetBool("Down", true);
    // One second takes the copy past its half-second blend.
    harness.Step(60);
    EXPECT_EQ(copyAnimator->currentStateName(), "Down");
    // The original's parameter and pose must be untouched by what was set on the copy.
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_NEAR(arm->localPosition().y, 0.0f, 1e-5f);
    EXPECT_GT(copy.transform().Find("Arm")->localPosition().y, 2.0f);
}

} // namespace
