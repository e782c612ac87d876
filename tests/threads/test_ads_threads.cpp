// The ad manager's one-time SDK initialisation, reached at the same moment from the consent
// SDK's thread (the consent completion) and from the follow-up routine on the frame thread.
// Also run under the thread sanitizer.
#include "game/AdsFixture.hpp"
#include "support/EngineHarness.hpp"

#include <atomic>
#include <thread>

namespace {

TEST(AdsThreads, TheConsentCompletionAndTheFollowUpRoutineInitialiseTheSdkOnce) {
    rf::Log::SetConsoleLevel(rf::LogType::Error);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        rf::test::TempDir dir;
        rftest::EngineHarness h;
        rf::PhoneServices services(adstest::QuickServices(dir.Path()));
        h.engine.AddModule(&services);
        // The consent flow waits for an answer that never comes: nothing has started the SDK.
        h.scene().CreateObject("UMP").AddComponent<game::UMP>();
        game::GameAds& ads = h.scene().CreateObject("GameAds").AddComponent<game::GameAds>(
            game::GameAdsDesc{._checkUMP = true});
        h.Step(30);
        ASSERT_TRUE(services.consentForm().shown());
        ASSERT_FALSE(services.ads().IsInitialized());

        std::function<void(bool)> completion = game::GameAdsProbe::ConsentCompletion(ads);
        std::atomic<bool> go{false};
        std::thread consentThread([&] {
            while (!go.load()) std::this_thread::yield();
            completion(true);
        });
        go = true;
        ads.StartCoroutine(game::GameAdsProbe::ConsentSuccess(ads));
        game::GameAdsProbe::InitAd(ads); // and a third time, for good measure
        consentThread.join();

        for (int frame = 0; frame < 60 && !ads.Initialize(); ++frame) h.Step();
        EXPECT_TRUE(ads.Initialize());
        h.Step(30);
        const std::string adLog = rf::test::ReadFile(dir / rf::PhoneServices::kAdLogFile);
        auto count = [&](const std::string& line) {
            size_t n = 0;
            for (size_t at = adLog.find(line); at != std::string::npos; at = adLog.find(line, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("\"call\": \"initialize\""), 1u);
        EXPECT_EQ(count("\"call\": \"load\", \"format\": \"rewarded\""), 1u)
            << "the first loads are asked for once";
        h.engine.Shutdown();
        h.engine.RemoveModule(&services);
    }
    rf::Log::SetConsoleLevel(rf::LogType::Info);
}

} // namespace
