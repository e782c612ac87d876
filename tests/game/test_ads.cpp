// The ad manager in the real game scene on the simulated services: what the network is asked
// and when (read from ads.jsonl), the app-open and interstitial pacing, the banner, rewarded
// adverts through the revive offer, game time while an advert shows, and taps on the overlays.
#include "AdsFixture.hpp"
#include "game/play/ScoreHandler.hpp"

#include <functional>

namespace {

using adstest::AdsWorld;
using game::PlayerState;

// Outside the EEA no form has to be answered, so the tests that use this get their adverts without
// a tap on the consent form.
void NotRequired(rf::PhoneServicesDesc& desc) {
    desc.consent.geography = rf::ConsentGeography::NotEEA;
}

// Moves the run's real time (and the service clock) to `seconds` since start-up in one frame.
void AdvanceTo(AdsWorld& world, double seconds) {
    // The whole gap becomes one long frame: at 3 s, a target of 61 steps once by 58 s. A target
    // already passed does nothing, so the clock never runs backwards.
    const double now = rf::Time::realtimeSinceStartup();
    if (seconds > now) world.harness.Step(1, seconds - now);
}

// Counts direct children that were instantiated from the warning template, which the "(Clone)"
// suffix tells. A destroyed warning can still be listed among the children, hence the IsAlive
// test.
int WarningsShown(game::GameUI& ui) {
    int count = 0;
    for (const rf::Transform* child : ui.transform().children())
        if (child->gameObject().name() == "Warning(Clone)" && child->gameObject().IsAlive()) ++count;
    return count;
}

// Each case starts with its own folder, so the advert log and any stored consent answer begin
// empty. The log is then compared with what the consent state permits.
TEST(Ads, NoRequestOfAnyKindBeforeConsentAllowsIt) {
    struct Case {
        const char* name;
        std::function<void(rf::PhoneServicesDesc&)> configure;
        bool answerForm;   // the player answers the form once it shows
        bool adsRequested; // the network hears from the game in this run
    };
    const Case cases[] = {
        {"first start in the EEA, answered", [](rf::PhoneServicesDesc&) {}, true, true},
        {"first start in the EEA, never answered", [](rf::PhoneServicesDesc&) {}, false, false},
        {"consent not required", NotRequired, false, true},
        {"the consent update fails", [](rf::PhoneServicesDesc& d) { d.consent.updateError = true; }, false,
         false},
        {"the consent form fails to load", [](rf::PhoneServicesDesc& d) { d.consent.formError = true; },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rf::test::TempDir dir;
        AdsWorld world(dir.Path(), c.configure);
        // Three seconds leave time for a wrongly early request to show up in the log, which a
        // check on the first frame would miss.
        world.Seconds(3);
        if (c.answerForm) {
            EXPECT_TRUE(world.form().shown());
            EXPECT_TRUE(world.AdLog().empty()) << "the form is up: nothing may be asked of the network";
            world.Answer();
            world.Seconds(1);
        }
        const std::vector<std::string> log = world.AdLog();
        if (!c.adsRequested) {
            // The message is evaluated on failure alone, when the log has at least one line, so
            // front() is never called on an empty log.
            EXPECT_TRUE(log.empty()) << log.front();
            EXPECT_FALSE(world.ads().Initialize());
            continue;
        }
        // Stops the case here if the log is too short, since the next lines index its first two
        // entries.
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log[0], "call initialize");
        EXPECT_EQ(log[1], "event initialized");
        EXPECT_EQ(world.AdLogCount("call initialize"), 1);
        // The banner the first screen asked for is made once the SDK is up.
        EXPECT_EQ(world.AdLogCount("call create banner banner"), 1);
        EXPECT_TRUE(world.ads().Initialize());
    }
}

// Follows one app-open advert from start-up to its close and reload, and tries the other
// full-screen formats while it is up.
TEST(Ads, StartUpLoadsEachFormatOnceAndShowsTheFirstAppOpenAdvertAsSoonAsItLoads) {
    rf::test::TempDir dir;
    AdsWorld world(dir.Path(), NotRequired);
    ASSERT_TRUE(world.StepUntil([&] { return world.advert().shown(); }, 120));
    EXPECT_LT(rf::Time::realtimeSinceStartup(), 1.0) << "at start, whatever the time";
    EXPECT_TRUE(world.ads().IsShowAds());
    // The frame in which the advert came up had already been timed at the old scale, so the stop
    // is read one frame later.
    world.Step();
    EXPECT_EQ(rf::Time::timeScale(), 0.0f) << "game time stands still under the advert";
    const std::vector<std::string> expected{
        "call initialize",    "event initialized",         "call load interstitial", "call load appOpen",
        "call load rewarded", "call create banner banner", "call load banner"};
    const std::vector<std::string> log = world.AdLog();
    // The log may go on past the start-up calls, so just its beginning is compared, and this check
    // keeps the range within the log.
    ASSERT_GE(log.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + long(expected.size())), expected);
    EXPECT_EQ(world.AdLogCount("call load interstitialOpen"), 0)
        << "nothing loads the interstitial-open slot";

