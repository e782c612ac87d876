// The simulated phone services across threads (also run under the thread sanitizer): SDK
// callbacks come on the worker and reach the frame thread through the game's dispatcher on a
// fixed frame; callbacks that call back into the services from the worker; queries from
// another thread while frames run.
#include "game/services/MainThreadDispatcher.hpp"
#include "services/ServicesRig.hpp"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace rftest;
using game::MainThreadDispatcher;
using rf::AdFormat;
using rf::AdSlot;

namespace {

// Records both ends of one callback's journey. The raised fields are written where the service
// calls back, the handled ones where the dispatcher runs the rest. A handledFrame of 0 means not
// handled yet, which the first test polls for.
struct Hop {
    std::thread::id raisedOn, handledOn;
    uint64_t raisedFrame = 0, handledFrame = 0;
};

// What the ad manager does with every SDK callback: hand it to the frame thread.
struct PhoneServicesThreads : ::testing::Test {
    ServicesRig rig;
    // The dispatcher is in the scene and one frame has run before a test starts the services, so
    // callbacks enqueued later find it in place.
    void SetUp() override {
        rf::Log::SetConsoleLevel(rf::LogType::Error);
        rig.h.scene().CreateObject("Dispatcher").AddComponent<MainThreadDispatcher>();
        rig.Step();
    }
    void TearDown() override { rf::Log::SetConsoleLevel(rf::LogType::Info); }

