#include "content/ScreensBuilder.hpp"

#include "content/IconArt.hpp"
#include "game/common/PrefKeys.hpp"
#include "game/screens/CanvasFit.hpp"
#include "game/screens/GameUI.hpp"
#include "game/screens/IgnoreUI.hpp"
#include "game/screens/PanelFadeIn.hpp"
#include "game/screens/SafeArea.hpp"
#include "game/screens/SettingsMenu.hpp"
#include "game/screens/SettingsMenuItem.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/CanvasGroup.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace content {
namespace {

using rf::Vec2;

// ---------------------------------------------------------------- elements

struct Layout {
    // Anchors are fractions of the parent with y up. Where the two anchors coincide, size is the
    // element's size; where they differ, it is added to the span between them. The helpers below
    // fill these fields by position, so their order matters.
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

// Fills the parent less the inset on every side. An inset of 7 gives a size of -14, so inside the
// 480 by 44 level slider the fill is 466 by 30.
Layout Stretch(float inset = 0.0f) {
    return {{0, 0}, {1, 1}, {0, 0}, {-2 * inset, -2 * inset}};
}
// The pivot stays in the middle, so position is the distance from the anchor to the element's
// centre. The level progress, 130 high at -190 from the top, covers 125 to 255 below that edge.
Layout At(Vec2 anchor, Vec2 position, Vec2 size) {
    return {anchor, anchor, position, size};
}
Layout Centre(Vec2 position, Vec2 size) {
    return At({0.5f, 0.5f}, position, size);
}

constexpr Vec2 kTop{0.5f, 1.0f}, kBottom{0.5f, 0.0f};

// Names stay within a string's own room (15 characters): the screens are made at every load.
rf::GameObject& Element(rf::Scene& scene, const char* name, rf::Transform& parent, const Layout& layout) {
    rf::GameObject& object = scene.CreateObject(name, &parent);
    auto& rect = object.AddComponent<rf::RectTransform>();
    rect.anchorMin = layout.anchorMin;
    rect.anchorMax = layout.anchorMax;
    rect.anchoredPosition = layout.position;
    rect.sizeDelta = layout.size;
    rect.pivot = layout.pivot;
    return object;
}

// A null sprite is allowed: with a clear colour it makes an unseen area that can still take taps.
// Pictures that are mere decoration must have raycastTarget turned off by the caller.
rf::Image& AddImage(rf::GameObject& object, std::shared_ptr<rf::Sprite> sprite, rf::Color colour = kWhite) {
    auto& image = object.AddComponent<rf::Image>();
    image.sprite = std::move(sprite);
    image.color = colour;
    return image;
}

// Callers name these fields in designated initialisers, which must follow the declaration order,
// so reordering them breaks the calls.
struct TextStyle {
    int size = 48;
    rf::Color colour = kWhite;
    bool bold = true;
    bool outline = false;
    rf::Alignment alignment = rf::Alignment::MiddleCenter;
};

rf::Text& AddText(rf::GameObject& object, std::string_view text, const TextStyle& style) {
    auto& label = object.AddComponent<rf::Text>();
    label.SetText(text);
    label.fontSize = style.size;
    label.color = style.colour;
    label.fontStyle = style.bold ? rf::FontStyle::Bold : rf::FontStyle::Normal;
    label.alignment = style.alignment;
    if (style.outline) {
        auto& outline = object.AddComponent<rf::Outline>();
        outline.effectColor = WithAlpha(kInk, 0.55f);
        const float d = std::max(2.0f, float(style.size) / 28.0f);
        outline.effectDistance = {d, -d};
    }
    return label;
}

// A label that taps pass through (it is not a target of the pointer ray-cast).
rf::Text& Label(rf::Scene& scene, const char* name, rf::Transform& parent, const Layout& layout,
                std::string_view text, const TextStyle& style) {
    rf::Text& label = AddText(Element(scene, name, parent, layout), text, style);
    label.raycastTarget = false;
    return label;
}

// A dark rounded backing behind a line of text that lies over the bright scene, so the text
// reads on every theme; taps pass through it.
void Backing(rf::Scene& scene, rf::Transform& parent, const Layout& layout) {
    static const std::shared_ptr<rf::Sprite> pill = Pill({640, 150}, 56.0f);
    rf::GameObject& backing = Element(scene, "Backing", parent, layout);
    AddImage(backing, pill, WithAlpha(kInk, 0.62f)).raycastTarget = false;
}

// A panel that fades in each time it is shown, after a wait (game seconds).
void FadeInWhenShown(rf::GameObject& panel, float delay, float duration) {
    panel.AddComponent<rf::CanvasGroup>();
    panel.AddComponent<game::PanelFadeIn>(game::PanelFadeInDesc{.delay = delay, .duration = duration});
}

// Picture and button share one object, so the picture is the button's tap area and can be fetched
// from the button, as the settings items do.
rf::Button& IconButton(rf::Scene& scene, const char* name, rf::Transform& parent, const Layout& layout,
                       std::shared_ptr<rf::Sprite> sprite) {
    rf::GameObject& object = Element(scene, name, parent, layout);
    AddImage(object, std::move(sprite));
    return object.AddComponent<rf::Button>();
}

// A layer of a panel kept clear of notches, rounded corners and system bars: the part of the
// panel between the anchors, moved inward by the safe area's inset on each edge it touches.
rf::Transform& SafeLayer(rf::Scene& scene, const char* name, rf::Transform& panel, Vec2 anchorMin,
                         Vec2 anchorMax) {
    rf::GameObject& layer = Element(scene, name, panel, {anchorMin, anchorMax, {0, 0}, {0, 0}});
    // Only edges that lie on the panel's border are moved. For a layer from {0, 0.75} to {1, 1}
    // that is top, left and right; its lower edge stays at three quarters of the height whatever
    // the insets are.
    game::OffsetAnchorConfig edges{.use = true,
                                   .top = anchorMax.y >= 1.0f,
                                   .bottom = anchorMin.y <= 0.0f,
                                   .left = anchorMin.x <= 0.0f,
                                   .right = anchorMax.x >= 1.0f};
    layer.AddComponent<game::SafeArea>(game::SafeAreaDesc{.offsetAnchorConfig = edges});
    return layer.transform();
}

// The settings menu's authored motion: the switches fan out in a row to the left of the gear
// (clear of the title) with a little overshoot, and tuck back in quicker than they came,
// while the gear makes its half turn.
struct SettingsMenuValues {
    // A switch is 128 wide and the spacing 166, which leaves 38 between neighbours; change the two
    // together or the switches may touch.
    Vec2 gearSize{150, 150};
    float itemSize = 128;
    game::SettingsMenuDesc motion{
        .spacing = {-166, 0},
        .rotationDuration = 0.5f,
        .rotationEase = rf::Ease::OutCubic,
        .expandDuration = 0.45f,
        .collapseDuration = 0.3f,
        .expandEase = rf::Ease::OutBack,
        .collapseEase = rf::Ease::InCubic,
        .expandFadeDuration = 0.25f,
        .collapseFadeDuration = 0.3f,
    };
};

// ---------------------------------------------------------------- panels

struct Builder {
    // Members are bound in declaration order: ui and root are taken from out, so out must stay
    // above them. The references also mean that out has to outlive the builder.
    rf::Scene& scene;
    ScreenObjects& out;
    game::GameUIDesc& ui = out.screens;
    rf::Transform& root = out.root->transform();
    const ScreenPictures& art = ScreenArt();

