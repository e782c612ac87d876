/*
 * Builds the loading screen and lets its costly parts be made ahead. LoadingArt sets up four
 * pictures on its first call and keeps them, so PaintLoadingArt on another thread and
 * BuildLoadingScene share one set. PaintLoadingText finds the canvas scale by the scene's own rule
 * and asks for atlases by the same texts, style and sizes, so the two must change together. The
 * scene is a tree of rects under one canvas, and its bar is handed to the AsyncLoader to fill.
 */
#include "content/LoadingScene.hpp"

#include "content/IconArt.hpp"
#include "content/PicturePainter.hpp"
#include "game/screens/AsyncLoader.hpp"
#include "game/screens/CanvasFit.hpp"
#include "game/services/GameAppsFlyer.hpp"
#include "platform/render/Texture.hpp"
#include "platform/services/AppServices.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Font.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace content {

const LoadingSceneValues& LoadingValues() {
    static const LoadingSceneValues values;
    return values;
}

namespace {

// The part colours of the painted tower: a lagoon theme with one dark part.
constexpr rf::Color kPartTop{0.36f, 0.90f, 0.90f, 1.0f};
constexpr rf::Color kPartSide{0.16f, 0.62f, 0.66f, 1.0f};
constexpr rf::Color kDarkTop{0.20f, 0.22f, 0.30f, 1.0f};
constexpr rf::Color kBall{0.95f, 0.20f, 0.30f, 1.0f};

// A vertical gradient, one pixel wide: the canvas stretches it over the screen.
std::shared_ptr<rf::Sprite> Gradient(rf::Color top, rf::Color bottom) {
    constexpr int kHeight = 128;
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(kHeight) * 4);
    for (int y = 0; y < kHeight; ++y) {
        // Samples at pixel centres, with row 0 at the bottom: t is 0.004 in the first row and
        // 0.996 in the last.
        const float t = (float(y) + 0.5f) / float(kHeight);
        const float channels[4] = {bottom.r + (top.r - bottom.r) * t, bottom.g + (top.g - bottom.g) * t,
                                   bottom.b + (top.b - bottom.b) * t, 1.0f};
        for (float c : channels) pixels.push_back(uint8_t(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f));
    }
    return rf::Sprite::FromTexture(rf::Texture::FromRgba8(1, kHeight, std::move(pixels)));
}

// Distance to an ellipse, good enough for anti-aliased edges of flat ones.
float Ellipse(Vec2 q, Vec2 centre, Vec2 radii) {
    // Scales the point so that the ellipse becomes a unit circle. The result is 0 on the outline
    // and exact along the short axis, but too small along the long one: with radii 88.2 and 29.4,
    // a point 10 pixels past the long end gets 3.3.
    const Vec2 d = (q - centre) / radii;
    return (glm::length(d) - 1.0f) * std::min(radii.x, radii.y);
}

// Three rings of the tower seen from above the side, a dark part on the middle one, and the
// ball bouncing over them (picture pixels, y up).
// The pole: the rings' colour at the game pole's share of its brightness.
constexpr rf::Color kPole{kPartTop.r * 0.42f, kPartTop.g * 0.42f, kPartTop.b * 0.42f, 1.0f};

