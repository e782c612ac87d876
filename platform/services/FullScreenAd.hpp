#pragma once
// One loaded app-open, interstitial or rewarded advert of the simulated network. It can be
// shown once; showing puts the test advert on screen (AdOverlay) until the player closes it.
// Its events are raised on the services' worker thread:
//   opened at once; impression and paid once it has been on screen for the configured time
//   (closing earlier records none); a rewarded advert records its impression, then raises the
//   reward callback, when its countdown reaches zero, so closing it earlier earns nothing by
//   either sign; closed when the player closes it; failed instead of all of these when it
//   cannot be shown.
// The handle may outlive the network: every call then does nothing.
#include "platform/services/AdTypes.hpp"

#include <memory>
#include <mutex>

namespace rf {

class AdNetworkCore;

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    // Made by the network when a load succeeds.
    FullScreenAd(std::weak_ptr<AdNetworkCore> network, AdFormat format, AdSlot slot, ResponseInfo response);

    AdFormat format() const { return format_; }
    AdSlot slot() const { return slot_; }
    // Loaded, not yet shown and not destroyed.
    bool CanShowAd() const;
    // Any format; the reward callback only matters for a rewarded advert.
    void Show(RewardCallback onUserEarnedReward = nullptr);
    // No event is raised after this; an advert on screen is taken off it.
    void Destroy();
    const ResponseInfo& GetResponseInfo() const { return response_; }

    // Any thread; replaces the handlers set before.
    void SetEvents(FullScreenAdEvents events);

private:
    friend class AdNetworkCore;

    template <class... Args, class... Values>
    void Raise(std::function<void(Args...)> FullScreenAdEvents::*event, const Values&... values) {
        std::function<void(Args...)> handler;
        {
            std::lock_guard guard(eventsMutex_);
            handler = events_.*event;
        }
        if (handler) handler(values...);
    }

    const std::weak_ptr<AdNetworkCore> network_;
    const AdFormat format_;
    const AdSlot slot_;
    const ResponseInfo response_;

    // Guarded by the network's lock.
    bool used_ = false;
    bool destroyed_ = false;

    std::mutex eventsMutex_;
    FullScreenAdEvents events_;
};

} // namespace rf