    void InGame(int level) {
        rf::GameObject& panel = Element(scene, "InGameUI", root, Stretch());
        ui.inGameUI = &panel;
        // The level badges and the score hang from the top, clear of a notch.
        rf::Transform& top = SafeLayer(scene, "SafeTop", panel.transform(), {0, 0.75f}, {1, 1});
        rf::Transform& p = SafeLayer(scene, "Safe", panel.transform(), {0, 0}, {1, 1});

        rf::GameObject& progress = Element(scene, "LevelProgress", top, At(kTop, {0, -190}, {800, 130}));
        rf::Transform& bar = progress.transform();
        const auto badge = [&](const char* name, float x, int number) -> std::pair<rf::Image*, rf::Text*> {
            rf::GameObject& disc = Element(scene, name, bar, Centre({x, 0}, {124, 124}));
            rf::Image& image = AddImage(disc, art.disc);
            image.raycastTarget = false;
            rf::Text& text = Label(scene, "Number", disc.transform(), Stretch(), std::to_string(number),
                                   {.size = 56, .outline = true});
            return {&image, &text};
        };
        auto [current, currentText] = badge("CurrentLevel", -330, level);
        auto [next, nextText] = badge("NextLevel", 330, game::LevelAfter(level));
        (void)nextText;
        ui.currentLevelImg = current;
        ui.nextLevelImg = next;
        ui.currentLevelText = currentText;

        rf::GameObject& slider = Element(scene, "LevelSlider", bar, Centre({0, 0}, {480, 44}));
        rf::Image& track = AddImage(slider, art.bar, WithAlpha(kInk, 0.45f));
        track.raycastTarget = false;
        ui.levelSlider = &track;
        rf::GameObject& fill = Element(scene, "LevelSliderFill", slider.transform(), Stretch(7));
        rf::Image& fillImage = AddImage(fill, art.bar);
        fillImage.type = rf::Image::Type::Filled;
        fillImage.fillMethod = rf::Image::FillMethod::Horizontal;
        fillImage.fillOrigin = rf::Image::Left;
        fillImage.SetFillAmount(0.0f);
        fillImage.raycastTarget = false;
        ui.levelSliderFill = &fillImage;

        Label(scene, "ScoreText", top, At(kTop, {0, -360}, {900, 170}), "0", {.size = 130, .outline = true});

        // The overpower bar: the ball shows it from a third of a charge and tints it red.
        // Far enough in that its label keeps a margin from the screen's edge.
        rf::GameObject& power = Element(scene, "OverpowerBar", p, At({1.0f, 0.5f}, {-112, -40}, {58, 600}));
        rf::Image& powerTrack = AddImage(power, art.overpowerTrack, WithAlpha(kInk, 0.45f));
        powerTrack.raycastTarget = false;
        rf::GameObject& powerFill = Element(scene, "OverpowerFill", power.transform(), Stretch(8));
        rf::Image& powerImage = AddImage(powerFill, art.overpowerFill);
        powerImage.type = rf::Image::Type::Filled;
        powerImage.fillMethod = rf::Image::FillMethod::Vertical;
        powerImage.fillOrigin = rf::Image::Bottom;
        powerImage.SetFillAmount(0.0f);
        powerImage.raycastTarget = false;
        Label(scene, "PowerLabel", power.transform(), At(kBottom, {0, -44}, {160, 56}), "POWER",
              {.size = 42, .outline = true});
        power.SetActive(false);
        out.overpowerBar = &power;
        out.overpowerFill = &powerImage;
        panel.SetActive(false);
    }

