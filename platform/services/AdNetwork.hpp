#pragma once
// The mobile advertising SDK, simulated: initialisation, loads of app-open, interstitial and
// rewarded adverts (FullScreenAd) and banners (BannerView), each answered after a latency
// drawn from the settings with the slot's fill rate and failure switches. Completions and
// events are raised on the services' worker thread at a deterministic point of a frame (see
// ServiceScheduler); the game hands them to its frame thread itself. Every call and event is
// written to the ad log (AdLog); unit ids never are.
//
// How the game uses it (the ad manager):
//   AdNetwork& network = services.ads();
//   network.Initialize([&](const InitializationStatus&) { /* hand LoadAllAds to the frame thread */ });
//   network.LoadAd(AdFormat::AppOpen, settings.slot(AdSlot::AppOpen).unitId, AdRequest{},
//       [&](std::shared_ptr<FullScreenAd> ad, const std::optional<LoadAdError>& error) {
//           if (error) { /* warning with error->ToString() */ return; }
//           ad->SetEvents({.onAdFullScreenContentClosed = [&] { /* to the frame thread */ }});
//           /* keep ad; later: if (ad->CanShowAd()) ad->Show(); */ });
//   auto banner = network.CreateBannerView(bannerUnit, AdSize::LandscapeAnchoredAdaptive(AdSize::kFullWidth),
//                                          AdPosition::Bottom);
//   banner->SetEvents({...}); banner->LoadAd(AdRequest{});     // visible once loaded
//   rewarded->Show([](const AdReward& reward) { /* only when watched to the end */ });
#include "platform/services/AdTypes.hpp"
#include "platform/services/BannerView.hpp"
#include "platform/services/FullScreenAd.hpp"
#include "platform/services/ServiceScheduler.hpp"

#include <filesystem>
#include <memory>
#include <string_view>

namespace rf {

class AdNetworkCore;

class AdNetwork {
public:
    // `adLog` is <data-dir>/ads.jsonl (empty: no ad log). `seed` starts the network's own
    // random source, which draws every latency and fill.
    AdNetwork(ServiceScheduler& scheduler, AdSettings settings, std::filesystem::path adLog, uint64_t seed);
    ~AdNetwork();
    AdNetwork(const AdNetwork&) = delete;
    AdNetwork& operator=(const AdNetwork&) = delete;

    // Any thread. The completion comes after the settings' latency, or never when the
    // settings say initialisation never completes.
    void Initialize(InitializationCompletion completion);
    bool IsInitialized() const;
    // Any thread. App-open, interstitial or rewarded; a unit the settings do not hold for that
    // format fails with an invalid-request error.
    void LoadAd(AdFormat format, std::string_view unitId, const AdRequest& request,
                AdLoadCompletion completion);
    std::shared_ptr<BannerView> CreateBannerView(std::string_view unitId, AdSize size, AdPosition position);

    // The player's side (frame thread): what the overlays draw and what their buttons do.
    bool IsFullScreenAdShown() const;
    ShownAdView ShownAd() const;
    void CloseShownAd();
    BannerViewState VisibleBanner() const;
    void ClickBanner();
    uint64_t ViewGeneration() const; // changes whenever what the overlays draw changes
    double Now() const;              // the service clock the countdowns run on

    const AdSettings& settings() const;

private:
    std::shared_ptr<AdNetworkCore> core_;
};

} // namespace rf
