// Unit ids, test-device ids, the attribution key and app id are configuration: after a run
// through every advert, consent and attribution path (failures included) none of them is in
// any file the run wrote, whether the services wrote it or the game logged what they said.
#include "platform/core/Log.hpp"
#include "platform/services/Analytics.hpp"
#include "platform/services/AppServices.hpp"
#include "platform/services/CrashReporter.hpp"
#include "platform/services/ServiceSettings.hpp"
#include "services/ServicesRig.hpp"

#include <gtest/gtest.h>

using namespace rftest;
using rf::AdFormat;
using rf::AdSlot;

namespace {

// What the game does with the services' texts: logs them, reports errors, sends events.
struct GameLike {
    int token;
    GameLike() {
        // Turns each warning and error line into a crash report, so whatever a service puts in
        // such a line also ends up in crash-reports.jsonl.
        token = rf::Log::AddListener([](const rf::LogMessage& m) {
            if (m.type == rf::LogType::Error || m.type == rf::LogType::Warning)
                rf::CrashReporter::LogException(rf::ReportedException(std::string(m.message)));
        });
    }
    ~GameLike() { rf::Log::RemoveListener(token); }
    // Sends one text to three files: the warning goes to the log file, the listener copies it into
    // a crash report, and the event carries it to the analytics file.
    static void Said(std::string_view what, const std::string& text) {
        rf::Log::Warning(std::string(what) + text);
        const rf::AnalyticsParameter params[] = {{"text", text}};
        rf::Analytics::LogEvent("service_said", params);
    }
};

TEST(Identifiers, NoConfiguredIdentifierReachesAnyFileTheRunWrites) {
    ServicesRig rig;
    // The settings come from a file outside the data directory, as the shipped file does.
    rf::test::TempDir input;
    std::string slots;
    // Builds one entry per slot, with a comma before all but the first. InterstitialOpen gets fill
    // rate 0 so that its load fails, and AppOpen gets showError so that it loads but fails to
    // show.
    for (size_t i = 0; i < rf::kAdSlotCount; ++i)
        slots += std::string(i ? ", " : "") + "\"" + std::string(rf::AdSlotName(AdSlot(i))) +
                 "\": {\"unitId\": \"" + kUnitIds[i] + "\", \"loadSeconds\": 0.25" +
                 (AdSlot(i) == AdSlot::InterstitialOpen ? ", \"fillRate\": 0" : "") +
                 (AdSlot(i) == AdSlot::AppOpen ? ", \"showError\": true" : "") + "}";
    rf::test::WriteFile(input / "settings.json",
                        "{\"ads\": {\"slots\": {" + slots + "}}, \"consent\": {\"testDeviceIds\": [\"" +
                            kTestDevice +
                            "\"], \"debugGeography\": \"EEA\"}, \"attribution\": {\"devKey\": \"" + kDevKey +
                            "\", \"appId\": \"" + kAttributionAppId + "\"}}");
    // none.json is never created, so the settings come from the first file alone.
    const rf::ServiceSettings settings =
        rf::ServiceSettings::Load(input / "settings.json", input / "none.json");
    // Shows that the identifiers really were read: with empty settings the services would have
    // nothing to give away and the search at the end would prove nothing.
    ASSERT_EQ(settings.ads.slot(AdSlot::Banner).unitId, UnitOf(AdSlot::Banner));
    rig.desc.ads = settings.ads;
    rig.desc.consent = settings.consent;
    rig.desc.attribution = settings.attribution;

    // The log file is open and debug lines are on before the services start, so that their first
    // lines are in the file searched too.
    rf::Log::OpenFile(rig.dir / "ringfall.log");
    rf::Log::SetDebugLines(true);
    rf::AppServices::Configure(rig.dir.Path(), settings);
    {
        GameLike game;
        rig.Start();
        auto& consent = rig.consent();
        rf::ConsentRequestParameters request;
        request.consentDebugSettings =
            rf::ConsentDebugSettings{settings.consent.debugGeography, settings.consent.testDeviceIds};
        consent.Update(request, nullptr);
        rig.Seconds(0.5);
        consent.LoadAndShowConsentFormIfRequired(nullptr);
        rig.StepUntil([&] { return rig.services->consentForm().shown(); });
        rig.Tap(rig.services->consentForm().ButtonRect(rf::ConsentChoice::Consent));

        rig.ads().Initialize(nullptr);
        std::vector<std::shared_ptr<rf::FullScreenAd>> ads;
        std::mutex lock;
        // On failure the text comes from the error, and a null advert is not kept. The lock covers
        // the list because a callback may run on another thread than the test.
        auto keep = [&](std::shared_ptr<rf::FullScreenAd> ad, const std::optional<rf::LoadAdError>& error) {
            GameLike::Said("load: ", error ? error->ToString() : ad->GetResponseInfo().ToString());
            std::lock_guard guard(lock);
            if (ad) ads.push_back(ad);
        };
        for (AdSlot slot :
             {AdSlot::AppOpen, AdSlot::Interstitial, AdSlot::InterstitialOpen, AdSlot::Rewarded})
            rig.ads().LoadAd(rf::FormatOfSlot(slot), UnitOf(slot), rf::AdRequest{}, keep);
        // A rewarded load with the banner's unit must fail; the advert log then names the slot
        // unknown.
        rig.ads().LoadAd(AdFormat::Rewarded, UnitOf(AdSlot::Banner), rf::AdRequest{}, keep); // the wrong unit
        auto banner =
            rig.ads().CreateBannerView(UnitOf(AdSlot::Banner), rf::AdSize{}, rf::AdPosition::Bottom);
        banner->SetEvents(
            {.onBannerAdLoaded = [&] { GameLike::Said("banner: ", banner->GetResponseInfo().ToString()); }});
        banner->LoadAd(rf::AdRequest{});
        // One second leaves time for the 0.25-second loads, so that the list of adverts is
        // complete before the loop below walks over it.
        rig.Seconds(1);
        for (auto& ad : ads) {
            ad->SetEvents({.onAdFullScreenContentFailed = [](const rf::AdError& e) {
                GameLike::Said("show: ", e.ToString());
            }});
            ad->Show([](const rf::AdReward& reward) { GameLike::Said("reward: ", reward.type); });
            // Long enough for the rewarded advert to earn its reward, which the log check at the
            // end expects. An advert that failed to show is not on screen and needs no tap to
            // close.
            rig.Seconds(11);
            if (rig.services->advert().shown()) rig.Tap(rig.services->advert().CloseButtonRect());
            ad->Destroy();
        }
        rig.Tap(rig.services->banner().StripRect());

        auto& attribution = rig.services->attribution();
        attribution.SetIsDebug(true);
        rig.Receiver("Receiver");
        attribution.InitSdk(settings.attribution.devKey, settings.attribution.appId, "Receiver");
        attribution.StartSdk();
        rig.Seconds(2);
        // Hands the received texts to the service's own log line, so that they reach the files as
        // well.
        for (const auto& m : rig.messages) attribution.LogLine(m.method, m.text);
        rig.Stop();
    }
    rf::Log::SetDebugLines(false);
    rf::Log::CloseFile();
    rf::AppServices::Configure({}, rf::ServiceSettings{});

    std::vector<std::string> identifiers(std::begin(kUnitIds), std::end(kUnitIds));
    identifiers.insert(identifiers.end(), {kTestDevice, kDevKey, kAttributionAppId});
    // The count guards the search: a file that was never written could not hold an identifier, and
    // an unexpected sixth one would be noticed.
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(rig.dir.Path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        const std::string text = rf::test::ReadFile(entry.path());
        for (const std::string& id : identifiers)
            EXPECT_EQ(text.find(id), std::string::npos) << id << " in " << entry.path().filename();
    }
    // ringfall.log, ads.jsonl, consent.json, analytics.jsonl, crash-reports.jsonl
    EXPECT_EQ(files, 5);
    // The search means something only if the failing paths were really taken. These events show
    // the wrong unit, the reward, the failed show and the load without fill.
    const auto log = rig.AdLogSummary();
    EXPECT_NE(std::find(log.begin(), log.end(), "event load failed unknown"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "event reward earned rewarded"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "event full-screen content failed appOpen"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "event load failed interstitialOpen"), log.end());
}

} // namespace
