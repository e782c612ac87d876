#pragma once
// The banner on screen: a strip labelled as a test advert at the bottom (or top) of the
// screen's safe area, as high as the banner's size. A tap on it is a click. Not modal: the
// rest of the screen stays the game's.
#include "platform/services/AdNetwork.hpp"
#include "platform/services/OverlayBuilder.hpp"

#include <optional>

namespace rf {

class BannerOverlay {
public:
    explicit BannerOverlay(AdNetwork& network) : network_(network) {}
    ~BannerOverlay();
    BannerOverlay(const BannerOverlay&) = delete;
    BannerOverlay& operator=(const BannerOverlay&) = delete;

    // Frame thread, once per frame, after the services' deliveries.
    void Sync();

    bool shown() const { return state_.visible; }
    GameObject* strip() const { return strip_.Get(); }
    // Screen pixels, origin bottom-left; none while no banner is visible.
    std::optional<Rect> StripRect() const { return OverlayBuilder::PixelRect(strip_.Get()); }

private:
    void Build();
    void Present();

    AdNetwork& network_;
    uint64_t seenGeneration_ = ~uint64_t(0);
    BannerViewState state_;

    Ref<GameObject> root_;
    Ref<GameObject> strip_;
    Ref<Canvas> canvas_;
    Ref<RectTransform> safeArea_;
};

} // namespace rf