// Paints at once, unlike PaintedLater, and at half the canvas size: 420 x 500 gives 210 x 250
// pixels.
std::shared_ptr<rf::Sprite> TowerEmblem(rf::Vec2 canvasSize) {
    Painter p(int(canvasSize.x * 0.5f), int(canvasSize.y * 0.5f));
    const float w = float(p.width()), h = float(p.height());
    const Vec2 radii{w * 0.42f, w * 0.14f};
    const float thickness = h * 0.055f, gap = h * 0.17f;
    // From the bottom ring up, at heights 40, 82.5 and 125, so that each ring covers the one
    // beneath it.
    for (int ring = 0; ring < 3; ++ring) {
        const Vec2 top{w * 0.5f, h * 0.16f + gap * float(ring)};
        const float fade = 1.0f - 0.18f * float(2 - ring); // lower rings sit deeper in the picture
        const auto tint = [fade](rf::Color c) { return rf::Color{c.r * fade, c.g * fade, c.b * fade, c.a}; };
        // Shadow, the side band, then the top face.
        p.Fill([&](Vec2 q) { return Ellipse(q, top - Vec2(0, thickness + 4), radii * 0.96f); }, kShadow,
               8.0f);
        p.Fill(
            [&](Vec2 q) {
                // A box as wide as the ring and one thickness high. The ellipse joined at its foot
                // gives it a curved lower edge; the top face, painted next, covers the straight
                // upper one.
                const float band = std::max(std::fabs(q.x - top.x) - radii.x,
                                            std::fabs(q.y - (top.y - thickness * 0.5f)) - thickness * 0.5f);
                return std::min({band, Ellipse(q, top - Vec2(0, thickness), radii)});
            },
            tint(kPartSide));
        p.Fill([&](Vec2 q) { return Ellipse(q, top, radii); }, tint(kPartTop));
        if (ring == 1) // one dark part: a wedge of the top face towards the viewer
            p.Fill(
                [&](Vec2 q) {
                    const Vec2 d = q - top;
                    // Negative where |d.x| is under 1.2 times the depth below the centre: 20
                    // pixels down, the wedge reaches 24 to each side. The max then keeps only what
                    // is in the ellipse, the wedge and the lower half at once.
                    const float wedge = std::fabs(d.x) - (-d.y) * 1.2f;
                    return std::max(Ellipse(q, top, radii), std::max(wedge, d.y));
                },
                tint(kDarkTop));
        // The pole through the middle, slim and in a dark shade of the rings, as in the game.
        p.Fill([&](Vec2 q) { return Ellipse(q, top, radii * 0.22f); }, tint(kPole));
    }
    const Vec2 ball{w * 0.5f, h * 0.80f};
    const float r = w * 0.13f;
    p.Fill([&](Vec2 q) { return Ellipse(q, Vec2(ball.x, h * 0.62f), Vec2(r * 0.9f, r * 0.25f)); }, kShadow,
           8.0f);
    p.Fill([&](Vec2 q) { return Circle(q, ball, r); }, kBall);
    p.Fill([&](Vec2 q) { return Circle(q, ball + Vec2(-r * 0.35f, r * 0.35f), r * 0.3f); },
           WithAlpha(kWhite, 0.35f), 6.0f);
    return p.ToSprite();
}

rf::GameObject& Element(rf::Scene& scene, const char* name, rf::Transform& parent, Vec2 anchor, Vec2 position,
                        Vec2 size) {
    rf::GameObject& object = scene.CreateObject(name, &parent);
    auto& rect = object.AddComponent<rf::RectTransform>();
    // Both anchors at one point make sizeDelta the rect's full size and the position an offset
    // from that point.
    rect.anchorMin = rect.anchorMax = anchor;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return object;
}

rf::Image& Picture(rf::GameObject& object, std::shared_ptr<rf::Sprite> sprite, rf::Color colour = kWhite) {
    auto& image = object.AddComponent<rf::Image>();
    image.sprite = std::move(sprite);
    image.color = colour;
    image.raycastTarget = false;
    return image;
}

// The tag's colour is kGold in hex (0.80 x 255 = 204 = CC, 0.22 x 255 = 56 = 38), so change the
// two together.
constexpr const char* kTitle = "RING<color=#FFCC38>FALL</color>";
constexpr const char* kLoadingText = "LOADING";
constexpr rf::FontStyle kLabelStyle = rf::FontStyle::Bold;

void Label(rf::GameObject& object, std::string text, int size) {
    auto& label = object.AddComponent<rf::Text>();
    label.text = std::move(text);
    label.fontSize = size;
    label.color = kWhite;
    label.fontStyle = kLabelStyle;
    label.alignment = rf::Alignment::MiddleCenter;
    label.raycastTarget = false;
    auto& outline = object.AddComponent<rf::Outline>();
    outline.effectColor = WithAlpha(kInk, 0.55f);
    // The outline grows with the text but is never thinner than 2: size 176 gives about 6.3, while
    // size 48 would give 1.7 and takes 2.
    const float d = std::max(2.0f, float(size) / 28.0f);
    outline.effectDistance = {d, -d};
}

// The pictures of the loading screen, painted once per program.
struct LoadingPictures {
    std::shared_ptr<rf::Sprite> background, emblem, track, fill;
};

const LoadingPictures& LoadingArt() {
    static const LoadingPictures art = [] {
        const LoadingSceneValues& v = LoadingValues();
        LoadingPictures pictures;
        pictures.background = Gradient(v.backgroundTop, v.backgroundBottom);
        pictures.emblem = TowerEmblem(v.emblemSize);
        pictures.track = Pill(v.barSize, v.barSize.y * 0.5f);
        // 760 x 56 with an inset of 8 leaves 744 x 40. The LoadingFill rect works out the same
        // size; if they differ, the picture is stretched.
        const Vec2 inner = v.barSize - Vec2(2.0f * v.barInset);
        pictures.fill = Pill(inner, inner.y * 0.5f);
        return pictures;
    }();
    return art;
}

} // namespace

void PaintLoadingArt() {
    const LoadingPictures& art = LoadingArt();
    // Pill only sets its pictures up, so the track and the fill get their pixels here.
    for (const auto& picture : {art.background, art.emblem, art.track, art.fill})
        if (picture && picture->texture) picture->texture->Paint();
}

