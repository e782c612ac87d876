/*
 * Draws the consent form from the page the consent service reports and sends button taps back to
 * it. Sync polls the service's generation each frame and, on a change, copies the page and calls
 * Present, which builds the scene objects once and afterwards switches texts and buttons. A tap
 * changes the service alone; the screen follows at the next Sync that sees the new generation.
 * Sync has to run on the frame thread because it creates and changes scene objects.
 */
#include "platform/services/ConsentFormOverlay.hpp"

namespace rf {
namespace {

constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.65f};
constexpr Color kCard{0.98f, 0.98f, 0.99f, 1.0f};
constexpr Color kInk{0.10f, 0.11f, 0.14f, 1.0f};
constexpr Color kBody{0.30f, 0.32f, 0.37f, 1.0f};
constexpr Color kBlue{0.10f, 0.45f, 0.91f, 1.0f};
constexpr Color kPale{0.88f, 0.91f, 0.96f, 1.0f};
constexpr Color kClear{1.0f, 1.0f, 1.0f, 0.0f};

constexpr const char* kConsentTitle = "Ringfall asks for your consent to use your personal data";
constexpr const char* kConsentBody =
    "Ringfall and its advertising partners use data such as your device's advertising identifier to show "
    "personalised adverts and to measure them. You can change your choice at any time in the privacy "
    "options.";
constexpr const char* kOptionsTitle = "Manage options";
constexpr const char* kOptionsBody =
    "Choose whether Ringfall's advertising partners may use your data to personalise the adverts you see. "
    "Limited adverts that use no personal data are shown either way.";

} // namespace

ConsentFormOverlay::~ConsentFormOverlay() {
    if (!Engine::TryGet()) return; // the engine took the objects with it
    // Null when no form was ever shown, since Build runs on the first visible page.
    if (GameObject* root = root_.Get()) Destroy(*root);
}

void ConsentFormOverlay::Build() {
    using B = OverlayBuilder;
    GameObject& root = B::Root("ConsentFormOverlay", B::kConsentOrder);
    root_ = &root;
    canvas_ = root.GetComponent<Canvas>();
    // The dimmed backdrop takes every tap that misses the card's buttons: the form is modal.
    B::Fill(B::Element("Backdrop", root.transform(), B::Stretch()), kDim, true);
    GameObject& safe = B::Element("SafeArea", root.transform(), B::Stretch());
    safeArea_ = safe.GetComponent<RectTransform>();

    GameObject& card = B::Element("Card", safe.transform(), B::At({0.5f, 0.5f}, {0, 0}, {940, 1180}));
    B::Fill(card, kCard, true);
    Transform& c = card.transform();
    // Title and text start empty because Present fills them for the page before the root is made
    // active.
    title_ = &B::Label("Title", c, B::At({0.5f, 1}, {0, -150}, {840, 200}), "",
                       {.size = 54, .colour = kInk, .bold = true});
    body_ = &B::Label("Text", c, B::At({0.5f, 1}, {0, -420}, {840, 320}), "",
                      {.size = 36, .colour = kBody, .alignment = Alignment::UpperLeft});
    auto add = [&](const char* name, float y, const char* caption, Color fill, Color ink,
                   ConsentChoice choice) {
        Button& button = B::TextButton(name, c, B::At({0.5f, 0}, {0, y}, {760, 130}), caption, fill,
                                       {.size = 46, .colour = ink, .bold = true});
        // Capturing this is sound while the overlay lives: its destructor destroys the root, and
        // the buttons with it.
        button.onClick.AddListener([this, choice] { consent_.Choose(choice); });
        return Ref<GameObject>(button.gameObject());
    };
    // Buttons are 130 high and 160 apart (440, 280, 120), which leaves gaps of 30. Manage options
    // and Close share y = 120, so Present must keep exactly one of them active.
    consentButton_ = add("ConsentButton", 440, "Consent", kBlue, Color::White(), ConsentChoice::Consent);
    decline_ = add("DoNotConsentButton", 280, "Do not consent", kPale, kBlue, ConsentChoice::DoNotConsent);
    manage_ = add("ManageOptionsButton", 120, "Manage options", kClear, kBlue, ConsentChoice::ManageOptions);
    close_ = add("CloseButton", 120, "Close", kClear, kBlue, ConsentChoice::Close);
}

void ConsentFormOverlay::Sync() {
    // Read the generation before the page. If the page changes in between, the newer page is drawn
    // now and once more next frame; in the other order an old page could be stored with the new
    // generation and stay on screen.
    const uint64_t generation = consent_.FormGeneration();
    if (generation != seenGeneration_) {
        seenGeneration_ = generation;
        page_ = consent_.ShownPage();
        Present();
    }
    // Fitted every frame while a form is up, not just on a page change, so the card follows
    // changes of the screen or safe area.
    if (page_ != ConsentFormPage::None && root_) OverlayBuilder::Fit(*canvas_, *safeArea_);
}

void ConsentFormOverlay::Present() {
    if (page_ == ConsentFormPage::None) {
        // Hidden rather than destroyed, so the next form reuses the same objects.
        if (GameObject* root = root_.Get()) root->SetActive(false);
        return;
    }
    if (!root_) Build();
    const bool consentPage = page_ == ConsentFormPage::Consent;
    title_->text = consentPage ? kConsentTitle : kOptionsTitle;
    body_->text = consentPage ? kConsentBody : kOptionsBody;
    manage_->SetActive(consentPage);
    close_->SetActive(!consentPage);
    root_->SetActive(true);
}

GameObject* ConsentFormOverlay::button(ConsentChoice choice) const {
    // The button objects outlive a dismissed form, so the page, not the reference, decides whether
    // a button counts as shown.
    if (page_ == ConsentFormPage::None) return nullptr;
    switch (choice) {
    case ConsentChoice::Consent:
        return consentButton_.Get();
    case ConsentChoice::DoNotConsent:
        return decline_.Get();
    case ConsentChoice::ManageOptions:
        return page_ == ConsentFormPage::Consent ? manage_.Get() : nullptr;
    case ConsentChoice::Close:
        return page_ == ConsentFormPage::Options ? close_.Get() : nullptr;
    }
    return nullptr;
}

} // namespace rf
