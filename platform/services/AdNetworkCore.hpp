#pragma once
// The simulated ad network's state, shared by the network and the adverts it hands out (they
// hold it weakly, so a handle that outlives the network is harmless). One lock guards it; no
// game callback is ever called under it. Every completion and event is scheduled on the
// services' scheduler, owned by this core, and written to the ad log when it is raised.
#include "platform/core/Random.hpp"
#include "platform/services/AdLog.hpp"
#include "platform/services/AdTypes.hpp"
#include "platform/services/ServiceScheduler.hpp"

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace rf {

class AdNetworkCore : public std::enable_shared_from_this<AdNetworkCore> {
public:
    AdNetworkCore(ServiceScheduler& scheduler, AdSettings settings, std::filesystem::path logFile,
                  uint64_t seed);
    ~AdNetworkCore();
    AdNetworkCore(const AdNetworkCore&) = delete;
    AdNetworkCore& operator=(const AdNetworkCore&) = delete;

    void Initialize(InitializationCompletion completion);
    bool IsInitialized() const;
    void Load(AdFormat format, std::string_view unitId, AdLoadCompletion completion);

    bool CanShow(const FullScreenAd& ad) const;
    void Show(const std::shared_ptr<FullScreenAd>& ad, RewardCallback onReward);
    void Destroy(FullScreenAd& ad);

    std::shared_ptr<BannerView> CreateBanner(std::string_view unitId, AdSize size, AdPosition position);
    void LoadBanner(const std::shared_ptr<BannerView>& banner);
    void SetBannerHidden(const std::shared_ptr<BannerView>& banner, bool hidden);
    void DestroyBanner(BannerView& banner);
    bool BannerVisible(const BannerView& banner) const;
    ResponseInfo BannerResponse(const BannerView& banner) const;

    // The player's side (frame thread).
    bool IsFullScreenAdShown() const;
    ShownAdView ShownAd() const;
    void CloseShownAd();
    BannerViewState VisibleBanner() const;
    void ClickBanner();
    uint64_t ViewGeneration() const { return generation_.load(std::memory_order_acquire); }

    const AdSettings& settings() const { return settings_; }
    double Now() const { return scheduler_.Now(); }

private:
    void Deliver(double seconds, std::function<void()> work);
    ServiceScheduler::Ticket DeliverTicket(double seconds, std::function<void()> work);
    void FailLoad(AdFormat format, std::optional<AdSlot> slot, LoadAdError error,
                  const AdLoadCompletion& completion);
    void FailShow(const std::shared_ptr<FullScreenAd>& ad, AdError error);
    void RecordImpression(AdFormat format, AdSlot slot, const std::function<void(const AdValue&)>& paid,
                          const std::function<void()>& impression);
    void BannerVisibilityChangedLocked(const std::shared_ptr<BannerView>& banner, bool wasVisible);
    static bool VisibleLocked(const BannerView& banner);
    ResponseInfo NextResponseLocked(AdSlot slot);
    void TakeDownLocked();
    void Changed() { generation_.fetch_add(1, std::memory_order_acq_rel); }

    ServiceScheduler& scheduler_;
    const AdSettings settings_;
    const AdLog log_;

    mutable std::mutex mutex_;
    RandomSource random_;
    bool initialized_ = false;
    uint64_t nextResponse_ = 1;
    uint64_t nextShownOrder_ = 1;

    // The full-screen advert on screen, and what it still has to raise.
    std::shared_ptr<FullScreenAd> shown_;
    double shownAt_ = 0.0;
    RewardCallback onReward_;
    bool rewardEarned_ = false;
    ServiceScheduler::Ticket impressionTicket_ = 0;
    ServiceScheduler::Ticket rewardTicket_ = 0;

    std::vector<std::weak_ptr<BannerView>> banners_;
    std::atomic<uint64_t> generation_{0};
};

} // namespace rf