    void Start(int level) {
        rf::GameObject& panel = Element(scene, "FirstUI", root, Stretch());
        ui.firstUI = &panel;
        rf::Transform& p = panel.transform();

        // The whole screen invites the tap: its picture does not count as interface.
        rf::GameObject& tapArea = Element(scene, "TapArea", p, Stretch());
        AddImage(tapArea, art.bottomShade, WithAlpha(kInk, 0.6f));
        tapArea.AddComponent<game::IgnoreUI>();
        tapArea.GetComponent<rf::RectTransform>()->anchorMax = {1.0f, 0.45f};
        rf::GameObject& wholeScreen = Element(scene, "TapAnywhere", p, Stretch());
        AddImage(wholeScreen, nullptr, WithAlpha(kWhite, 0.0f));
        wholeScreen.AddComponent<game::IgnoreUI>();

        // What hangs from the top and what stands on the bottom keep clear of notches and bars;
        // the tap pictures above cover the whole screen.
        rf::Transform& top = SafeLayer(scene, "SafeTop", p, {0, 0.62f}, {1, 1});
        rf::Transform& bottom = SafeLayer(scene, "SafeBottom", p, {0, 0}, {1, 0.38f});
        Label(scene, "Title", top, At(kTop, {0, -360}, {1000, 230}), "RING<color=#FFCC38>FALL</color>",
              {.size = 176, .outline = true});
        Label(scene, "Level", top, At(kTop, {0, -540}, {800, 100}), "LEVEL " + std::to_string(level),
              {.size = 66, .outline = true});

        // From the bottom up: room for a banner, the how-to on its backing beside the shop, the
        // call to tap, and the tap picture, whose top stays under the ball's lowest bounce.
        rf::GameObject& hint = Element(scene, "TapHint", bottom, At(kBottom, {0, 630}, {180, 180}));
        AddImage(hint, art.tapHint).raycastTarget = false;
        Label(scene, "TapText", bottom, At(kBottom, {0, 475}, {1000, 110}), "TAP TO START",
              {.size = 84, .outline = true});
        Backing(scene, bottom, At(kBottom, {0, 330}, {640, 150}));
        Label(scene, "HowTo", bottom, At(kBottom, {0, 330}, {620, 130}),
              "Hold to smash through the rings\nLet go before the <color=#FF8A8A>dark parts</color>!",
              {.size = 42, .bold = false, .outline = true});

        // Its label stays clear of a phone's banner along the bottom (an adaptive one is about 64 dp).
        rf::Button& shop =
            IconButton(scene, "ShopButton", bottom, At({0, 0}, {110, 340}, {150, 150}), art.shop);
        ui.shopBtn = &shop;
        Label(scene, "ShopLabel", shop.transform(), At(kBottom, {0, -24}, {160, 50}), "SKINS",
              {.size = 42, .outline = true});
        rf::GameObject& noti = Element(scene, "Noti", shop.transform(), At({1, 1}, {-28, -28}, {62, 62}));
        AddImage(noti, art.disc, kRed).raycastTarget = false;
        Label(scene, "Mark", noti.transform(), Stretch(), "!", {.size = 44});
        noti.SetActive(false);
        ui.noti = &noti;

        SettingsGroup(top);
        ui.soundOnImg = art.soundOn;
        ui.soundOffImg = art.soundOff;
        ui.musicOnImg = art.musicOn;
        ui.musicOffImg = art.musicOff;
        ui.hapticOnImg = art.hapticOn;
        ui.hapticOffImg = art.hapticOff;
    }

