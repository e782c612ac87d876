// The simulated ad network as the game sees it: completions once, on the worker, after their
// latency; fill and failure switches; the test advert overlay, its countdown and reward; the
// banner strip; taps kept from the game; the ad log.
#include "platform/services/AdNetwork.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "services/ServicesRig.hpp"

#include <gtest/gtest.h>

using namespace rftest;
using rf::AdFormat;
using rf::AdSlot;

namespace {

// What a load completion handed over, and how often it ran. A filled load leaves `ad` set and
// `error` empty, a failed one the reverse; `calls` is a count rather than a flag so that a second
// delivery shows.
struct LoadResult {
    int calls = 0;
    bool onWorker = false;
    uint64_t frame = 0;
    std::shared_ptr<rf::FullScreenAd> ad;
    std::optional<rf::LoadAdError> error;
};

// The fixture does not start the services. A test first edits `rig.desc` and then calls
// `rig.Start()`, because the services are built from the description at that moment and
// `rig.ads()` dereferences them.
struct AdNetworkTest : ::testing::Test {
    ServicesRig rig;

    // The completion holds a reference to `result` and to the fixture, so both have to be alive
    // whenever it runs.
    rf::AdLoadCompletion Into(LoadResult& result) {
        return [this, &result](std::shared_ptr<rf::FullScreenAd> ad,
                               const std::optional<rf::LoadAdError>& error) {
            ++result.calls;
            // Being on the worker is judged by elimination: any thread other than the one that
            // built the rig counts.
            result.onWorker = std::this_thread::get_id() != rig.frameThread;
            result.frame = rig.h.engine.frameCount();
            result.ad = std::move(ad);
            result.error = error;
        };
    }
    // Asks for an advert and steps frames until the completion has run. StepUntil gives up after
    // 2000 frames, about 31 s of engine time, and then `calls` is still 0, so callers check it.
    // Slot and format are separate so that a test can pair a unit with the wrong format.
    LoadResult Load(AdSlot slot, AdFormat format) {
        LoadResult result;
        rig.ads().LoadAd(format, UnitOf(slot), rf::AdRequest{}, Into(result));
        rig.StepUntil([&] { return result.calls > 0; });
        rig.Step(3); // nothing more arrives
        return result;
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. The test goes on
    // after a failed load, so the caller has to assert on the returned pointer before using it.
    std::shared_ptr<rf::FullScreenAd> Loaded(AdSlot slot, AdFormat format) {
        LoadResult result = Load(slot, format);
        EXPECT_TRUE(result.ad) << (result.error ? result.error->ToString() : "");
        return result.ad;
    }
};

TEST_F(AdNetworkTest, ALoadCompletesOnceOnTheWorkerWhenItsLatencyHasPassed) {
    rig.desc.ads.slot(AdSlot::Interstitial).load = rf::Latency::Fixed(0.5);
    rig.Start();
    rig.Step();
    LoadResult result;
    rig.ads().LoadAd(AdFormat::Interstitial, UnitOf(AdSlot::Interstitial), rf::AdRequest{}, Into(result));
    const uint64_t asked = rig.h.engine.frameCount();
    // The latency of 0.5 s is 32 frames of 1/64 s. After 31 frames only 0.484 s have passed; the
    // next one reaches 0.5 exactly, as both values are exact in binary.
    rig.Step(31);
    EXPECT_EQ(result.calls, 0) << "not before half a second of engine time";
    rig.Step();
    ASSERT_EQ(result.calls, 1);
    EXPECT_EQ(result.frame, asked + 32);
    EXPECT_TRUE(result.onWorker);
    ASSERT_TRUE(result.ad);
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.ad->CanShowAd());
    EXPECT_EQ(result.ad->slot(), AdSlot::Interstitial);
    EXPECT_NE(result.ad->GetResponseInfo().ToString().find("interstitial"), std::string::npos);
    // Another 100 frames, about 1.6 s, give a repeated delivery time to show up.
    rig.Step(100);
    EXPECT_EQ(result.calls, 1);
}

TEST_F(AdNetworkTest, FillRateAndFailureSwitchesGiveLoadErrorsWithoutTheUnit) {
    struct Case {
        const char* what;
        AdSlot slot;
        AdFormat format;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*configure)(rf::AdSlotSettings&);
        int code;
        const char* text;
    };
    // The first two rows fail through a setting. The last one changes no setting and fails because
    // the unit belongs to a banner slot while the request is for an interstitial.
    const Case cases[] = {
        {"fill rate 0", AdSlot::Rewarded, AdFormat::Rewarded, [](rf::AdSlotSettings& s) { s.fillRate = 0; },
         3, "No fill"},
        {"load error switch", AdSlot::AppOpen, AdFormat::AppOpen,
         [](rf::AdSlotSettings& s) { s.loadError = true; }, 2, "Network error"},
        {"a banner unit asked for as an interstitial", AdSlot::Banner, AdFormat::Interstitial,
         [](rf::AdSlotSettings&) {}, 1, "Invalid request"},
    };
    // Each row starts again from this copy; otherwise the switch set by one row would still be on
    // in the next.
    const rf::PhoneServicesDesc base = rig.desc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.desc = base;
        c.configure(rig.desc.ads.slot(c.slot));
        rig.Start();
        const LoadResult result = Load(c.slot, c.format);
        ASSERT_EQ(result.calls, 1);
        EXPECT_FALSE(result.ad);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, c.code);
        const std::string text = result.error->ToString();
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // The configured unit ids all begin with this prefix, so finding it would mean that the
        // error text gives an id away.
        EXPECT_EQ(text.find("ca-app-pub"), std::string::npos) << text;
        EXPECT_TRUE(result.onWorker);
    }
    // The summary ends a line with its slot, so the mismatched request is logged under "unknown"
    // and not under the banner slot.
    const auto log = rig.AdLogSummary();
    EXPECT_EQ(std::count(log.begin(), log.end(), "event load failed unknown"), 1)
        << "the banner unit as interstitial";
}