    // Builds a callback in two halves: the outer one notes the thread and frame it is raised on,
    // then enqueues the inner one, which notes where it is handled. Both hold the Hop by
    // reference, so it must outlive the queued work.
    std::function<void()> Handed(Hop& hop) {
        return [this, &hop] {
            hop.raisedOn = std::this_thread::get_id();
            hop.raisedFrame = rig.h.engine.frameCount();
            MainThreadDispatcher::Enqueue([this, &hop] {
                hop.handledOn = std::this_thread::get_id();
                hop.handledFrame = rig.h.engine.frameCount();
            });
        };
    }
};

TEST_F(PhoneServicesThreads, EventsComeOnTheWorkerAndReachTheFrameThreadThroughTheDispatcherNextFrame) {
    rig.Start();
    Hop loaded, opened, closed;
    // Kept outside the completion so that the frame thread can set events on the ad and show it
    // later.
    std::shared_ptr<rf::FullScreenAd> ad;
    auto onLoaded = Handed(loaded);
    rig.ads().LoadAd(AdFormat::Interstitial, UnitOf(AdSlot::Interstitial), rf::AdRequest{},
                     [&](std::shared_ptr<rf::FullScreenAd> loadedAd, const std::optional<rf::LoadAdError>&) {
                         // The ad is stored before the hand-over. The other way round, the frame
                         // thread could see the load as handled while ad was still empty.
                         ad = std::move(loadedAd);
                         onLoaded();
                     });
    rig.StepUntil([&] { return loaded.handledFrame != 0; });
    ASSERT_TRUE(ad);
    // Events are set before Show, so that the opening cannot be raised with nobody listening.
    ad->SetEvents(
        {.onAdFullScreenContentOpened = Handed(opened), .onAdFullScreenContentClosed = Handed(closed)});
    ad->Show();
    // An event needs one frame to be raised and another to be handled, so three steps cover both.
    rig.Step(3);
    rig.services->ads().CloseShownAd();
    rig.Step(3);
    for (const Hop* hop : {&loaded, &opened, &closed}) {
        EXPECT_NE(hop->raisedOn, rig.frameThread) << "raised on the worker, as a phone SDK may";
        EXPECT_EQ(hop->handledOn, rig.frameThread);
        // Exactly one frame apart: raised in frame 7 means handled in frame 8, neither within the
        // same frame nor later.
        EXPECT_EQ(hop->handledFrame, hop->raisedFrame + 1) << "the dispatcher runs it at the next frame tick";
    }
}

TEST_F(PhoneServicesThreads, CallbacksThatCallBackFromTheWorkerWhileAnotherThreadWatches) {
    rig.desc.ads.slot(AdSlot::Rewarded).load = {0.0, 0.1};
    rig.desc.ads.slot(AdSlot::Rewarded).watchSeconds = 0.5;
    rig.desc.ads.slot(AdSlot::Interstitial).fillRate = 0.5f;
    rig.Start();
    std::atomic<bool> done{false};
    std::atomic<int> watched{0};
    std::thread watcher([&] {
        while (!done) {
            watched += int(rig.consent().CanRequestAds()) + int(rig.ads().IsFullScreenAdShown());
            (void)rig.ads().ShownAd();
            (void)rig.services->scheduler().Now();
            std::this_thread::yield();
        }
    });

    // The consent flow: its update completion asks for the form from the worker.
    std::atomic<int> formDone{0};
    rig.consent().Update({}, [&](const std::optional<rf::FormError>&) {
        rig.consent().LoadAndShowConsentFormIfRequired(
            [&](const std::optional<rf::FormError>&) { ++formDone; });
    });
    rig.StepUntil([&] { return rig.services->consentForm().shown(); });
    rig.Tap(rig.services->consentForm().ButtonRect(rf::ConsentChoice::Consent));
    rig.Step();
    EXPECT_EQ(formDone.load(), 1);

    // Adverts that show themselves from their load completion and reload when closed.
    std::atomic<int> rewards{0}, closes{0}, loads{0};
    std::function<void(AdSlot)> load = [&](AdSlot slot) {
        rig.ads().LoadAd(
            rf::FormatOfSlot(slot), UnitOf(slot), rf::AdRequest{},
            [&, slot](std::shared_ptr<rf::FullScreenAd> ad, const std::optional<rf::LoadAdError>&) {
                ++loads;
                if (!ad) return load(slot);
                ad->SetEvents({.onAdFullScreenContentClosed = [&, slot] {
                    ++closes;
                    if (closes < 10) load(slot);
                }});
                ad->Show([&](const rf::AdReward&) { ++rewards; });
            });
    };
    load(AdSlot::Rewarded);
    load(AdSlot::Interstitial);
    for (int frame = 0; frame < 3000 && closes < 10; ++frame) {
        if (rig.services->advert().finished()) rig.services->ads().CloseShownAd();
        rig.Step();
    }
    // On a busy machine the watcher may not have been given a turn yet: the consent given above
    // keeps the services ready, so it sees that once it runs.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (watched == 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    done = true;
    watcher.join();
    EXPECT_GE(closes.load(), 10);
    EXPECT_GE(rewards.load(), 1);
    EXPECT_GT(loads.load(), 10);
    EXPECT_GT(watched.load(), 0);
}

TEST(PhoneServicesRuns, WithTheWorkerTheSameSeedStillGivesTheSameAdLog) {
    auto run = [](uint64_t seed) {
        ServicesRig r;
        // The seed and load settings go into the description before Start.
        r.desc.seed = seed;
        for (auto& slot : r.desc.ads.slots) slot.load = {0.05, 0.8};
        r.Start();
        // Atomic because completions count down on the worker while the frame thread polls it.
        std::atomic<int> pending{0};
        for (int i = 0; i < 20; ++i) {
            ++pending;
            const AdSlot slot = AdSlot(i % 2 ? 2 : 4);
            r.ads().LoadAd(rf::FormatOfSlot(slot), UnitOf(slot), rf::AdRequest{},
                           [&](std::shared_ptr<rf::FullScreenAd> ad, const std::optional<rf::LoadAdError>&) {
                               if (ad) ad->Show();
                               --pending;
                           });
            r.Step();
            r.services->ads().CloseShownAd();
        }
        // All 20 completions must have run before the lambda returns, as they refer to its local
        // counter. The ten frames after that give the events of the last shown ads time to reach
        // the log.
        r.StepUntil([&] { return pending == 0; });
        r.Step(10);
        return rf::test::ReadFile(r.dir / rf::PhoneServices::kAdLogFile);
    };
    EXPECT_EQ(run(3), run(3));
}

} // namespace