    // The gear, and the music, sound and vibration switches stacked under it as the menu's
    // items in that order. The switching is the controller's; the menu only moves them.
    void SettingsGroup(rf::Transform& parent) {
        const SettingsMenuValues v;
        rf::GameObject& group = Element(scene, "SettingsMenu", parent, At({1, 1}, {-110, -120}, v.gearSize));
        rf::Transform& g = group.transform();
        rf::Button& gear = IconButton(scene, "SettingsButton", g, Centre({0, 0}, v.gearSize), art.gear);
        // A copy, because the gear it needs exists only now; the authored values stay as they are.
        game::SettingsMenuDesc menu = v.motion;
        menu.mainButton = &gear;
        // Before the items, which find the menu on their parent when they are created.
        group.AddComponent<game::SettingsMenu>(menu);
        // Every item starts at the gear's centre. The button is returned by address for ui, while
        // the item component joins the menu through the shared parent.
        const auto item = [&](const char* name, const std::shared_ptr<rf::Sprite>& sprite) {
            rf::Button& button = IconButton(scene, name, g, Centre({0, 0}, {v.itemSize, v.itemSize}), sprite);
            button.GetComponent<rf::Image>()->color.a = 0.0f; // hidden under the gear until it opens
            button.gameObject().AddComponent<game::SettingsMenuItem>();
            return &button;
        };
        ui.musicButton = item("MusicButton", art.musicOn);
        ui.soundButton = item("SoundButton", art.soundOn);
        ui.hapticButton = item("HapticButton", art.hapticOn);
    }

    void Blur() {
        rf::GameObject& blur = Element(scene, "BlurImg", root, Stretch());
        AddImage(blur, art.blur, kInk);
        FadeInWhenShown(blur, 0.45f, 0.6f); // the death or the landing is seen before it darkens
        blur.SetActive(false);
        ui.blurImg = &blur;
    }

    // A full-screen panel that is itself the button, with a card in the middle.
    rf::Transform& CardPanel(const char* name, rf::Ref<rf::GameObject>& field, const char* hint) {
        // The clear picture gives the panel's button a tap area over the whole screen. The panel
        // goes into the caller's field and the card is returned to be filled; filling it after the
        // panel is switched off is fine, as the children are simply added to it.
        rf::GameObject& panel = Element(scene, name, root, Stretch());
        AddImage(panel, nullptr, WithAlpha(kWhite, 0.0f));
        panel.AddComponent<rf::Button>();
        field = &panel;
        Label(scene, "Hint", panel.transform(), At(kBottom, {0, 330}, {1000, 80}), hint,
              {.size = 46, .bold = false, .outline = true});
        rf::GameObject& card = Element(scene, "Card", panel.transform(), Centre({0, 40}, {860, 820}));
        AddImage(card, art.card);
        panel.SetActive(false);
        return card.transform();
    }