TEST_F(AdNetworkTest, InitialisationCompletesOnceOrNeverAsTheSettingsSay) {
    for (bool never : {false, true}) {
        SCOPED_TRACE(never ? "never completes" : "completes");
        rig.desc.ads.initNeverCompletes = never;
        rig.Start();
        // Atomic because the completion may run on another thread than the one reading the count.
        std::atomic<int> completions{0};
        rig.ads().Initialize([&](const rf::InitializationStatus& status) {
            EXPECT_FALSE(status.adapters.empty());
            completions.fetch_add(1);
        });
        // Five seconds are 320 frames against an initialisation latency of 0.125 s, or 8 frames,
        // so a count of 0 means it never came and not that it was late.
        rig.Seconds(5);
        EXPECT_EQ(completions.load(), never ? 0 : 1);
        EXPECT_EQ(rig.ads().IsInitialized(), !never);
    }
}

// The shown advert: countdown, close button, reward only at the end.
struct ShownAdvert {
    // Atomic so that handlers may run on another thread than the test that reads them. `paid`
    // counts the payment events with a value above zero; it does not add up the values.
    std::atomic<int> opened{0}, closed{0}, failed{0}, impressions{0}, paid{0}, rewards{0};
    std::string failure;
    // The handlers capture `this`, so the recorder has to stay in place and alive while the advert
    // can still raise events.
    rf::FullScreenAdEvents Events() {
        return {.onAdFullScreenContentOpened = [this] { ++opened; },
                .onAdFullScreenContentClosed = [this] { ++closed; },
                .onAdFullScreenContentFailed =
                    [this](const rf::AdError& e) {
                        // The text is stored before the count goes up, so a test that sees the
                        // failure counted finds its message.
                        failure = e.ToString();
                        ++failed;
                    },
                .onAdPaid = [this](const rf::AdValue& v) { paid += int(v.valueMicros > 0); },
                .onAdImpressionRecorded = [this] { ++impressions; }};
    }
};

