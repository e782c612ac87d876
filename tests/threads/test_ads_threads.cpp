// The ad manager's one-time SDK initialisation, reached at the same moment from the consent
// SDK's thread (the consent completion) and from the follow-up routine on the frame thread.
// Also run under the thread sanitizer.
#include "game/AdsFixture.hpp"

#include <atomic>
#include <thread>

namespace {

TEST(AdsThreads, TheConsentCompletionAndTheFollowUpRoutineInitialiseTheSdkOnce) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        rf::test::TempDir dir;
        adstest::AdsWorld world(dir.Path()); // the form waits unanswered: nothing has started the SDK
        ASSERT_TRUE(world.StepUntil([&] { return world.form().shown(); }, 120));
        ASSERT_EQ(world.AdLogCount("call initialize"), 0);

        std::function<void(bool)> completion = game::GameAdsProbe::ConsentCompletion(world.ads());
        std::atomic<bool> go{false};
        std::thread consentThread([&] {
            while (!go.load()) std::this_thread::yield();
            completion(true);
        });
        go = true;
        world.ads().StartCoroutine(game::GameAdsProbe::ConsentSuccess(world.ads()));
        game::GameAdsProbe::InitAd(world.ads()); // and a third time, for good measure
        consentThread.join();

        ASSERT_TRUE(world.StepUntil([&] { return world.ads().Initialize(); }, 120));
        world.Seconds(0.5);
        EXPECT_EQ(world.AdLogCount("call initialize"), 1);
        EXPECT_EQ(world.AdLogCount("call load rewarded"), 1) << "the first loads are asked for once";
    }
}

} // namespace