    void Finish() {
        rf::Transform& card = CardPanel("FinishUI", ui.finishUI, "Tap anywhere to continue");
        // The landing, the camera coming round and the confetti are seen before the card.
        FadeInWhenShown(*ui.finishUI, 1.0f, 0.4f);
        rf::GameObject& star = Element(scene, "Star", card, At(kTop, {0, 0}, {300, 300}));
        AddImage(star, art.star).raycastTarget = false;
        ui.finishLevelText = &Label(scene, "FinishLevelText", card, At(kTop, {0, -260}, {800, 120}),
                                    "Level 1", {.size = 96, .colour = kInk});
        Label(scene, "Completed", card, At(kTop, {0, -370}, {800, 90}), "COMPLETED!",
              {.size = 70, .colour = kGreen});
        rf::GameObject& score = Element(scene, "Score", card, At(kTop, {0, -465}, {520, 90}));
        AddImage(score, art.bestBadge, WithAlpha(kGreen, 0.18f)).raycastTarget = false;
        Label(scene, "ScoreLabel", score.transform(), Centre({-110, 0}, {220, 90}), "SCORE",
              {.size = 44, .colour = kGrey});
        ui.finishScoreText = &Label(scene, "FinishScoreText", score.transform(), Centre({90, 0}, {260, 90}),
                                    "0", {.size = 60, .colour = kInk});
        Label(scene, "Praise", card, At(kTop, {0, -552}, {800, 60}), "The tower is down. On to a taller one!",
              {.size = 42, .colour = kGrey, .bold = false});
        rf::GameObject& pill = Element(scene, "NextButton", card, At(kBottom, {0, 140}, {600, 150}));
        AddImage(pill, art.pillGreen).raycastTarget = false;
        Label(scene, "Text", pill.transform(), Centre({-30, 0}, {460, 150}), "NEXT LEVEL", {.size = 62});
        rf::GameObject& arrow =
            Element(scene, "Arrow", pill.transform(), At({1, 0.5f}, {-80, 0}, {110, 110}));
        AddImage(arrow, art.next).raycastTarget = false;
    }

    void GameOver() {
        rf::Transform& card = CardPanel("GameOverUI", ui.gameOverUI, "Tap anywhere to try again");
        FadeInWhenShown(*ui.gameOverUI, 0.2f, 0.35f);
        Label(scene, "Headline", card, At(kTop, {0, -120}, {800, 130}), "GAME OVER",
              {.size = 104, .colour = kRed});
        Label(scene, "ScoreLabel", card, At(kTop, {0, -245}, {800, 60}), "SCORE",
              {.size = 44, .colour = kGrey});
        ui.gameOverScoreText = &Label(scene, "GameOverScore", card, At(kTop, {0, -345}, {800, 150}), "0",
                                      {.size = 140, .colour = kInk});
        rf::GameObject& best = Element(scene, "Best", card, At(kTop, {0, -480}, {520, 90}));
        AddImage(best, art.bestBadge, WithAlpha(kGold, 0.25f)).raycastTarget = false;
        Label(scene, "BestLabel", best.transform(), Centre({-110, 0}, {220, 90}), "BEST",
              {.size = 44, .colour = {0.72f, 0.50f, 0.05f, 1.0f}});
        ui.gameOverBestText = &Label(scene, "GameOverBest", best.transform(), Centre({90, 0}, {260, 90}), "0",
                                     {.size = 60, .colour = kInk});
        rf::GameObject& pill = Element(scene, "RetryButton", card, At(kBottom, {0, 140}, {600, 150}));
        AddImage(pill, art.pillRed).raycastTarget = false;
        Label(scene, "Text", pill.transform(), Centre({-30, 0}, {460, 150}), "TRY AGAIN", {.size = 62});
        rf::GameObject& icon =
            Element(scene, "Replay", pill.transform(), At({1, 0.5f}, {-80, 0}, {120, 120}));
        AddImage(icon, art.replay).raycastTarget = false;
    }

