#pragma once
// The test advert on screen: a full-screen overlay, clearly labelled as a test advert, with
// what kind it is, a countdown (number and bar) and a close button. Closing a rewarded advert
// before the countdown ends earns nothing; the caption says so. Built on the frame thread the
// first time an advert shows, then shown and hidden as adverts come and go.
#include "platform/services/AdNetwork.hpp"
#include "platform/services/OverlayBuilder.hpp"

#include <optional>

namespace rf {

class AdOverlay {
public:
    explicit AdOverlay(AdNetwork& network) : network_(network) {}
    ~AdOverlay();
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    // Frame thread, once per frame, after the services' deliveries.
    void Sync();

    bool shown() const { return view_.shown; }
    // The countdown has reached zero (for a rewarded advert: the reward is earned).
    bool finished() const;
    GameObject* closeButton() const { return close_.Get(); }
    // Screen pixels, origin bottom-left; none while no advert is shown.
    std::optional<Rect> CloseButtonRect() const { return OverlayBuilder::PixelRect(close_.Get()); }

private:
    void Build();
    void Present();
    void Tick();

    AdNetwork& network_;
    uint64_t seenGeneration_ = ~uint64_t(0);
    ShownAdView view_;
    int shownSeconds_ = -1;
    bool shownEarned_ = false;

    Ref<GameObject> root_;
    Ref<GameObject> close_;
    Ref<Canvas> canvas_;
    Ref<RectTransform> safeArea_;
    Ref<Text> title_;
    Ref<Text> countdown_;
    Ref<Text> caption_;
    Ref<Image> bar_;
};

} // namespace rf