TEST_F(AdNetworkTest, ARewardedAdvertRewardsOnlyWhenWatchedToTheEnd) {
    for (bool watchToTheEnd : {false, true}) {
        SCOPED_TRACE(watchToTheEnd ? "watched to the end" : "closed early");
        rig.Start();
        auto ad = Loaded(AdSlot::Rewarded, AdFormat::Rewarded);
        ASSERT_TRUE(ad);
        ShownAdvert seen;
        ad->SetEvents(seen.Events());
        ad->Show([&](const rf::AdReward& reward) {
            EXPECT_DOUBLE_EQ(reward.amount, 1.0);
            ++seen.rewards;
        });
        rig.Step();
        EXPECT_TRUE(rig.services->IsModalShown());
        EXPECT_TRUE(rig.services->advert().shown());
        EXPECT_FALSE(ad->CanShowAd()) << "an advert is shown once";
        EXPECT_EQ(seen.opened, 1);
        rig.Seconds(2); // past an interstitial's impression, well before the ten-second end
        EXPECT_EQ(seen.impressions, 0) << "a rewarded advert counts its impression at the end";
        EXPECT_EQ(seen.paid, 0);
        EXPECT_FALSE(rig.services->advert().finished());
        if (watchToTheEnd) {
            // The default limit of 2000 frames, about 31 s, leaves ample room for the ten-second
            // advert.
            rig.StepUntil([&] { return rig.services->advert().finished(); });
            EXPECT_EQ(seen.rewards, 1);
            EXPECT_EQ(seen.impressions, 1);
            EXPECT_EQ(seen.paid, 1);
        }
        // Tap asserts that the rectangle exists, so this also checks that the close button is
        // there in both runs, including the one closed before the end.
        rig.Tap(rig.services->advert().CloseButtonRect());
        rig.Step();
        EXPECT_EQ(seen.closed, 1);
        EXPECT_EQ(seen.rewards, watchToTheEnd ? 1 : 0) << "closing early earns nothing";
        EXPECT_EQ(seen.impressions, watchToTheEnd ? 1 : 0) << "and records no impression";
        EXPECT_FALSE(rig.services->IsModalShown());
        EXPECT_FALSE(rig.services->advert().shown());
        // Twelve seconds outlast the whole countdown, so a countdown still running after the early
        // close would pay its reward within this wait.
        rig.Seconds(12);
        EXPECT_EQ(seen.rewards, watchToTheEnd ? 1 : 0) << "not even later";
        EXPECT_EQ(seen.closed, 1);
        EXPECT_EQ(seen.failed, 0);
    }
}

TEST_F(AdNetworkTest, ClosingBeforeTheImpressionRecordsNone) {
    rig.Start();
    auto ad = Loaded(AdSlot::Interstitial, AdFormat::Interstitial);
    ASSERT_TRUE(ad);
    ShownAdvert seen;
    ad->SetEvents(seen.Events());
    ad->Show();
    rig.Step();
    // The tap comes one frame after Show and takes two more, so the advert closes about 0.05 s in.
    // The three seconds that follow would reveal an impression left pending.
    rig.Tap(rig.services->advert().CloseButtonRect());
    rig.Seconds(3);
    EXPECT_EQ(seen.closed, 1);
    EXPECT_EQ(seen.impressions, 0);
    EXPECT_EQ(seen.paid, 0);
}