    void Revive() {
        rf::GameObject& panel = Element(scene, "ReviveUI", root, Stretch());
        ui.reviveUI = &panel;
        // The death shows for a moment before the offer fades in over it; the offer's own
        // timings (the draining ring, the decline button) start at once all the same.
        FadeInWhenShown(panel, 0.5f, 0.4f);
        rf::Transform& p = panel.transform();
        Label(scene, "Title", p, Centre({0, 560}, {1000, 150}), "CONTINUE?", {.size = 120, .outline = true});
        rf::GameObject& track = Element(scene, "Track", p, Centre({0, 130}, {560, 560}));
        AddImage(track, art.ring, WithAlpha(kInk, 0.5f)).raycastTarget = false;
        rf::GameObject& ring = Element(scene, "ReviveCountdown", p, Centre({0, 130}, {560, 560}));
        rf::Image& countdown = AddImage(ring, art.ring, kGold);
        countdown.type = rf::Image::Type::Filled;
        countdown.fillMethod = rf::Image::FillMethod::Radial360;
        countdown.fillOrigin = rf::Image::Radial360Top;
        countdown.fillClockwise = true;
        countdown.raycastTarget = false;
        ui.reviveCountdown = &countdown;
        ui.reviveBtn = &IconButton(scene, "ReviveButton", p, Centre({0, 130}, {400, 400}), art.revive);
        Backing(scene, p, Centre({0, -225}, {660, 100}));
        Label(scene, "ReviveText", p, Centre({0, -225}, {900, 90}), "Watch a video to revive",
              {.size = 48, .outline = true});
        rf::GameObject& decline = Element(scene, "NoThanksTxt", p, Centre({0, -430}, {520, 110}));
        AddText(decline, "No, thanks", {.size = 60, .colour = WithAlpha(kWhite, 0.9f), .outline = true});
        ui.noThanksTxt = &decline.AddComponent<rf::Button>();
        panel.SetActive(false);
    }

    // The spawn position is an empty rect that marks where a warning appears; it has the
    // template's size of 880 by 150.
    void Warning() {
        rf::GameObject& spot = Element(scene, "WarningSpawnPos", root, Centre({0, -660}, {880, 150}));
        ui.warningSpawnPos = spot.GetComponent<rf::RectTransform>();
        ui.warning = &WarningTemplate();
    }

    rf::GameObject& WarningTemplate() {
        // Made once per engine in the templates scene; its copies fade in, hold and fade out.
        struct Template final : rf::SceneExtension {
            // Creates the objects directly, since Element needs a parent and the popup has none.
            explicit Template(rf::Scene& templates) {
                rf::GameObject& popup = templates.CreateObject("Warning");
                auto& rect = popup.AddComponent<rf::RectTransform>();
                rect.sizeDelta = {880, 150};
                // Picture and message both begin fully clear, so a fresh copy is unseen until its
                // fade-in; a visible start would flash.
                AddImage(popup, ScreenArt().warning, WithAlpha(kWhite, 0.0f)).raycastTarget = false;
                rf::GameObject& message = templates.CreateObject("Message", &popup.transform());
                auto& messageRect = message.AddComponent<rf::RectTransform>();
                messageRect.anchorMin = {0, 0};
                messageRect.anchorMax = {1, 1};
                // Stretched to the popup with 30 kept free on the left and the right.
                messageRect.sizeDelta = {-60, 0};
                rf::Text& text = AddText(message, "No video available right now.\nPlease try again later.",
                                         {.size = 42, .colour = WithAlpha(kWhite, 0.0f), .bold = false});
                text.raycastTarget = false;
                object = &popup;
            }
            rf::Ref<rf::GameObject> object;
        };
        // Asks the templates scene for the extension, so repeated builds of the screens share one
        // template and do not add another.
        return *rf::Scenes().Templates().Extension<Template>().object;
    }
};

} // namespace

// Makes the root stretch over the canvas, then lets Builder add the panels. The result holds
// references to objects that the scene owns, so it is only useful while that scene lives.
ScreenObjects BuildScreens(rf::Scene& scene) {
    ScreenObjects out;
    rf::GameObject& root = scene.CreateObject("GameUI");
    root.AddComponent<rf::Canvas>();
    auto& rect = root.AddComponent<rf::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    root.AddComponent<game::CanvasFit>();
    out.root = &root;

    // A player with no stored level starts at 1. The value is read once here, so the badges and
    // the start screen agree.
    const int level = rf::Prefs::GetInt(game::kLevelPref, 1);
    Builder build{scene, out};
    // The call order is the order in which the panels are created under the root, with the blur
    // after the playing and start screens and before the cards and the revive offer. Keep it when
    // adding a panel.
    build.InGame(level);
    build.Start(level);
    build.Blur();
    build.Finish();
    build.GameOver();
    build.Revive();
    build.Warning();
    return out;
}

} // namespace content
