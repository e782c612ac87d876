// Easing curves and tweens on game time.
#include "platform/tween/Tween.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/RectTransform.hpp"
#include "support/EngineHarness.hpp"

#include <cmath>
#include <gtest/gtest.h>

using namespace rf;

namespace {

// Gives each test an engine that drives the tween module. Seconds turns a duration into whole
// frames, so Seconds(0.25) is 15 steps and Seconds(0.1) is 6.
struct TweenFixture : ::testing::Test {
    TweenModule tweens; // before the engine, which still calls its modules while shutting down
    rftest::EngineHarness h;
    void SetUp() override { h.engine.AddModule(&tweens); }
    // Steps whole frames of 1/60 s real time (game time follows the time scale).
    void Seconds(double seconds) { h.Step(int(std::lround(seconds * 60))); }
};

} // namespace

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    // Goes through the curves by number, so one added to the enum is covered as soon as kEaseCount
    // includes it.
    for (int i = 0; i < kEaseCount; ++i) {
        const Ease ease = Ease(i);
        EXPECT_FLOAT_EQ(Evaluate(ease, 0), 0) << "ease " << i;
        EXPECT_FLOAT_EQ(Evaluate(ease, 1), 1) << "ease " << i;
        // And meets the ends without a jump (circ is steep there, hence the margin).
        EXPECT_NEAR(Evaluate(ease, 1e-4f), 0, 0.02f) << "ease " << i;
        // The margin is just wide enough for circ: at 0.0001 from its steep end it is still sqrt(1
        // - 0.9999²), about 0.014, away.
        EXPECT_NEAR(Evaluate(ease, 1 - 1e-4f), 1, 0.02f) << "ease " << i;
    }
}

TEST(Ease, KnownValuesAlongTheWay) {
    struct Case {
        Ease ease;
        float t, value;
    };
    // The values follow from the usual formulas: out-quart at half time is 1 - 0.5^4 = 0.9375,
    // in-expo is 2^-5 = 0.03125, and in-out cubic at 0.75 is 1 - 4 * 0.25^3 = 0.9375. Out-bounce
    // first touches 1 at t = 1 / 2.75, the end of its first arc.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InSine, 0.5f, 1 - std::sqrt(0.5f)},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::OutBounce, 1 / 2.75f, 1},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Evaluate(c.ease, c.t), c.value, 1e-4f) << int(c.ease);
    // Every in-out curve is half way at half time.
    for (int i = 0; i < kEaseCount; ++i)
        if (i != int(Ease::Linear) && (i - 1) % 3 == 2) {
            // The condition picks indices 3, 6, 9 and so on. This relies on the enum listing each
            // family as in, out, in-out after a single leading entry.
            EXPECT_NEAR(Evaluate(Ease(i), 0.5f), 0.5f, 1e-4f) << i;
        }
}

TEST(Ease, BackOvershootsByTheStandardTenPercent) {
    // The overshoot 1.70158 is the one that peaks 10% past the end.
    float outPeak = 0, inDip = 0, inOutPeak = 0, inOutDip = 0;
    // The extremes lie somewhere inside the curve, so it is sampled in 10,000 steps and the
    // highest and lowest values are kept.
    for (int i = 0; i <= 10000; ++i) {
        const float t = float(i) / 10000;
        outPeak = std::max(outPeak, Evaluate(Ease::OutBack, t));
        inDip = std::min(inDip, Evaluate(Ease::InBack, t));
        inOutPeak = std::max(inOutPeak, Evaluate(Ease::InOutBack, t));
        inOutDip = std::min(inOutDip, Evaluate(Ease::InOutBack, t));
    }
    EXPECT_NEAR(outPeak, 1.1f, 1e-3f);
    EXPECT_NEAR(inDip, -0.1f, 1e-3f);
    // Each half of an in-out curve is drawn at half height, so with the plain overshoot it would
    // pass the end by only 5%. Expecting 10% here requires a larger overshoot for the in-out form.
    EXPECT_NEAR(inOutPeak, 1.1f, 2e-3f);
    EXPECT_NEAR(inOutDip, -0.1f, 2e-3f);
}