TEST_F(AdNetworkTest, ShowFailuresRaiseFailedAndPutNothingOnScreen) {
    // This switch affects showing and not loading, so the advert below still loads and fails only
    // at Show.
    rig.desc.ads.slot(AdSlot::AppOpen).showError = true;
    rig.Start();
    auto broken = Loaded(AdSlot::AppOpen, AdFormat::AppOpen);
    auto first = Loaded(AdSlot::Interstitial, AdFormat::Interstitial);
    auto second = Loaded(AdSlot::InterstitialOpen, AdFormat::Interstitial);
    ASSERT_TRUE(broken && first && second);
    // One recorder per advert, so that a failure can be traced to the handle that raised it.
    ShownAdvert a, b, c;
    broken->SetEvents(a.Events());
    first->SetEvents(b.Events());
    second->SetEvents(c.Events());

    broken->Show();
    rig.Step(2);
    EXPECT_EQ(a.failed, 1);
    EXPECT_EQ(a.opened, 0);
    EXPECT_FALSE(rig.services->IsModalShown());

    // Three shows with no frame between them. The first takes the screen, the second is refused
    // because the screen is taken, and the third because a handle can be shown once. That is why
    // `b` ends with one opened and one failed.
    first->Show();
    second->Show(); // while the first is on screen
    first->Show();  // again
    rig.Step(2);
    EXPECT_EQ(b.opened, 1);
    EXPECT_EQ(c.failed, 1);
    EXPECT_NE(c.failure.find("already on screen"), std::string::npos) << c.failure;
    EXPECT_EQ(b.failed, 1);
    EXPECT_NE(b.failure.find("already been shown"), std::string::npos) << b.failure;
    EXPECT_TRUE(rig.services->IsModalShown()) << "the first stays up";
}

TEST_F(AdNetworkTest, OverlayTapsNeverReachTheGame) {
    rig.Start();
    // A game screen: a full-screen button under everything the services draw.
    rf::GameObject& screen = rig.h.scene().CreateObject("GameCanvas");
    screen.AddComponent<rf::RectTransform>();
    screen.AddComponent<rf::Canvas>();
    rf::GameObject& gameButton = rig.h.scene().CreateObject("GameButton", &screen.transform());
    auto& rect = gameButton.AddComponent<rf::RectTransform>();
    // Anchors on opposite corners with no extra size stretch the button over its whole parent, so
    // a tap anywhere on the canvas would reach it if nothing lay on top.
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    gameButton.AddComponent<rf::Image>();
    int gameClicks = 0;
    gameButton.AddComponent<rf::Button>().onClick.AddListener([&] { ++gameClicks; });

    auto ad = Loaded(AdSlot::Interstitial, AdFormat::Interstitial);
    ASSERT_TRUE(ad);
    ad->Show();
    rig.Step();
    // The centre, where the tap and the raycast land, is (540, 940).
    const rf::Rect middle{500, 900, 80, 80};
    rig.Tap(middle);
    EXPECT_EQ(gameClicks, 0) << "a tap on the advert is the advert's";
    std::vector<rf::RaycastResult> hits;
    // Hits come topmost first, so the front one shows what actually covers the game at that point.
    rf::EventSystem::RaycastAll(middle.center(), hits);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().gameObject->name(), "Backdrop");
    EXPECT_TRUE(rig.services->advert().shown()) << "only the close button closes it";

    rig.Tap(rig.services->advert().CloseButtonRect());
    // The same point as before now reaches the button, which proves that the earlier count of 0
    // came from the overlay and not from a button that cannot be clicked.
    rig.Tap(middle);
    EXPECT_EQ(gameClicks, 1) << "with the advert gone the game has its taps again";
}

