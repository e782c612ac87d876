#pragma once
// The consent form on screen: a modal card over a dimmed screen with a title, a short text and
// the buttons "Consent", "Do not consent" and "Manage options"; the options page (also the
// privacy-options form) has "Consent", "Do not consent" and "Close". Built on the frame thread
// the first time a form shows; its buttons answer the consent service.
#include "platform/services/ConsentService.hpp"
#include "platform/services/OverlayBuilder.hpp"

#include <optional>

namespace rf {

class ConsentFormOverlay {
public:
    explicit ConsentFormOverlay(ConsentService& consent) : consent_(consent) {}
    ~ConsentFormOverlay();
    ConsentFormOverlay(const ConsentFormOverlay&) = delete;
    ConsentFormOverlay& operator=(const ConsentFormOverlay&) = delete;

    // Frame thread, once per frame, after the services' deliveries.
    void Sync();

    ConsentFormPage page() const { return page_; }
    bool shown() const { return page_ != ConsentFormPage::None; }
    // The button for a choice on the page shown, or null (Manage options exists on the consent
    // page only, Close on the options page only).
    GameObject* button(ConsentChoice choice) const;
    // Screen pixels, origin bottom-left; none when that button is not on screen.
    std::optional<Rect> ButtonRect(ConsentChoice choice) const {
        return OverlayBuilder::PixelRect(button(choice));
    }

private:
    void Build();
    void Present();

    ConsentService& consent_;
    uint64_t seenGeneration_ = ~uint64_t(0);
    ConsentFormPage page_ = ConsentFormPage::None;

    Ref<GameObject> root_;
    Ref<Canvas> canvas_;
    Ref<RectTransform> safeArea_;
    Ref<Text> title_;
    Ref<Text> body_;
    Ref<GameObject> consentButton_;
    Ref<GameObject> decline_;
    Ref<GameObject> manage_;
    Ref<GameObject> close_;
};

} // namespace rf