TEST_F(TweenFixture, ScaleReachesItsTargetAndCompletesExactlyOnce) {
    GameObject& shop = h.scene().CreateObject("ballView");
    shop.transform().SetLocalScale(Vec3{0});
    int completions = 0;
    Tween tween =
        Tweens::Scale(shop.transform(), 1.0f, 0.5f).SetEase(Ease::OutBack).OnComplete([&] { ++completions; });
    Seconds(0.25);
    const float middle = shop.transform().localScale().x;
    // Out-back runs well ahead of linear: at half time it is already at about 1.09.
    EXPECT_GT(middle, 0.5f);
    EXPECT_TRUE(tween.IsActive());
    float peak = 0;
    // Sixty frames are a full second, longer than the tween has left, so a completion that fired
    // twice would show in the count.
    for (int i = 0; i < 60; ++i) {
        h.Step();
        peak = std::max(peak, shop.transform().localScale().x);
    }
    EXPECT_GT(peak, 1.0f); // out-back passes the target before settling
    // Compared exactly: the last step must land on the target itself and not on a rounded curve
    // value.
    EXPECT_EQ(shop.transform().localScale(), Vec3{1});
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(tween.IsActive());
    tween.Kill(true); // a finished tween's handle does nothing
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenFixture, GroupFadeRunsFromTheGroupsAlphaAtItsStart) {
    GameObject& panel = h.scene().CreateObject("reviveUI");
    CanvasGroup& group = panel.AddComponent<CanvasGroup>();
    group.alpha = 0.2f;
    // No start value is passed, so the fade has to pick up the 0.2 already in the group.
    Tween tween = Tweens::Fade(group, 1.0f, 0.4f);
    Seconds(0.1); // game time runs at the harness's scale; only the ends are checked exactly
    EXPECT_GT(group.alpha, 0.2f);
    EXPECT_LT(group.alpha, 1.0f);
    Seconds(1.0);
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_FALSE(tween.IsActive());
}