TEST_F(AdNetworkTest, TheBannerIsAStripAtTheBottomOfTheSafeAreaAndATapIsAClick) {
    rf::ScreenMetrics phone;
    // The area runs from y = 120 to y = 1820, with y counted upwards from the bottom edge, so a
    // strip at its bottom has to start at 120.
    phone.safeArea = {0, 120, 1080, 1700}; // a home bar below, a notch above
    rf::Screen::SetMetrics(phone);
    rig.Start();
    auto banner = rig.ads().CreateBannerView(UnitOf(AdSlot::Banner),
                                             rf::AdSize::LandscapeAnchoredAdaptive(rf::AdSize::kFullWidth),
                                             rf::AdPosition::Bottom);
    std::atomic<int> loaded{0}, impressions{0}, clicks{0}, opened{0}, closed{0};
    banner->SetEvents({.onBannerAdLoaded = [&] { ++loaded; },
                       .onAdImpressionRecorded = [&] { ++impressions; },
                       .onAdClicked = [&] { ++clicks; },
                       .onAdFullScreenContentOpened = [&] { ++opened; },
                       .onAdFullScreenContentClosed = [&] { ++closed; }});
    banner->LoadAd(rf::AdRequest{});
    // Two frames are 0.03 s, far short of the 0.25 s load latency the rig sets.
    rig.Step(2);
    EXPECT_FALSE(banner->IsVisible()) << "not before its load completes";
    rig.StepUntil([&] { return loaded > 0; });
    rig.Step();
    EXPECT_TRUE(banner->IsVisible());
    const auto strip = rig.services->banner().StripRect();
    ASSERT_TRUE(strip);
    EXPECT_FLOAT_EQ(strip->y, 120.0f);
    EXPECT_FLOAT_EQ(strip->width, 1080.0f);
    EXPECT_NEAR(strip->height, 50 * rf::OverlayBuilder::kUnitsPerDp, 0.01);
    EXPECT_FALSE(rig.services->IsModalShown()) << "a banner is not modal";
    rig.Seconds(1.5);
    EXPECT_EQ(impressions, 1);

    // One tap has to give a click and also an opened and closed pair.
    rig.Tap(strip);
    rig.Step();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);

    // Hiding and showing again does not load again, so the impression count has to stay at 1.
    banner->Hide();
    rig.Step();
    EXPECT_FALSE(rig.services->banner().shown());
    banner->Show();
    rig.Step();
    EXPECT_TRUE(rig.services->banner().shown());
    EXPECT_EQ(impressions, 1) << "one impression per load";
    banner->Destroy();
    rig.Step();
    EXPECT_FALSE(rig.services->banner().shown());
    // An entry is the kind, the name and then the slot: "call create banner banner" is the call
    // "create banner" on the slot "banner". The opened and closed events of the tap do not appear
    // in the log; the click does.
    EXPECT_EQ(rig.AdLogSummary(),
              (std::vector<std::string>{"call create banner banner", "call load banner",
                                        "event loaded banner", "event impression banner", "event paid banner",
                                        "event clicked banner", "call hide banner banner",
                                        "call show banner banner", "call destroy banner"}));
    // The screen metrics are static and outlive the rig, so they are put back for the tests that
    // run afterwards.
    rf::Screen::ResetToDefaults();
}

TEST_F(AdNetworkTest, TheAdLogRecordsEveryCallAndEventInOrder) {
    rig.Start();
    // A null completion is accepted, and the log still gets its "initialized" event.
    rig.ads().Initialize(nullptr);
    // Ten frames are 0.156 s, just past the 0.125 s initialisation latency, so "event initialized"
    // is written before the load is asked for.
    rig.Step(10);
    auto ad = Loaded(AdSlot::Rewarded, AdFormat::Rewarded);
    ASSERT_TRUE(ad);
    // There is no reward callback here, yet "event reward earned" is still expected in the log.
    ad->Show(nullptr);
    rig.StepUntil([&] { return rig.services->advert().finished(); });
    rig.Tap(rig.services->advert().CloseButtonRect());
    ad->Destroy();
    rig.Step();
    EXPECT_EQ(rig.AdLogSummary(),
              (std::vector<std::string>{
                  "call initialize", "event initialized", "call load rewarded", "event loaded rewarded",
                  "call show rewarded", "event full-screen content opened rewarded",
                  "event impression rewarded", "event paid rewarded", "event reward earned rewarded",
                  "event full-screen content closed rewarded", "call destroy rewarded"}));
    const auto lines = rig.AdLog();
    double last = 0;
    for (const auto& line : lines) {
        // Equal times are allowed, since several entries may be written within one frame.
        EXPECT_GE(line["time"].get<double>(), last);
        last = line["time"].get<double>();
        // Entries that belong to no advert, such as initialisation, may have no format and are
        // skipped.
        if (line.contains("format")) {
            EXPECT_EQ(line["format"], "rewarded");
            EXPECT_EQ(line["slot"], "rewarded");
        }
    }
    // Counting from zero, entry 7 is "event paid rewarded". Its 12000 micros are 0.012 of the
    // currency unit.
    EXPECT_EQ(lines[7]["valueMicros"], 12000);
    EXPECT_EQ(lines[7]["currency"], "USD");
}

