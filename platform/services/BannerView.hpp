#pragma once
// A banner of the simulated network: a strip at the bottom of the screen inside the safe area
// (BannerOverlay). It shows once a load has succeeded, unless hidden; it records an impression
// once it has been visible for the configured time after each load, and a tap on it is a click.
// Events are raised on the services' worker thread. The handle may outlive the network: every
// call then does nothing.
#include "platform/services/AdTypes.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace rf {

class AdNetworkCore;

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    // Made by the network (AdNetwork::CreateBannerView).
    BannerView(std::weak_ptr<AdNetworkCore> network, std::string unitId, std::optional<AdSlot> slot,
               AdSize size, AdPosition position);

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();
    ResponseInfo GetResponseInfo() const;
    bool IsVisible() const;
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }

    // Any thread; replaces the handlers set before.
    void SetEvents(BannerEvents events);

private:
    friend class AdNetworkCore;

    template <class... Args, class... Values>
    void Raise(std::function<void(Args...)> BannerEvents::*event, const Values&... values) {
        std::function<void(Args...)> handler;
        {
            std::lock_guard guard(eventsMutex_);
            handler = events_.*event;
        }
        if (handler) handler(values...);
    }

    const std::weak_ptr<AdNetworkCore> network_;
    const std::string unitId_; // matched against the settings; never logged
    const std::optional<AdSlot> slot_;
    const AdSize size_;
    const AdPosition position_;

    // Guarded by the network's lock.
    bool loaded_ = false;
    bool hidden_ = false;
    bool destroyed_ = false;
    bool impressionRecorded_ = false; // for the current load
    uint64_t impressionTicket_ = 0;
    uint64_t shownOrder_ = 0; // the latest banner to become visible is the one drawn
    ResponseInfo response_;

    std::mutex eventsMutex_;
    BannerEvents events_;
};

} // namespace rf