std::vector<const rf::FontAtlas*> PaintLoadingText(rf::Vec2 screen) {
    const LoadingSceneValues& v = LoadingValues();
    // The scale the loading screen's canvas takes on this screen (its CanvasFit, then its own).
    const rf::Vec2 reference = rf::Canvas{}.referenceResolution;
    // At a scale of 0.5 the title's 176 is baked at 88. If the scene's canvas gets another
    // reference or fit, this must follow, or other atlases are drawn than those made here.
    const float scale =
        rf::Canvas::ScaleFactorFor(screen, reference, game::CanvasFit::MatchFor(screen, reference));
    // A text whose atlas comes back null is left out, so the list may hold fewer than two.
    std::vector<const rf::FontAtlas*> painted;
    for (const auto& [text, size] :
         {std::pair{kTitle, v.titleSize}, std::pair{kLoadingText, v.loadingTextSize}})
        if (const rf::FontAtlas* atlas =
                rf::FontAtlas::Get(kLabelStyle, float(size) * scale, rf::FontAtlas::GlyphsFor(text))) {
            atlas->texture()->Paint();
            painted.push_back(atlas);
        }
    return painted;
}

void BuildLoadingScene(rf::Scene& scene) {
    const LoadingSceneValues& v = LoadingValues();
    const LoadingPictures& art = LoadingArt();

    rf::GameObject& root = scene.CreateObject("LoadingUI");
    root.AddComponent<rf::Canvas>();
    auto& rootRect = root.AddComponent<rf::RectTransform>();
    rootRect.anchorMin = {0, 0};
    rootRect.anchorMax = {1, 1};
    rootRect.sizeDelta = {0, 0};
    root.AddComponent<game::CanvasFit>();
    rf::Transform& r = root.transform();

    rf::GameObject& background = Element(scene, "Background", r, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // Element gave it a single anchor point; anchors at opposite corners with a zero size make it
    // cover the whole canvas.
    auto* backgroundRect = background.GetComponent<rf::RectTransform>();
    backgroundRect->anchorMin = {0, 0};
    backgroundRect->anchorMax = {1, 1};
    Picture(background, art.background);

    Picture(Element(scene, "Emblem", r, {0.5f, 0.5f}, {0, v.emblemY}, v.emblemSize), art.emblem);
    Label(Element(scene, "Title", r, {0.5f, 1.0f}, {0, v.titleY}, {1060, 230}), kTitle, v.titleSize);

    rf::GameObject& bar = Element(scene, "LoadingBar", r, {0.5f, 0.0f}, {0, v.barY}, v.barSize);
    Picture(bar, art.track, WithAlpha(kInk, 0.45f));
    rf::GameObject& fill = Element(scene, "LoadingFill", bar.transform(), {0.5f, 0.5f}, {0, 0},
                                   v.barSize - rf::Vec2(2.0f * v.barInset));
    rf::Image& fillImage = Picture(fill, art.fill, kGold);
    // The amount uncovers the picture from the left instead of squeezing it, so the rounded end
    // keeps its shape.
    fillImage.type = rf::Image::Type::Filled;
    fillImage.fillMethod = rf::Image::FillMethod::Horizontal;
    fillImage.fillOrigin = rf::Image::Left;
    fillImage.SetFillAmount(0.0f);
    Label(Element(scene, "LoadingText", r, {0.5f, 0.0f}, {0, v.barY + 100}, {800, 80}), kLoadingText,
          v.loadingTextSize);

    // Added once the fill image exists, because the loader is given its address.
    root.AddComponent<game::AsyncLoader>(game::AsyncLoaderDesc{.loadingSlider = &fillImage});

    // The attribution service starts once per run, here; its receiver outlives the loading
    // screen, as results may come after the game scene is in.
    const rf::AttributionSettings attribution = rf::AppServices::Settings().attribution;
    // Made without a parent, so that keeping it does not keep the loading UI too.
    rf::GameObject& appsFlyer = scene.CreateObject("GameAppsFlyer");
    appsFlyer.AddComponent<game::GameAppsFlyer>(game::GameAppsFlyerDesc{
        .devKey = attribution.devKey,
        .appID = attribution.appId,
        .isDebug = v.attributionDebug,
        .getConversionData = v.getConversionData,
    });
    // Holds a Ref, not a pointer: if the object is gone by the time the scene has loaded, Get
    // gives null and nothing is kept.
    scene.OnLoaded([receiver = rf::Ref<rf::GameObject>(appsFlyer)] {
        if (rf::GameObject* object = receiver.Get()) rf::DontDestroyOnLoad(*object);
    });
}

} // namespace content
