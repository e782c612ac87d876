/*
 * Draws the full-screen test advert and keeps it in step with the network by polling. Sync
 * compares the network's generation with the last one seen and, on a change, takes a new view and
 * lets Present build, show or hide the objects. While an advert is shown, Tick then updates the
 * layout, bar, number and caption each frame. The close button only informs the network; the
 * overlay disappears when a later Sync reads a view with nothing shown.
 */
#include "platform/services/AdOverlay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rf {
namespace {

constexpr Color kBackdrop{0.07f, 0.08f, 0.11f, 1.0f};
constexpr Color kBadge{1.0f, 0.80f, 0.15f, 1.0f};
constexpr Color kInk{0.07f, 0.08f, 0.11f, 1.0f};
constexpr Color kGrey{0.62f, 0.66f, 0.72f, 1.0f};
constexpr Color kTrack{1.0f, 1.0f, 1.0f, 0.15f};
constexpr Color kCloseFill{1.0f, 1.0f, 1.0f, 0.9f};

const char* TitleOf(AdFormat format) {
    switch (format) {
    case AdFormat::AppOpen:
        return "App-open test advert";
    case AdFormat::Rewarded:
        return "Rewarded test advert";
    case AdFormat::Banner:
    case AdFormat::Interstitial:
        break;
    }
    return "Interstitial test advert";
}

} // namespace

AdOverlay::~AdOverlay() {
    if (!Engine::TryGet()) return; // the engine took the objects with it
    if (GameObject* root = root_.Get()) Destroy(*root);
}

// The backdrop hangs from the root, not the safe area, so it covers the whole canvas while the
// text and button stay inside the area that Fit adjusts.
void AdOverlay::Build() {
    using B = OverlayBuilder;
    GameObject& root = B::Root("TestAdvertOverlay", B::kAdvertOrder);
    root_ = &root;
    canvas_ = root.GetComponent<Canvas>();
    // The backdrop takes every tap that misses the close button.
    B::Fill(B::Element("Backdrop", root.transform(), B::Stretch()), kBackdrop, true);
    GameObject& safe = B::Element("SafeArea", root.transform(), B::Stretch());
    safeArea_ = safe.GetComponent<RectTransform>();
    Transform& area = safe.transform();

    GameObject& badge = B::Element("TestAdBadge", area, B::At({0, 1}, {150, -80}, {240, 84}));
    B::Fill(badge, kBadge, false);
    B::Label("Text", badge.transform(), B::Stretch(), "TEST AD", {.size = 44, .colour = kInk, .bold = true});

    close_ = &B::TextButton("CloseButton", area, B::At({1, 1}, {-130, -80}, {200, 110}), "Close", kCloseFill,
                            {.size = 46, .colour = kInk, .bold = true})
                  .gameObject();
    // The listener captures this, so the objects must not outlive the overlay; the destructor
    // destroys them while the engine exists.
    close_->GetComponent<Button>()->onClick.AddListener([this] { network_.CloseShownAd(); });

    title_ =
        &B::Label("Title", area, B::At({0.5f, 0.5f}, {0, 420}, {1000, 120}), "", {.size = 72, .bold = true});
    B::Label("Subtitle", area, B::At({0.5f, 0.5f}, {0, 320}, {1000, 80}),
             "Ringfall's simulated ad network: no real advert is shown.", {.size = 36, .colour = kGrey});
    countdown_ = &B::Label("Countdown", area, B::At({0.5f, 0.5f}, {0, 60}, {600, 300}), "",
                           {.size = 240, .bold = true});
    GameObject& track = B::Element("CountdownTrack", area, B::At({0.5f, 0.5f}, {0, -160}, {800, 28}));
    B::Fill(track, kTrack, false);
    bar_ = &B::Fill(B::Element("CountdownBar", track.transform(), B::Stretch()), kBadge, false);
    bar_->type = Image::Type::Filled;
    bar_->fillMethod = Image::FillMethod::Horizontal;
    caption_ = &B::Label("Caption", area, B::At({0.5f, 0.5f}, {0, -280}, {1000, 140}), "",
                         {.size = 44, .colour = Color::White()});
}

// seenGeneration_ starts at the largest 64-bit value, so the first call takes a view even if
// nothing has changed yet.
void AdOverlay::Sync() {
    const uint64_t generation = network_.ViewGeneration();
    if (generation != seenGeneration_) {
        // The generation is read before the view. A change that falls between the two reads is
        // picked up again by the next Sync; in the other order it could be missed.
        seenGeneration_ = generation;
        view_ = network_.ShownAd();
        Present();
    }
    if (view_.shown) Tick();
}

void AdOverlay::Present() {
    if (!view_.shown) {
        // The objects are hidden and kept, so the next advert reuses them instead of building
        // again.
        if (GameObject* root = root_.Get()) root->SetActive(false);
        return;
    }
    if (!root_) Build();
    title_->text = TitleOf(view_.format);
    // Tick does not produce a negative number, so -1 forces it to write the texts for the new
    // view.
    shownSeconds_ = -1;
    shownEarned_ = false;
    root_->SetActive(true);
}

// A rewarded advert is finished when the reward has been granted, whatever the clock says. Others
// go by time: shown at 100 s with 4 s to watch, one is finished from 104 s.
bool AdOverlay::finished() const {
    if (!view_.shown) return false;
    if (view_.format == AdFormat::Rewarded) return view_.rewardEarned;
    return network_.Now() - view_.shownAt >= view_.watchSeconds;
}

void AdOverlay::Tick() {
    if (!root_) return; // taken down with the scenes at shutdown
    OverlayBuilder::Fit(*canvas_, *safeArea_);
    // Rounded up for display, so 9.2 s left reads 10. At 0.0 s left an interstitial reads 0, but a
    // rewarded advert holds at 1 until rewardEarned arrives and then reads 0.
    const double remaining = std::max(0.0, view_.watchSeconds - (network_.Now() - view_.shownAt));
    const bool rewarded = view_.format == AdFormat::Rewarded;
    // A rewarded countdown shows zero only once the network has granted the reward.
    const int seconds =
        rewarded && view_.rewardEarned ? 0 : std::max(int(std::ceil(remaining)), rewarded ? 1 : 0);
    // The bar moves every frame: 4 s into a 10 s advert it is 0.6 full. The test avoids dividing
    // by zero.
    bar_->SetFillAmount(view_.watchSeconds > 0 ? float(remaining / view_.watchSeconds) : 0.0f);
    // The texts are rewritten only when the whole second or the reward state changes.
    if (seconds == shownSeconds_ && view_.rewardEarned == shownEarned_) return;
    shownSeconds_ = seconds;
    shownEarned_ = view_.rewardEarned;
    char number[16];
    std::snprintf(number, sizeof number, "%d", seconds);
    countdown_->text.assign(number);
    char text[96];
    // Points either at the formatted buffer or at a literal, so the fixed captions need no copy
    // into the buffer.
    const char* caption = text;
    if (rewarded && view_.rewardEarned)
        caption = "Reward earned: close the advert";
    else if (rewarded)
        std::snprintf(text, sizeof text, "Reward in %d s. Closing now earns nothing.", seconds);
    else if (seconds > 0)
        std::snprintf(text, sizeof text, "Advert ends in %d s", seconds);
    else
        caption = "Advert finished: close it";
    caption_->text.assign(caption);
}

} // namespace rf