TEST_F(TweenFixture, KillCompletesOnlyWhenAsked) {
    GameObject& object = h.scene().CreateObject("item");
    RectTransform& rect = object.AddComponent<RectTransform>();
    int completions = 0;
    Tween quiet = Tweens::AnchorMove(rect, {0, -150}, 1).OnComplete([&] { ++completions; });
    h.Step();
    // Without an argument Kill leaves the rectangle where the last frame put it and does not call
    // the completion.
    quiet.Kill();
    const Vec2 stopped = rect.anchoredPosition;
    Seconds(1.5);
    EXPECT_EQ(rect.anchoredPosition, stopped);
    EXPECT_EQ(completions, 0);

    // Killed before any frame has run: asking for completion must jump to the target and call back
    // at once, inside Kill.
    Tweens::AnchorMove(rect, {0, -300}, 1).OnComplete([&] { ++completions; }).Kill(true);
    EXPECT_EQ(rect.anchoredPosition, (Vec2{0, -300}));
    EXPECT_EQ(completions, 1);
    Seconds(1.5);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, TimeScaleZeroFreezesTweensUnlessUnscaled) {
    GameObject& object = h.scene().CreateObject("popup");
    Image& image = object.AddComponent<Image>();
    image.color.a = 0;
    Image& realtime = h.scene().CreateObject("realtime").AddComponent<Image>();
    realtime.color.a = 0;
    int completions = 0;
    Tweens::Fade(image, 1, 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    // The same fade on real time, as a control that keeps running while the time scale is 0.
    Tweens::Fade(realtime, 1, 0.5f).SetEase(Ease::Linear).SetUnscaled();
    Seconds(0.25);
    const float reached = image.color.a;
    EXPECT_NEAR(reached, 0.5f, 0.05f);
    Time::SetTimeScale(0);
    Seconds(2);
    // Exactly equal, since a frozen tween must not creep even by rounding.
    EXPECT_EQ(image.color.a, reached);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(realtime.color.a, 1);
    // At 1.5 the remaining quarter second of game time passes in a sixth of a second.
    Time::SetTimeScale(1.5f);
    // These are 12 frames. At 1.5 each moves game time by 0.025 s, so the missing 0.25 s takes 10
    // and two are spare.
    Seconds(0.2);
    EXPECT_EQ(image.color.a, 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, DestroyedTargetStopsSilently) {
    GameObject& popup = h.scene().CreateObject("warning");
    Image& image = popup.AddComponent<Image>();
    int completions = 0;
    Tween fade = Tweens::Fade(image, 0, 0.25f).OnComplete([&] { ++completions; });
    // Still within its delay when the object is destroyed after one frame, so the test covers a
    // waiting tween as well as a running one.
    Tween scale = Tweens::Scale(popup.transform(), 2.0f, 0.25f).SetDelay(0.1f);
    h.Step();
    Destroy(popup);
    Seconds(1);
    // A destroyed target ends the tween without its completion, so callbacks do not run for an
    // object that is gone.
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(scale.IsActive());
    // Both tweens must also leave the module, not just stop moving.
    EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenFixture, DelayHoldsTheStartAndTheStartValueIsTakenThen) {
    GameObject& object = h.scene().CreateObject("text");
    Image& image = object.AddComponent<Image>();
    image.color.a = 1;
    Tweens::Fade(image, 0, 0.5f).SetDelay(1).SetEase(Ease::Linear);
    Seconds(0.5);
    image.color.a = 0.8f; // changed during the delay: the fade starts from here
    Seconds(0.5);
    // One second is up, so the fade is only just starting and the alpha is still near the new
    // value.
    EXPECT_NEAR(image.color.a, 0.8f, 0.05f);
    Seconds(0.25);
    // Half of the 0.5 s fade from 0.8 gives 0.4. Had the start been taken when the tween was made,
    // the fade from 1 would be at 0.5, outside the margin.
    EXPECT_NEAR(image.color.a, 0.4f, 0.05f);
    Seconds(0.5);
    EXPECT_EQ(image.color.a, 0);
}

TEST_F(TweenFixture, RotateTakesTheShortWayAndAHalfTurnGoesForward) {
    struct Case {
        Vec3 start, target;
        float middleZ; // half way, linear
    };
    // From 350 to 10 the short way is +20 through 0. From 10 to 330 it is -40, so half way is -10,
    // read as 350. A turn of 180 is equally long both ways and must go up through 90.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 180}, 90},
        {{0, 0, 350}, {0, 0, 10}, 0},
        {{0, 0, 10}, {0, 0, 330}, 350},
    };
    for (const Case& c : cases) {
        GameObject& button = h.scene().CreateObject("main");
        button.transform().SetEulerAngles(c.start);
        Tweens::Rotate(button.transform(), c.target, 1).SetEase(Ease::Linear);
        Seconds(0.5);
        // Shifting by half a degree before wrapping and back after it keeps angles around 0
        // together: 359.9 becomes -0.1 instead of lying 359.9 away from the expected 0.
        EXPECT_NEAR(Wrap360(button.transform().eulerAngles().z + 0.5f) - 0.5f, c.middleZ, 1.0f) << c.target.z;
        Seconds(0.6);
        // The same shift for the difference: an end 0.001 short of the target wraps to 0.499 and
        // not to almost 360.
        EXPECT_NEAR(Wrap360(button.transform().eulerAngles().z - c.target.z + 0.5f), 0.5f, 0.01f)
            << c.target.z;
    }
}

TEST_F(TweenFixture, CompletionMayStartTheNextTweenInTheSameSlot) {
    GameObject& object = h.scene().CreateObject("warning");
    Image& image = object.AddComponent<Image>();
    image.color.a = 0;
    std::vector<std::string> steps;
    // The completion starts a new tween on the same image while the old one is just ending, so the
    // module must cope with additions made from inside its own update.
    Tweens::Fade(image, 1, 0.25f).OnComplete([&] {
        steps.push_back("shown");
        Tweens::Fade(image, 0, 0.25f).SetDelay(0.5f).OnComplete([&] { steps.push_back("hidden"); });
    });
    Seconds(0.3);
    EXPECT_EQ(steps, std::vector<std::string>{"shown"});
    // The second fade waits 0.5 s, so the picture is still fully shown here.
    EXPECT_EQ(image.color.a, 1);
    Seconds(1);
    EXPECT_EQ(steps, (std::vector<std::string>{"shown", "hidden"}));
    EXPECT_EQ(image.color.a, 0);
    EXPECT_EQ(tweens.activeCount(), 0);
}

TEST_F(TweenFixture, KillByTargetStopsOnlyThatTargetsTweens) {
    GameObject& a = h.scene().CreateObject("a");
    GameObject& b = h.scene().CreateObject("b");
    Tweens::Scale(a.transform(), 2.0f, 1);
    Tweens::Rotate(a.transform(), {0, 0, 90}, 1);
    Tween other = Tweens::Scale(b.transform(), 2.0f, 1);
    // Kill returns how many tweens it stopped: the scale and the rotation of a, but not the scale
    // of b.
    EXPECT_EQ(Tweens::Kill(a.transform()), 2);
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(tweens.activeCount(), 1);
}