    // One full-screen advert at a time: what is asked for meanwhile is refused at once, and the
    // refusal leaves game time stopped under the advert that is up.
    world.Seconds(0.5);
    // Starts as true so that false afterwards proves the callback ran, and ran before ShowRewardAd
    // returned.
    bool rewarded = true;
    world.ads().ShowRewardAd([&](bool earned) { rewarded = earned; });
    EXPECT_FALSE(rewarded);
    // Past 60 s the interstitial interval no longer stands in the way, so the refusal below can
    // come only from the advert already up.
    AdvanceTo(world, 61);
    world.ads().ShowInterstitialAd();
    world.Step(3);
    EXPECT_TRUE(world.ads().IsShowAds());
    EXPECT_EQ(rf::Time::timeScale(), 0.0f);
    EXPECT_EQ(world.AdLogCount("call show appOpen"), 1);
    EXPECT_EQ(world.AdLogCount("call show rewarded"), 0);
    EXPECT_EQ(world.AdLogCount("call show interstitial"), 0);
    // A third way in (after the consent completion and the follow-up) still initialises nothing.
    game::GameAdsProbe::InitAd(world.ads());
    world.WatchAndClose();
    EXPECT_FALSE(world.ads().IsShowAds());
    EXPECT_EQ(rf::Time::timeScale(), game::GameUI::kPlayTimeScale);
    EXPECT_EQ(world.AdLogCount("call initialize"), 1);
    // Closed: the slot reloads, and the new advert waits for a return to the foreground.
    world.Seconds(1);
    // Two loads: the one at start-up and the one that followed the close.
    EXPECT_EQ(world.AdLogCount("call load appOpen"), 2);
    EXPECT_TRUE(world.ads().IsOpenAdAvailable());
    EXPECT_FALSE(world.advert().shown());
}

