/*
 * Passes each call of the public ad interface on to a core object, which holds the settings and
 * does the work. This class keeps no state beyond its shared pointer to that core, so a change of
 * behaviour belongs in the core and not here.
 */
#include "platform/services/AdNetwork.hpp"

#include "platform/services/AdNetworkCore.hpp"

namespace rf {

AdNetwork::AdNetwork(ServiceScheduler& scheduler, AdSettings settings, std::filesystem::path adLog,
                     uint64_t seed)
    : core_(std::make_shared<AdNetworkCore>(scheduler, std::move(settings), std::move(adLog), seed)) {}

// Gives up only this object's share of the core, which lives on for as long as another shared
// pointer holds it.
AdNetwork::~AdNetwork() = default;

void AdNetwork::Initialize(InitializationCompletion completion) {
    core_->Initialize(std::move(completion));
}

bool AdNetwork::IsInitialized() const {
    return core_->IsInitialized();
}

// The request is accepted but not used: the format and unit id alone describe the load to the
// core.
void AdNetwork::LoadAd(AdFormat format, std::string_view unitId, const AdRequest& /*request*/,
                       AdLoadCompletion completion) {
    core_->Load(format, unitId, std::move(completion));
}

std::shared_ptr<BannerView> AdNetwork::CreateBannerView(std::string_view unitId, AdSize size,
                                                        AdPosition position) {
    return core_->CreateBanner(unitId, size, position);
}

bool AdNetwork::IsFullScreenAdShown() const {
    return core_->IsFullScreenAdShown();
}

ShownAdView AdNetwork::ShownAd() const {
    return core_->ShownAd();
}

void AdNetwork::CloseShownAd() {
    core_->CloseShownAd();
}

BannerViewState AdNetwork::VisibleBanner() const {
    return core_->VisibleBanner();
}

void AdNetwork::ClickBanner() {
    core_->ClickBanner();
}

uint64_t AdNetwork::ViewGeneration() const {
    return core_->ViewGeneration();
}

double AdNetwork::Now() const {
    return core_->Now();
}

const AdSettings& AdNetwork::settings() const {
    return core_->settings();
}

} // namespace rf
