/*
 * Forwards the calls on an advert handle to the network behind it, holding a strong reference only
 * for the length of each call. Once the network is gone, CanShowAd answers false and Show and
 * Destroy return without effect.
 */
#include "platform/services/FullScreenAd.hpp"

#include "platform/services/AdNetworkCore.hpp"

namespace rf {

FullScreenAd::FullScreenAd(std::weak_ptr<AdNetworkCore> network, AdFormat format, AdSlot slot,
                           ResponseInfo response)
    : network_(std::move(network)), format_(format), slot_(slot), response_(std::move(response)) {}

bool FullScreenAd::CanShowAd() const {
    const auto network = network_.lock();
    return network && network->CanShow(*this);
}

void FullScreenAd::Show(RewardCallback onUserEarnedReward) {
    const auto network = network_.lock();
    if (!network) return;
    // The network keeps a reference to the advert while it is on screen.
    network->Show(shared_from_this(), std::move(onUserEarnedReward));
}

void FullScreenAd::Destroy() {
    if (const auto network = network_.lock()) network->Destroy(*this);
}

void FullScreenAd::SetEvents(FullScreenAdEvents events) {
    // Raise copies a handler under this mutex and calls it after unlocking, so a handler may
    // itself call SetEvents without a deadlock.
    std::lock_guard guard(eventsMutex_);
    events_ = std::move(events);
}

} // namespace rf