// Each case closes the start-up advert, moves to its moment, optionally does something first, then
// leaves and returns. A second return follows where the first one is expected to use up a skip.
TEST(Ads, AppOpenAdvertsOnReturnToTheForeground) {
    struct Case {
        const char* name;
        double resumeAt; // real seconds since start-up
        std::function<void(AdsWorld&, std::chrono::system_clock::time_point&)> before;
        bool shown;
        bool nextResumeShows;
    };
    // Makes the step that shows a rewarded or an interstitial advert and sees it closed before the
    // game is paused. The rewarded one is given no callback, as its reward plays no part here.
    auto fullScreen = [](bool rewarded) {
        return [rewarded](AdsWorld& world, std::chrono::system_clock::time_point&) {
            if (rewarded)
                world.ads().ShowRewardAd(nullptr);
            else
                world.ads().ShowInterstitialAd();
            world.WatchAndClose();
        };
    };
    // The interstitial case waits until 65 because the interval counts from the close of the
    // start-up advert, a little after zero, so 61 could be too early.
    const Case cases[] = {
        {"within the first 60 s", 30, nullptr, false, false},
        {"after 60 s", 61, nullptr, true, false},
        {"the first return after an interstitial", 65, fullScreen(false), false, true},
        {"the first return after a rewarded advert", 65, fullScreen(true), false, true},
        {"an advert loaded more than 4 hours ago", 61,
         [](AdsWorld&, std::chrono::system_clock::time_point& now) { now += std::chrono::hours(4); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rf::test::TempDir dir;
        // The manager's clock function and this test share one time value, so the test can age a
        // loaded advert by hours without stepping the engine. The starting value is arbitrary, as
        // only differences matter.
        auto localNow = std::make_shared<std::chrono::system_clock::time_point>(
            std::chrono::system_clock::time_point(std::chrono::hours(500000)));
        AdsWorld::Manager manager;
        manager.ads = {._checkUMP = true, .isSkipOpenAdAfterIntersAd = true, .localTime = [localNow] {
                           return *localNow;
                       }};
        AdsWorld world(dir.Path(), NotRequired, manager);
        // While this advert is up another cannot be shown, so it has to be closed before the
        // returns are tried.
        world.WatchAndClose(); // the first app-open advert, at start
        world.Seconds(0.5);    // the slot reloads
        ASSERT_TRUE(world.ads().IsOpenAdAvailable());
        AdvanceTo(world, c.resumeAt);
        world.Step(2);
        // The extra second after this makes the expired case exceed the limit: 4 h plus 1 s is
        // more than 4 h, where 4 h alone would sit exactly on it.
        if (c.before) c.before(world, *localNow);
        *localNow += std::chrono::seconds(1);
        // Read after the case's own step, so that only requests made by the returns themselves can
        // change the count.
        const int loads = world.AdLogCount("call load appOpen");

        // With shown false and nextResumeShows true, the first pass expects nothing and the second
        // an advert. With nextResumeShows false the loop ends after one pass.
        for (bool second : {false, true}) {
            // Leaving and returning get a frame each, so the game sees two separate changes.
            world.harness.engine.QueuePause(true);
            world.Step();
            world.harness.engine.QueuePause(false);
            world.Step();
            EXPECT_EQ(world.advert().shown(), second ? c.nextResumeShows : c.shown)
                << (second ? "next resume" : "");
            if (world.advert().shown()) world.WatchAndClose();
            if (!c.nextResumeShows) break;
        }
        if (!c.shown && !c.nextResumeShows) {
            EXPECT_EQ(world.AdLogCount("call load appOpen"), loads) << "nothing new is asked for";
        }
    }
}

// Every case names the moment its interval starts from, then asks just before and just after the
// 60 s are up. Being refused first and served second pins the limit from both sides.
TEST(Ads, InterstitialsKeepTheirIntervalOnRealTime) {
    struct Case {
        const char* name;
        std::function<double(AdsWorld&)> before; // returns the moment the interval starts from
        double refusedAfter, shownAfter;         // seconds after that moment
    };
    const Case cases[] = {
        {"from start-up", [](AdsWorld&) { return 0.0; }, 59, 60},
        {"after an interstitial closes",
         [](AdsWorld& world) {
             // Just past the interval counted from start-up, so this first interstitial is
             // allowed. The interval then restarts at its close, which is the time returned.
             AdvanceTo(world, 60.01);
             world.ads().ShowInterstitialAd();
             world.WatchAndClose();
             return rf::Time::realtimeSinceStartup();
         },
         59, 60},
        {"after a banner click",
         [](AdsWorld& world) {
             AdvanceTo(world, 30);
             world.Step(2);
             world.TapRect(world.services->banner().StripRect());
             world.Step(2);
             EXPECT_EQ(world.log.Count("Banner view was clicked."), 1);
             return rf::Time::realtimeSinceStartup(); // the click has been handled by now
         },
         59, 60},
        {"StartCountInterAd(false) keeps the time run so far",
         [](AdsWorld& world) {
             // Passing false at 30 s must leave the count alone, so the interstitial is refused at
             // 59 and shown at 60, as from start-up.
             AdvanceTo(world, 30);
             world.ads().StartCountInterAd(false);
             return 0.0;
         },
         59, 60},
        {"StartCountInterAd(true) starts it again",
         [](AdsWorld& world) {
             // Passing true at 30 s moves the start to 30, so the interstitial is refused at 89
             // and shown at 90.
             AdvanceTo(world, 30);
             world.ads().StartCountInterAd(true);
             return 30.0;
         },
         59, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rf::test::TempDir dir;
        // No app-open advert, whose close would restart the interval.
        AdsWorld world(dir.Path(), [](rf::PhoneServicesDesc& d) {
            NotRequired(d);
            d.ads.slot(rf::AdSlot::AppOpen).loadError = true;
        });
        world.Seconds(1);
        const double from = c.before(world);
        // One in the case that has already shown an interstitial, zero in the others. Both counts
        // below build on it.
        const int shows = world.AdLogCount("call show interstitial");
        AdvanceTo(world, from + c.refusedAfter);
        world.ads().ShowInterstitialAd();
        EXPECT_FALSE(world.ads().IsShowAds());
        // A refusal for lack of a loaded advert logs this line, so its absence shows that the
        // interval was the reason.
        EXPECT_EQ(world.log.Count("Interstitial ad is not ready yet."), 0) << "refused without a word";
        // The added microsecond keeps rounding in the summed frame times from leaving the clock a
        // hair short of the limit.
        AdvanceTo(world, from + c.shownAfter + 1e-6);
        world.ads().ShowInterstitialAd();
        EXPECT_TRUE(world.ads().IsShowAds());
        EXPECT_EQ(world.AdLogCount("call show interstitial"), shows + 1);
        world.WatchAndClose();
        EXPECT_FALSE(world.ads().IsShowAds());
        world.Seconds(0.5);
        // One load at start-up and one after the close just made give 2. The case with an earlier
        // interstitial has one more close, hence 3.
        EXPECT_EQ(world.AdLogCount("call load interstitial"), 2 + (shows > 0)) << "reloaded after each close";
    }
}

// Asking for an advert must not trigger a load of its own, or repeated asking would flood the
// network after a failed load.
TEST(Ads, AnInterstitialThatIsNotReadyIsNeverLoadedByTheAsking) {
    rf::test::TempDir dir;
    AdsWorld world(dir.Path(), [](rf::PhoneServicesDesc& d) {
        NotRequired(d);
        d.ads.slot(rf::AdSlot::AppOpen).loadError = true;
        d.ads.slot(rf::AdSlot::Interstitial).loadError = true;
    });
    // Past the interval, so what is tested is the missing advert and not the pacing.
    AdvanceTo(world, 61);
    world.Step(2);
    for (int i = 0; i < 3; ++i) world.ads().ShowInterstitialAd();
    world.ads().ShowInterstitialOpenAd();
    // Three requests on the ordinary slot and one on the interstitial-open slot, which log the
    // same line: 3 + 1 = 4.
    EXPECT_EQ(world.log.Count("Interstitial ad is not ready yet."), 4);
    EXPECT_FALSE(world.ads().IsShowAds());
    world.Seconds(1);
    // The single load is the failed one from start-up.
    EXPECT_EQ(world.AdLogCount("call load interstitial"), 1);
}

TEST(Ads, TheBannerIsMadeOnceAndShownAtEveryLevelStart) {
    rf::test::TempDir dir;
    AdsWorld world(dir.Path(), NotRequired);
    world.WatchAndClose();
    world.Seconds(0.5);
    EXPECT_TRUE(world.services->banner().shown());
    // Each reload starts the level again. The banner outlives the scene, so a reload adds a show
    // call but no create or load call: two reloads give two shows.
    for (int load = 0; load < 2; ++load) {
        rf::Scenes().LoadScene(game::kGameSceneIndex);
        world.Step(3);
    }
    EXPECT_EQ(world.AdLogCount("call create banner banner"), 1);
    EXPECT_EQ(world.AdLogCount("call load banner"), 1);
    EXPECT_EQ(world.AdLogCount("call show banner banner"), 2);
    EXPECT_EQ(world.log.Count("Showing banner view."), 2);
    EXPECT_TRUE(world.services->banner().shown());
}

// The revive offer's rewarded advert, each way it can go.
TEST(Ads, ARewardedAdvertRevivesOnlyWhenWatchedToTheEndAndReloadsAfterIt) {
    // The first two ways put an advert on the screen and differ in whether the reward is earned.
    // The last two never show one.
    enum class Way { WatchedToTheEnd, ClosedEarly, FailsToOpen, NoneLoaded };
    struct Case {
        const char* name;
        Way way;
        bool revived;
        int reloads; // rewarded loads after the first
    };
    const Case cases[] = {
        {"watched to the end", Way::WatchedToTheEnd, true, 1},
        {"closed before the end", Way::ClosedEarly, false, 1},
        {"fails to open", Way::FailsToOpen, false, 1},
        {"none loaded", Way::NoneLoaded, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rf::test::TempDir dir;
        AdsWorld world(dir.Path(), [&](rf::PhoneServicesDesc& d) {
            NotRequired(d);
            // With no app-open advert filled, nothing covers the screen when the run is started by
            // a tap.
            d.ads.slot(rf::AdSlot::AppOpen).fillRate = 0.0f;
            d.ads.slot(rf::AdSlot::Rewarded).showError = c.way == Way::FailsToOpen;
            d.ads.slot(rf::AdSlot::Rewarded).loadError = c.way == Way::NoneLoaded;
        });
        world.Seconds(1);
        world.Tap({540, 1000}); // start the run
        ASSERT_EQ(world.player().playerState, PlayerState::Play);
        world.Die();
        world.Step();
        game::GameUI& ui = world.ui();
        // The panel fades in and ignores taps until then, so a tap sent at once would be lost.
        ASSERT_TRUE(world.UntilItTakesTaps(*ui.desc().reviveUI));
        world.Tap(ui.desc().reviveBtn->gameObject());

        if (c.way == Way::WatchedToTheEnd || c.way == Way::ClosedEarly) {
            ASSERT_TRUE(world.advert().shown());
            EXPECT_TRUE(world.ads().IsShowAds());
            world.Step(); // the frame the advert came up in was timed at the play's scale
            // Taken once game time has stopped, so an equal value a second later proves that the
            // countdown did not move.
            const float fill = ui.desc().reviveCountdown->fillAmount();
            world.Seconds(1);
            EXPECT_EQ(rf::Time::timeScale(), 0.0f);
            EXPECT_EQ(ui.desc().reviveCountdown->fillAmount(), fill) << "the countdown stands still";
            EXPECT_FALSE(ui.desc().noThanksTxt->gameObject().activeSelf()) << "and so does its decline delay";
            if (c.way == Way::WatchedToTheEnd)
                world.WatchAndClose();
            else
                world.CloseNow();
        }
        // The advert's outcome reaches the game through events, which need a frame or so to
        // arrive.
        world.Step(2);
        EXPECT_FALSE(world.ads().IsShowAds());
        EXPECT_EQ(rf::Time::timeScale(), game::GameUI::kPlayTimeScale);
        EXPECT_EQ(world.player().playerState, c.revived ? PlayerState::Revived : PlayerState::Dead);
        EXPECT_EQ(ui.desc().reviveUI->activeSelf(), !c.revived) << "the offer stays when no reward came";
        // A player who gets no reward is told so by one warning, whichever way the advert failed.
        EXPECT_EQ(WarningsShown(ui), c.revived ? 0 : 1);
        if (!c.revived) {
            const float fill = ui.desc().reviveCountdown->fillAmount();
            world.Step(5);
            EXPECT_LT(ui.desc().reviveCountdown->fillAmount(), fill) << "the countdown runs on";
        }
        world.Seconds(0.5);
        // The first load always counts. Failing to open gives 1 + 1 = 2, since the advert was used
        // up, while a slot that never loaded stays at 1.
        EXPECT_EQ(world.AdLogCount("call load rewarded"), 1 + c.reloads);
    }
}

// Without a fallback, a lost close event would leave the game frozen for good, as its time scale
// is zero until the advert is known to be gone.
TEST(Ads, AFullScreenAdvertWhoseCloseNeverArrivesStillGivesGameTimeBack) {
    rf::test::TempDir dir;
    AdsWorld world(dir.Path(), NotRequired);
    ASSERT_TRUE(world.StepUntil([&] { return world.advert().shown(); }, 120));
    ASSERT_TRUE(world.ads().IsShowAds());
    // The advert leaves the screen and its close event is lost on the way.
    world.services->ads().CloseShownAd();
    // The close event is waiting in the scheduler, so emptying it right after the close loses the
    // event before the game hears of it.
    world.services->scheduler().DropAll();
    world.Step(2);
    EXPECT_TRUE(world.ads().IsShowAds()) << "a close may take a frame or two to arrive";
    // Just over the grace period, so the manager has given up waiting and treats the advert as
    // failed.
    world.Seconds(game::GameAds::kLostAdvertSeconds + 0.1);
    EXPECT_FALSE(world.ads().IsShowAds());
    EXPECT_EQ(rf::Time::timeScale(), game::GameUI::kPlayTimeScale);
    EXPECT_EQ(world.log.Count("App open ad failed to open full screen content with error : the advert left "
                              "the screen without closing"),
              1);
    world.Seconds(0.5);
    EXPECT_EQ(world.AdLogCount("call load appOpen"), 2) << "the slot is filled again";
}

// Both objects survive a scene load, and the reloaded scene brings its own copies. The pointers
// must stay the same and a search must find one of each, or adverts would be handled twice.
TEST(Ads, ASecondManagerOrConsentFlowRemovesItself) {
    rf::test::TempDir dir;
    AdsWorld world(dir.Path(), NotRequired);
    world.Seconds(1);
    game::GameAds* ads = game::GameAds::Get();
    game::UMP* consent = game::UMP::Instance();
    ASSERT_TRUE(ads && consent);
    rf::Scenes().LoadScene(game::kGameSceneIndex);
    world.Step(3);
    EXPECT_EQ(game::GameAds::Get(), ads);
    EXPECT_EQ(game::UMP::Instance(), consent);
    std::vector<game::GameAds*> managers;
    std::vector<game::UMP*> flows;
    world.harness.engine.FindObjectsOfType(managers);
    world.harness.engine.FindObjectsOfType(flows);
    EXPECT_EQ(managers.size(), 1u);
    EXPECT_EQ(flows.size(), 1u);
    EXPECT_EQ(world.AdLogCount("call initialize"), 1);
}

TEST(Ads, TapsOnTheOverlaysNeitherStartTheRunNorDriveTheBall) {
    // The consent form over the start screen: its buttons take the tap, the run waits.
    {
        rf::test::TempDir dir;
        AdsWorld world(dir.Path());
        world.Answer();
        EXPECT_FALSE(world.form().shown());
        EXPECT_EQ(world.player().playerState, PlayerState::Prepare);
    }
    // An advert coming up in play: a press on it is not the ball's.
    {
        rf::test::TempDir dir;
        AdsWorld world(dir.Path(), NotRequired);
        // The run is started before the first advert has loaded, so the advert then comes up
        // during play.
        world.Tap({540, 1000});
        ASSERT_EQ(world.player().playerState, PlayerState::Play);
        ASSERT_TRUE(world.StepUntil([&] { return world.advert().shown(); }, 120));
        world.Step();
        const rf::Vec2 close = world.advert().CloseButtonRect()->center();
        world.harness.engine.input().PushDown(close);
        world.Step();
        // Both the held state and the queued tap must stay clear. A queued tap alone could still
        // act on the ball after the advert closes.
        EXPECT_FALSE(world.player().IsClicked());
        EXPECT_FALSE(world.player().HasPendingTap());
        world.harness.engine.input().PushUp(close);
        // The release presses the close button, and these frames let the advert leave before the
        // banner is tried.
        world.Step(3);
        // The banner strip is the banner's too.
        ASSERT_TRUE(world.services->banner().shown());
        const rf::Vec2 strip = world.services->banner().StripRect()->center();
        world.harness.engine.input().PushDown(strip);
        world.Step();
        EXPECT_FALSE(world.player().IsClicked());
        world.harness.engine.input().PushUp(strip);
        world.Step();
        // Anywhere else still drives the ball.
        world.harness.engine.input().PushDown({540, 1000});
        world.Step();
        EXPECT_TRUE(world.player().IsClicked());
        world.harness.engine.input().PushUp({540, 1000});
        world.Step();
    }
}

} // namespace
