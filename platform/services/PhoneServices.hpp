#pragma once
// The simulated phone services a run of the game talks to (consent, adverts, attribution),
// their shared scheduler and their overlays, installed as one engine module. Once per frame,
// after the frame tick's routines, it pumps the scheduler (completions and events due by the
// engine's real-time clock are raised, those for the SDK callbacks on the worker thread) and
// then brings the overlays up to date.
//
// Install it after the interface module, so a tap on an overlay button and the completion it
// causes fall in the same frame:
//   rf::PhoneServices services({.dataDir = dataDir, .ads = settings.ads, .consent = settings.consent,
//                               .attribution = settings.attribution, .seed = session.seed()});
//   engine.AddModule(&services);
// The game's starting tap and its ball input should respect IsModalShown(): while a consent
// form or a full-screen advert is up, every tap belongs to it.
#include "platform/core/Engine.hpp"
#include "platform/services/AdNetwork.hpp"
#include "platform/services/AdOverlay.hpp"
#include "platform/services/AttributionService.hpp"
#include "platform/services/BannerOverlay.hpp"
#include "platform/services/ConsentFormOverlay.hpp"
#include "platform/services/ConsentService.hpp"
#include "platform/services/ServiceScheduler.hpp"

#include <filesystem>

namespace rf {

struct PhoneServicesDesc {
    // consent.json and ads.jsonl go here; empty: no ad log and the consent answer is not kept.
    std::filesystem::path dataDir;
    // False: the consent answer lives in memory for this run only, starting from the settings'
    // answer, so a run that must repeat exactly (the bot's, a replay) never depends on what an
    // earlier run stored.
    bool keepConsent = true;
    AdSettings ads;
    ConsentSettings consent;
    AttributionSettings attribution;
    // Starts the services' random sources, so that --seed repeats every latency and fill. The
    // run's seed keeps the game's own draws where they were; a draw from the engine's random
    // source would do too, but shifts every draw after it.
    uint64_t seed = 0;
    bool workerThread = ServiceScheduler::kHasThreads;
};

class PhoneServices final : public EngineModule {
public:
    explicit PhoneServices(PhoneServicesDesc desc);
    // Returns at once: pending completions are dropped, the idle worker is joined.
    ~PhoneServices() override;

    ConsentService& consent() { return consent_; }
    const ConsentService& consent() const { return consent_; }
    AdNetwork& ads() { return ads_; }
    AttributionService& attribution() { return attribution_; }
    ServiceScheduler& scheduler() { return scheduler_; }

    ConsentFormOverlay& consentForm() { return consentForm_; }
    AdOverlay& advert() { return advert_; }
    BannerOverlay& banner() { return banner_; }
    const ConsentFormOverlay& consentForm() const { return consentForm_; }
    const AdOverlay& advert() const { return advert_; }
    const BannerOverlay& banner() const { return banner_; }

    // A consent form or a full-screen advert is on screen: taps are its own.
    bool IsModalShown() const;

    // Pumps at the engine's real time, then updates the overlays.
    void Advance(float dt, float unscaledDt) override;
    // The same at a given service time (hosts without a frame, tests).
    void Pump(double now);

    static constexpr const char* kConsentFile = "consent.json";
    static constexpr const char* kAdLogFile = "ads.jsonl";

private:
    ServiceScheduler scheduler_; // first: it outlives the services that schedule on it
    ConsentService consent_;
    AdNetwork ads_;
    AttributionService attribution_;
    ConsentFormOverlay consentForm_;
    AdOverlay advert_;
    BannerOverlay banner_;
};

} // namespace rf