TEST(AdNetworkRuns, OneSeedOnAManualClockGivesTheSameDeliveriesEveryRun) {
    // Latencies drawn from ranges: the seed decides them, and nothing else does.
    auto run = [](uint64_t seed) {
        // Each run gets a rig of its own, so no engine, clock or log carries over from one to the
        // next.
        ServicesRig r;
        r.desc.seed = seed;
        for (auto& slot : r.desc.ads.slots) slot.load = {0.1, 1.5};
        // Half the interstitial loads are expected to find no advert, so the comparison covers the
        // fill draws as well as the latencies.
        r.desc.ads.slot(AdSlot::Interstitial).fillRate = 0.5f;
        r.Start();
        std::vector<uint64_t> frames;
        // Completions arrive on the worker, so the shared list is guarded.
        std::mutex lock;
        for (int i = 0; i < 12; ++i) {
            const AdSlot slot = i % 2 ? AdSlot::Interstitial : AdSlot::Rewarded;
            r.ads().LoadAd(rf::FormatOfSlot(slot), UnitOf(slot), rf::AdRequest{},
                           [&](std::shared_ptr<rf::FullScreenAd> ad, const std::optional<rf::LoadAdError>&) {
                               std::lock_guard guard(lock);
                               // Packs frame and outcome into one number: a completion on frame 40
                               // gives 81 with an advert and 80 without.
                               frames.push_back(r.h.engine.frameCount() * 2 + (ad ? 1 : 0));
                           });
            // Three frames are 0.047 s, less than the shortest latency of 0.1 s, so requests
            // overlap and may complete in another order than they were made.
            r.Step(3);
        }
        // Longer than the longest latency of 1.5 s, so the last of the 12 loads has completed too.
        r.Seconds(3);
        return std::make_pair(frames, rf::test::ReadFile(r.dir / rf::PhoneServices::kAdLogFile));
    };
    const auto first = run(11), again = run(11), other = run(12);
    EXPECT_EQ(first.first.size(), 12u);
    // Compares the deliveries and the full text of the ad log, so times and values in the log have
    // to repeat as well.
    EXPECT_EQ(first, again);
    EXPECT_NE(first.first, other.first);
}

TEST_F(AdNetworkTest, ShuttingDownWithALongLatencyPendingReturnsAtOnceAndCallsNothing) {
    rig.desc.ads.slot(AdSlot::Rewarded).load = rf::Latency::Fixed(3600.0);
    rig.desc.ads.initialize = rf::Latency::Fixed(3600.0);
    rig.Start();
    std::atomic<int> calls{0};
    rig.ads().Initialize([&](const rf::InitializationStatus&) { ++calls; });
    rig.ads().LoadAd(
        AdFormat::Rewarded, UnitOf(AdSlot::Rewarded), rf::AdRequest{},
        [&](std::shared_ptr<rf::FullScreenAd>, const std::optional<rf::LoadAdError>&) { ++calls; });
    rig.Step(5);
    // The initialisation and the load are both still waiting, so the Stop below really does cut
    // off pending work.
    EXPECT_EQ(rig.services->scheduler().Pending(), 2u);
    rig.Stop(); // a sleeping worker would hold the test here for an hour
    // The engine keeps running without the services, which gives a leftover completion the chance
    // to show itself.
    rig.Step(5);
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(AdNetworkTest, AnAdvertHandleOutlivingTheNetworkIsHarmless) {
    rig.Start();
    auto ad = Loaded(AdSlot::Interstitial, AdFormat::Interstitial);
    auto banner = rig.ads().CreateBannerView(UnitOf(AdSlot::Banner), {}, rf::AdPosition::Bottom);
    ASSERT_TRUE(ad);
    // Destroys the network while this test still holds both handles.
    rig.Stop();
    EXPECT_FALSE(ad->CanShowAd());
    // From here the calls have to return without reaching the destroyed network. Apart from the
    // visibility check at the end, the test passes simply by getting through them.
    ad->Show();
    ad->Destroy();
    banner->LoadAd({});
    banner->Show();
    EXPECT_FALSE(banner->IsVisible());
}

} // namespace
