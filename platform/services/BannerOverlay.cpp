/*
 * Draws the simulated banner as a strip inside the safe area and passes clicks on it to the ad
 * network. Sync polls the network's view generation and calls Present only when it changes;
 * Present builds the objects for the first visible banner, then reuses, places or hides them.
 */
#include "platform/services/BannerOverlay.hpp"

namespace rf {
namespace {

constexpr Color kStrip{0.93f, 0.94f, 0.96f, 1.0f};
constexpr Color kBadge{1.0f, 0.80f, 0.15f, 1.0f};
constexpr Color kInk{0.10f, 0.11f, 0.14f, 1.0f};

} // namespace

BannerOverlay::~BannerOverlay() {
    if (!Engine::TryGet()) return; // the engine took the objects with it
    if (GameObject* root = root_.Get()) Destroy(*root);
}

void BannerOverlay::Build() {
    using B = OverlayBuilder;
    GameObject& root = B::Root("TestBannerOverlay", B::kBannerOrder);
    root_ = &root;
    canvas_ = root.GetComponent<Canvas>();
    GameObject& safe = B::Element("SafeArea", root.transform(), B::Stretch());
    safeArea_ = safe.GetComponent<RectTransform>();
    GameObject& strip = B::Element("Banner", safe.transform(), B::Stretch());
    strip_ = &strip;
    B::Fill(strip, kStrip, true);
    strip.AddComponent<Button>().onClick.AddListener([this] { network_.ClickBanner(); });
    GameObject& badge =
        B::Element("TestAdBadge", strip.transform(), {{0, 0.5f}, {0, 0.5f}, {24, 0}, {170, 64}, {0, 0.5f}});
    B::Fill(badge, kBadge, false);
    B::Label("Text", badge.transform(), B::Stretch(), "TEST AD", {.size = 32, .colour = kInk, .bold = true});
    B::Label("Text", strip.transform(), {{0, 0}, {1, 1}, {100, 0}, {-260, 0}}, "Ringfall simulated banner",
             {.size = 38, .colour = kInk});
}

void BannerOverlay::Sync() {
    // Read before the state: a change landing between the two calls gives the next Sync a
    // different generation, so it is fetched again.
    const uint64_t generation = network_.ViewGeneration();
    if (generation != seenGeneration_) {
        seenGeneration_ = generation;
        state_ = network_.VisibleBanner();
        Present();
    }
    // Fitted on every Sync while visible, not just after a change. The root check keeps the canvas
    // and safe area from being used before Build has set them.
    if (state_.visible && root_) OverlayBuilder::Fit(*canvas_, *safeArea_);
}

void BannerOverlay::Present() {
    // Hiding keeps the objects for the next banner; if none were built, nothing is created.
    if (!state_.visible) {
        if (GameObject* root = root_.Get()) root->SetActive(false);
        return;
    }
    if (!root_) Build();
    RectTransform& rect = *strip_->GetComponent<RectTransform>();
    const bool bottom = state_.position == AdPosition::Bottom;
    const float height = float(state_.size.height) * OverlayBuilder::kUnitsPerDp;
    const bool fullWidth = state_.size.width == AdSize::kFullWidth;
    // With anchors at 0 and 1 the size is relative to the parent's width, so 0 fills it. A
    // 320-wide banner has both anchors at 0.5 and takes 320 * kUnitsPerDp as its actual width.
    const float width = fullWidth ? 0.0f : float(state_.size.width) * OverlayBuilder::kUnitsPerDp;
    rect.anchorMin = {fullWidth ? 0.0f : 0.5f, bottom ? 0.0f : 1.0f};
    rect.anchorMax = {fullWidth ? 1.0f : 0.5f, bottom ? 0.0f : 1.0f};
    // The pivot sits on the same edge as the anchors, so the strip grows inward from the top or
    // bottom at offset 0.
    rect.pivot = {0.5f, bottom ? 0.0f : 1.0f};
    rect.anchoredPosition = {0, 0};
    rect.sizeDelta = {width, height};
    root_->SetActive(true);
}

} // namespace rf
