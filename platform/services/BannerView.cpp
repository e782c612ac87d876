/*
 * Forwards a banner handle's calls to the ad network core, which keeps the load, visibility and
 * response state. Each forwarding call first locks the weak pointer, so the core stays alive until
 * that call returns. LoadAd, Show and Hide hand over shared_from_this, so a shared_ptr must
 * already own the handle.
 */
#include "platform/services/BannerView.hpp"

#include "platform/services/AdNetworkCore.hpp"

namespace rf {

BannerView::BannerView(std::weak_ptr<AdNetworkCore> network, std::string unitId, std::optional<AdSlot> slot,
                       AdSize size, AdPosition position)
    : network_(std::move(network)), unitId_(std::move(unitId)), slot_(slot), size_(size),
      position_(position) {}

void BannerView::LoadAd(const AdRequest& /*request*/) {
    if (const auto network = network_.lock()) network->LoadBanner(shared_from_this());
}

void BannerView::Show() {
    if (const auto network = network_.lock()) network->SetBannerHidden(shared_from_this(), false);
}

void BannerView::Hide() {
    if (const auto network = network_.lock()) network->SetBannerHidden(shared_from_this(), true);
}

void BannerView::Destroy() {
    if (const auto network = network_.lock()) network->DestroyBanner(*this);
}

ResponseInfo BannerView::GetResponseInfo() const {
    const auto network = network_.lock();
    return network ? network->BannerResponse(*this) : ResponseInfo{};
}

bool BannerView::IsVisible() const {
    const auto network = network_.lock();
    return network && network->BannerVisible(*this);
}

void BannerView::SetEvents(BannerEvents events) {
    // This mutex is the one Raise copies a handler under, so a handler copied before the swap can
    // still run after it.
    std::lock_guard guard(eventsMutex_);
    events_ = std::move(events);
}

} // namespace rf
