#include "content/ScreensBuilder.hpp"

#include "game/common/PrefKeys.hpp"
#include "game/play/Player.hpp"
#include "game/screens/GameUI.hpp"
#include "game/screens/IgnoreUI.hpp"
#include "game/tower/LevelSpawner.hpp"
#include "platform/render/Screen.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Canvas.hpp"
#include "platform/ui/Image.hpp"
#include "platform/ui/Outline.hpp"
#include "platform/ui/RectTransform.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace content {
namespace {

using rf::Vec2;

// ---------------------------------------------------------------- palette

constexpr rf::Color kInk{0.15f, 0.16f, 0.24f, 1.0f};
constexpr rf::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr rf::Color kGold{1.0f, 0.80f, 0.22f, 1.0f};
constexpr rf::Color kGreen{0.22f, 0.78f, 0.45f, 1.0f};
constexpr rf::Color kRed{0.93f, 0.27f, 0.33f, 1.0f};
constexpr rf::Color kGrey{0.55f, 0.57f, 0.65f, 1.0f};
constexpr rf::Color kShadow{0.0f, 0.0f, 0.0f, 0.35f};

rf::Color WithAlpha(rf::Color color, float alpha) {
    color.a = alpha;
    return color;
}

// ---------------------------------------------------------------- pictures

// Signed distances in picture pixels (negative inside), y up.
float Circle(Vec2 p, Vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

float RoundBox(Vec2 p, Vec2 centre, Vec2 half, float radius) {
    const Vec2 q = glm::abs(p - centre) - half + Vec2(radius);
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

float Segment(Vec2 p, Vec2 a, Vec2 b, float radius) {
    const Vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

// Any simple polygon (winding test for the sign).
float Polygon(Vec2 p, const std::vector<Vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const Vec2 e = v[j] - v[i], w = p - v[i];
        const Vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A band of the given width along a circle, limited to the angles from..to (degrees,
// counter-clockwise from +x).
float Arc(Vec2 p, Vec2 centre, float radius, float width, float from, float to) {
    const Vec2 d = p - centre;
    float angle = std::atan2(d.y, d.x) * 57.2957795f;
    while (angle < from) angle += 360.0f;
    if (angle <= to) return std::fabs(glm::length(d) - radius) - width * 0.5f;
    const auto end = [&](float degrees) {
        const float r = degrees / 57.2957795f;
        return glm::length(p - (centre + radius * Vec2(std::cos(r), std::sin(r)))) - width * 0.5f;
    };
    return std::min(end(from), end(to));
}

// A picture painted from signed distances with anti-aliased edges.
class Painter {
public:
    Painter(int width, int height)
        : w_(width), h_(height), px_(size_t(width * height), rf::Color{1, 1, 1, 0}) {}

    int width() const { return w_; }
    int height() const { return h_; }
    Vec2 centre() const { return {w_ * 0.5f, h_ * 0.5f}; }

    // Paints colour over the picture where sdf < 0; softness widens the edge (shadows).
    template <class Sdf>
    void Fill(const Sdf& sdf, rf::Color colour, float softness = 1.0f) {
        ForEach(sdf, softness, [&](rf::Color& dst, float coverage) {
            const float a = colour.a * coverage;
            const float out = a + dst.a * (1.0f - a);
            if (out <= 0.0f) return;
            const float keep = dst.a * (1.0f - a);
            dst = {(colour.r * a + dst.r * keep) / out, (colour.g * a + dst.g * keep) / out,
                   (colour.b * a + dst.b * keep) / out, out};
        });
    }
    // Cuts the shape out of what is painted.
    template <class Sdf>
    void Erase(const Sdf& sdf) {
        ForEach(sdf, 1.0f, [](rf::Color& dst, float coverage) { dst.a *= 1.0f - coverage; });
    }
    // A vertical gradient multiplied into the alpha.
    template <class AlphaAt>
    void Alpha(const AlphaAt& alphaAt) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) px_[size_t(y * w_ + x)].a *= alphaAt(Vec2(x + 0.5f, y + 0.5f));
    }

    std::shared_ptr<rf::Sprite> ToSprite() const {
        std::vector<uint8_t> bytes(px_.size() * 4);
        for (size_t i = 0; i < px_.size(); ++i) {
            const rf::Color& c = px_[i];
            bytes[i * 4 + 0] = uint8_t(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
            bytes[i * 4 + 1] = uint8_t(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
            bytes[i * 4 + 2] = uint8_t(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
            bytes[i * 4 + 3] = uint8_t(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
        }
        return rf::Sprite::FromTexture(rf::Texture::FromRgba8(w_, h_, std::move(bytes)));
    }

private:
    template <class Sdf, class Blend>
    void ForEach(const Sdf& sdf, float softness, const Blend& blend) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                const float d = sdf(Vec2(x + 0.5f, y + 0.5f));
                const float coverage = std::clamp(0.5f - d / softness, 0.0f, 1.0f);
                if (coverage > 0.0f) blend(px_[size_t(y * w_ + x)], coverage);
            }
    }

    int w_, h_;
    std::vector<rf::Color> px_;
};

// Pictures are painted at half the canvas size they are shown at.
constexpr float kPictureScale = 0.5f;

std::shared_ptr<rf::Sprite> Pill(Vec2 canvasSize, float canvasRadius, rf::Color colour = kWhite) {
    Painter p(int(canvasSize.x * kPictureScale), int(canvasSize.y * kPictureScale));
    const float r = std::min(canvasRadius * kPictureScale, std::min(p.width(), p.height()) * 0.5f);
    p.Fill([&](Vec2 q) { return RoundBox(q, p.centre(), p.centre() - Vec2(1.0f), r); }, colour);
    return p.ToSprite();
}

// A white card with a soft shadow under it.
std::shared_ptr<rf::Sprite> Card(Vec2 canvasSize, float canvasRadius) {
    Painter p(int(canvasSize.x * kPictureScale), int(canvasSize.y * kPictureScale));
    const float r = canvasRadius * kPictureScale, margin = 14.0f;
    const Vec2 half = p.centre() - Vec2(margin);
    p.Fill([&](Vec2 q) { return RoundBox(q, p.centre() + Vec2(0, -6), half, r); }, kShadow, 12.0f);
    p.Fill([&](Vec2 q) { return RoundBox(q, p.centre(), half, r); }, kWhite);
    return p.ToSprite();
}

constexpr int kIcon = 192; // icon pictures are square

// A round button: a disc with a soft shadow; the icon is painted over it in icon units
// (0..1 across the disc, y up).
template <class Paint>
std::shared_ptr<rf::Sprite> RoundButton(rf::Color disc, const Paint& paint) {
    Painter p(kIcon, kIcon);
    const Vec2 c = p.centre();
    const float r = kIcon * 0.44f;
    p.Fill([&](Vec2 q) { return Circle(q, c + Vec2(0, -5), r); }, kShadow, 8.0f);
    p.Fill([&](Vec2 q) { return Circle(q, c, r); }, disc);
    paint(
        p, [&](Vec2 q) { return (q - c) / (2.0f * r) + Vec2(0.5f); }, 2.0f * r);
    return p.ToSprite();
}

// Helpers to paint a shape given in icon units.
struct IconPen {
    Painter& p;
    Vec2 origin;
    float scale;
    Vec2 ToPixels(Vec2 u) const { return origin + (u - Vec2(0.5f)) * scale; }
    template <class Sdf>
    void Fill(const Sdf& unitSdf, rf::Color colour) {
        p.Fill([&](Vec2 q) { return unitSdf((q - origin) / scale + Vec2(0.5f)) * scale; }, colour);
    }
    template <class Sdf>
    void Erase(const Sdf& unitSdf) {
        p.Erase([&](Vec2 q) { return unitSdf((q - origin) / scale + Vec2(0.5f)) * scale; });
    }
};

template <class Draw>
std::shared_ptr<rf::Sprite> Icon(rf::Color disc, const Draw& draw) {
    return RoundButton(disc, [&](Painter& p, auto, float size) {
        IconPen pen{p, p.centre(), size};
        draw(pen);
    });
}

void Slash(IconPen& pen) {
    pen.Fill([](Vec2 u) { return Segment(u, {0.25f, 0.75f}, {0.75f, 0.25f}, 0.075f); }, kWhite);
    pen.Fill([](Vec2 u) { return Segment(u, {0.27f, 0.73f}, {0.73f, 0.27f}, 0.04f); }, kRed);
}

void Speaker(IconPen& pen, rf::Color ink, bool waves) {
    pen.Fill([](Vec2 u) { return RoundBox(u, {0.33f, 0.5f}, {0.07f, 0.09f}, 0.02f); }, ink);
    pen.Fill(
        [](Vec2 u) {
            return Polygon(u, {{0.33f, 0.41f}, {0.50f, 0.28f}, {0.50f, 0.72f}, {0.33f, 0.59f}}) - 0.015f;
        },
        ink);
    if (!waves) return;
    pen.Fill([](Vec2 u) { return Arc(u, {0.50f, 0.5f}, 0.11f, 0.045f, -45.0f, 45.0f); }, ink);
    pen.Fill([](Vec2 u) { return Arc(u, {0.50f, 0.5f}, 0.20f, 0.045f, -50.0f, 50.0f); }, ink);
}

void Note(IconPen& pen, rf::Color ink) {
    pen.Fill([](Vec2 u) { return Circle(u, {0.36f, 0.33f}, 0.075f); }, ink);
    pen.Fill([](Vec2 u) { return Circle(u, {0.62f, 0.38f}, 0.075f); }, ink);
    pen.Fill([](Vec2 u) { return RoundBox(u, {0.415f, 0.50f}, {0.022f, 0.17f}, 0.01f); }, ink);
    pen.Fill([](Vec2 u) { return RoundBox(u, {0.675f, 0.55f}, {0.022f, 0.17f}, 0.01f); }, ink);
    pen.Fill(
        [](Vec2 u) {
            return Polygon(u, {{0.395f, 0.62f}, {0.697f, 0.68f}, {0.697f, 0.76f}, {0.395f, 0.70f}});
        },
        ink);
}

void Vibrate(IconPen& pen, rf::Color ink) {
    pen.Fill(
        [](Vec2 u) {
            return std::fabs(RoundBox(u, {0.5f, 0.5f}, {0.11f, 0.19f}, 0.04f)) - 0.022f;
        },
        ink);
    pen.Fill([](Vec2 u) { return Circle(u, {0.5f, 0.37f}, 0.02f); }, ink);
    for (float side : {-1.0f, 1.0f}) {
        pen.Fill(
            [side](Vec2 u) {
                return Segment(u, {0.5f + side * 0.19f, 0.40f}, {0.5f + side * 0.19f, 0.60f}, 0.02f);
            },
            ink);
        pen.Fill(
            [side](Vec2 u) {
                return Segment(u, {0.5f + side * 0.26f, 0.44f}, {0.5f + side * 0.26f, 0.56f}, 0.02f);
            },
            ink);
    }
}

void Gear(IconPen& pen, rf::Color ink) {
    pen.Fill(
        [](Vec2 u) {
            float d = Circle(u, {0.5f, 0.5f}, 0.19f);
            for (int i = 0; i < 8; ++i) {
                const float a = float(i) * 0.785398f;
                const Vec2 dir{std::cos(a), std::sin(a)};
                const Vec2 local{glm::dot(u - Vec2(0.5f), dir),
                                 glm::dot(u - Vec2(0.5f), Vec2(-dir.y, dir.x))};
                d = std::min(d, RoundBox(local, {0.22f, 0.0f}, {0.06f, 0.05f}, 0.015f));
            }
            return d;
        },
        ink);
    pen.Erase([](Vec2 u) { return Circle(u, {0.5f, 0.5f}, 0.085f); });
}

void Bag(IconPen& pen, rf::Color ink) {
    pen.Fill([](Vec2 u) { return Arc(u, {0.5f, 0.56f}, 0.10f, 0.045f, 0.0f, 180.0f); }, ink);
    pen.Fill(
        [](Vec2 u) {
            return Polygon(u, {{0.28f, 0.56f}, {0.72f, 0.56f}, {0.68f, 0.24f}, {0.32f, 0.24f}}) - 0.02f;
        },
        ink);
    pen.Erase([](Vec2 u) { return Circle(u, {0.5f, 0.42f}, 0.05f); });
}

void PlayTriangle(IconPen& pen, rf::Color ink, Vec2 centre, float size) {
    pen.Fill(
        [=](Vec2 u) {
            const Vec2 c = centre;
            return Polygon(u, {{c.x - size * 0.4f, c.y - size * 0.5f},
                               {c.x + size * 0.55f, c.y},
                               {c.x - size * 0.4f, c.y + size * 0.5f}}) -
                   0.02f;
        },
        ink);
}

std::vector<Vec2> StarPoints(Vec2 centre, float outer, float inner) {
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) {
        const float a = 1.5707963f + float(i) * 0.6283185f;
        const float r = (i % 2 == 0) ? outer : inner;
        points.push_back(centre + r * Vec2(std::cos(a), std::sin(a)));
    }
    return points;
}

struct Pictures {
    std::shared_ptr<rf::Sprite> disc, ring, tapHint, blur, bottomShade, bar, card, pillGreen, pillRed,
        warning, star;
    std::shared_ptr<rf::Sprite> soundOn, soundOff, musicOn, musicOff, hapticOn, hapticOff, gear, shop, revive;
    std::shared_ptr<rf::Sprite> replay, next;

    Pictures() {
        {
            Painter p(128, 128);
            p.Fill([&](Vec2 q) { return Circle(q, p.centre(), 62.0f); }, kWhite);
            disc = p.ToSprite();
        }
        {
            Painter p(320, 320);
            p.Fill([&](Vec2 q) { return std::fabs(Circle(q, p.centre(), 140.0f)) - 16.0f; }, kWhite);
            ring = p.ToSprite();
        }
        {
            // A finger's touch and its ripples.
            Painter p(kIcon, kIcon);
            const Vec2 c = p.centre();
            p.Fill([&](Vec2 q) { return Circle(q, c, 28.0f); }, kWhite);
            p.Fill([&](Vec2 q) { return std::fabs(Circle(q, c, 52.0f)) - 6.0f; }, WithAlpha(kWhite, 0.75f));
            p.Fill([&](Vec2 q) { return std::fabs(Circle(q, c, 80.0f)) - 5.0f; }, WithAlpha(kWhite, 0.4f));
            tapHint = p.ToSprite();
        }
        {
            // The blur: a darkening that deepens towards the edges.
            Painter p(108, 192);
            p.Fill([](Vec2) { return -1.0f; }, kWhite);
            p.Alpha([&](Vec2 q) {
                const Vec2 d = (q - p.centre()) / p.centre();
                return std::clamp(0.55f + 0.35f * glm::dot(d, d), 0.0f, 0.92f);
            });
            blur = p.ToSprite();
        }
        {
            // Shade rising from the bottom of the start screen, under the tap prompt.
            Painter p(8, 256);
            p.Fill([](Vec2) { return -1.0f; }, kWhite);
            p.Alpha([](Vec2 q) { return std::pow(std::clamp(1.0f - q.y / 256.0f, 0.0f, 1.0f), 2.2f); });
            bottomShade = p.ToSprite();
        }
        bar = Pill({480, 44}, 22);
        card = Card({860, 820}, 70);
        pillGreen = Pill({600, 150}, 75, kGreen);
        pillRed = Pill({600, 150}, 75, kRed);
        warning = Pill({880, 150}, 75, WithAlpha(kInk, 0.92f));
        {
            Painter p(256, 256);
            const Vec2 c = p.centre();
            p.Fill([&](Vec2 q) { return Polygon(q, StarPoints(c + Vec2(0, -6), 118, 52)) - 6.0f; }, kShadow,
                   8.0f);
            p.Fill([&](Vec2 q) { return Polygon(q, StarPoints(c, 118, 52)) - 6.0f; }, kWhite);
            p.Fill([&](Vec2 q) { return Polygon(q, StarPoints(c, 100, 44)) - 4.0f; }, kGold);
            star = p.ToSprite();
        }
        const rf::Color off = kGrey;
        soundOn = Icon(kWhite, [](IconPen& pen) { Speaker(pen, kInk, true); });
        soundOff = Icon(kWhite, [&](IconPen& pen) {
            Speaker(pen, off, true);
            Slash(pen);
        });
        musicOn = Icon(kWhite, [](IconPen& pen) { Note(pen, kInk); });
        musicOff = Icon(kWhite, [&](IconPen& pen) {
            Note(pen, off);
            Slash(pen);
        });
        hapticOn = Icon(kWhite, [](IconPen& pen) { Vibrate(pen, kInk); });
        hapticOff = Icon(kWhite, [&](IconPen& pen) {
            Vibrate(pen, off);
            Slash(pen);
        });
        gear = Icon(kWhite, [](IconPen& pen) { Gear(pen, kInk); });
        shop = Icon(kGold, [](IconPen& pen) { Bag(pen, kWhite); });
        revive = Icon(kGreen, [](IconPen& pen) {
            pen.Fill([](Vec2 u) { return RoundBox(u, {0.47f, 0.5f}, {0.17f, 0.12f}, 0.03f); }, kWhite);
            pen.Fill(
                [](Vec2 u) {
                    return Polygon(u, {{0.62f, 0.5f}, {0.76f, 0.62f}, {0.76f, 0.38f}}) - 0.01f;
                },
                kWhite);
            PlayTriangle(pen, kGreen, {0.45f, 0.5f}, 0.11f);
        });
        replay = Icon(WithAlpha(kWhite, 0.0f), [](IconPen& pen) {
            pen.Fill([](Vec2 u) { return Arc(u, {0.5f, 0.5f}, 0.22f, 0.07f, 100.0f, 400.0f); }, kWhite);
            pen.Fill(
                [](Vec2 u) {
                    return Polygon(u, {{0.36f, 0.82f}, {0.36f, 0.58f}, {0.55f, 0.71f}});
                },
                kWhite);
        });
        next = Icon(WithAlpha(kWhite, 0.0f), [](IconPen& pen) {
            PlayTriangle(pen, kWhite, {0.5f, 0.5f}, 0.45f);
        });
    }
};

const Pictures& Art() {
    // Painted once per program: pictures never change, and every scene load shares them.
    static const Pictures pictures;
    return pictures;
}

// ---------------------------------------------------------------- elements

struct Layout {
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    Vec2 pivot{0.5f, 0.5f};
};

Layout Stretch(float inset = 0.0f) {
    return {{0, 0}, {1, 1}, {0, 0}, {-2 * inset, -2 * inset}};
}
Layout At(Vec2 anchor, Vec2 position, Vec2 size) {
    return {anchor, anchor, position, size};
}
Layout Centre(Vec2 position, Vec2 size) {
    return At({0.5f, 0.5f}, position, size);
}

constexpr Vec2 kTop{0.5f, 1.0f}, kBottom{0.5f, 0.0f};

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

rf::Image& AddImage(rf::GameObject& object, std::shared_ptr<rf::Sprite> sprite, rf::Color colour = kWhite) {
    auto& image = object.AddComponent<rf::Image>();
    image.sprite = std::move(sprite);
    image.color = colour;
    return image;
}

struct TextStyle {
    int size = 48;
    rf::Color colour = kWhite;
    bool bold = true;
    bool outline = false;
    rf::Alignment alignment = rf::Alignment::MiddleCenter;
};

rf::Text& AddText(rf::GameObject& object, std::string text, const TextStyle& style) {
    auto& label = object.AddComponent<rf::Text>();
    label.text = std::move(text);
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
                std::string text, const TextStyle& style) {
    rf::Text& label = AddText(Element(scene, name, parent, layout), std::move(text), style);
    label.raycastTarget = false;
    return label;
}

rf::Button& IconButton(rf::Scene& scene, const char* name, rf::Transform& parent, const Layout& layout,
                       std::shared_ptr<rf::Sprite> sprite) {
    rf::GameObject& object = Element(scene, name, parent, layout);
    AddImage(object, std::move(sprite));
    return object.AddComponent<rf::Button>();
}

// Keeps the whole 1080 x 1920 layout on screen: portrait phones taller than the reference match
// the width, wider windows (desktop, tablets) match the height.
class CanvasFit : public rf::Behaviour<CanvasFit> {
public:
    void Awake() override { Fit(); }
    void LateUpdate() override { Fit(); }

private:
    void Fit() {
        rf::Canvas* canvas = GetComponent<rf::Canvas>();
        if (!canvas) return;
        const Vec2 screen = rf::Screen::size();
        const Vec2 reference = canvas->referenceResolution;
        canvas->matchWidthOrHeight = screen.x * reference.y > reference.x * screen.y ? 1.0f : 0.0f;
    }
};

// ---------------------------------------------------------------- panels

struct Builder {
    rf::Scene& scene;
    game::GameUI& ui;
    rf::Transform& root;
    const Pictures& art = Art();

    void InGame(game::Player& player, int level) {
        rf::GameObject& panel = Element(scene, "InGameUI", root, Stretch());
        ui.inGameUI = &panel;
        rf::Transform& p = panel.transform();

        rf::GameObject& progress = Element(scene, "LevelProgress", p, At(kTop, {0, -190}, {800, 130}));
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
        auto [next, nextText] = badge("NextLevel", 330, level + 1);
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
        player.levelSliderFill = &fillImage;

        Label(scene, "ScoreText", p, At(kTop, {0, -360}, {900, 170}), "0", {.size = 130, .outline = true});

        // The overpower bar: the ball shows it from a third of a charge and tints it red.
        rf::GameObject& power = Element(scene, "OverpowerBar", p, At({1.0f, 0.5f}, {-86, -40}, {58, 600}));
        rf::Image& powerTrack = AddImage(power, Pill({58, 600}, 29), WithAlpha(kInk, 0.45f));
        powerTrack.raycastTarget = false;
        rf::GameObject& powerFill = Element(scene, "OverpowerFill", power.transform(), Stretch(8));
        rf::Image& powerImage = AddImage(powerFill, Pill({42, 584}, 21));
        powerImage.type = rf::Image::Type::Filled;
        powerImage.fillMethod = rf::Image::FillMethod::Vertical;
        powerImage.fillOrigin = rf::Image::Bottom;
        powerImage.SetFillAmount(0.0f);
        powerImage.raycastTarget = false;
        Label(scene, "PowerLabel", power.transform(), At(kBottom, {0, -40}, {200, 50}), "POWER",
              {.size = 32, .outline = true});
        power.SetActive(false);
        player._overpowerBar = &power;
        player._overpowerFill = &powerImage;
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

        Label(scene, "Title", p, At(kTop, {0, -360}, {1060, 230}), "RING<color=#FFCC38>FALL</color>",
              {.size = 176, .outline = true});
        Label(scene, "Level", p, At(kTop, {0, -540}, {800, 100}), "LEVEL " + std::to_string(level),
              {.size = 66, .outline = true});

        rf::GameObject& hint = Element(scene, "TapHint", p, At(kBottom, {0, 600}, {210, 210}));
        AddImage(hint, art.tapHint).raycastTarget = false;
        Label(scene, "TapText", p, At(kBottom, {0, 430}, {1000, 110}), "TAP TO START",
              {.size = 84, .outline = true});
        Label(scene, "HowTo", p, At(kBottom, {0, 310}, {1000, 130}),
              "Hold to smash through the rings\nLet go before the <color=#FF6B6B>dark parts</color>!",
              {.size = 42, .bold = false, .outline = true});

        rf::Button& shop = IconButton(scene, "ShopButton", p, At({0, 0}, {150, 160}, {180, 180}), art.shop);
        ui.shopBtn = &shop;
        Label(scene, "ShopLabel", shop.transform(), At(kBottom, {0, -20}, {240, 50}), "SKINS",
              {.size = 36, .outline = true});
        rf::GameObject& noti = Element(scene, "Noti", shop.transform(), At({1, 1}, {-28, -28}, {62, 62}));
        AddImage(noti, art.disc, kRed).raycastTarget = false;
        Label(scene, "Mark", noti.transform(), Stretch(), "!", {.size = 44});
        noti.SetActive(false);
        ui.noti = &noti;

        rf::Button& settings =
            IconButton(scene, "SettingsButton", p, At({1, 1}, {-110, -120}, {150, 150}), art.gear);
        settings.onClick.AddListener([ui = rf::Ref<game::GameUI>(ui)] {
            if (ui) ui->Settings();
        });
        rf::GameObject& group = Element(scene, "AllButtons", p, At({1, 1}, {-110, -440}, {150, 470}));
        rf::Transform& g = group.transform();
        ui.soundButton = &IconButton(scene, "SoundButton", g, At(kTop, {0, -75}, {136, 136}), art.soundOn);
        ui.musicButton = &IconButton(scene, "MusicButton", g, At(kTop, {0, -235}, {136, 136}), art.musicOn);
        ui.hapticButton =
            &IconButton(scene, "HapticButton", g, At(kTop, {0, -395}, {136, 136}), art.hapticOn);
        group.SetActive(false);
        ui.allButtons = &group;
        ui.soundOnImg = art.soundOn;
        ui.soundOffImg = art.soundOff;
        ui.musicOnImg = art.musicOn;
        ui.musicOffImg = art.musicOff;
        ui.hapticOnImg = art.hapticOn;
        ui.hapticOffImg = art.hapticOff;
    }

    void Blur() {
        rf::GameObject& blur = Element(scene, "BlurImg", root, Stretch());
        AddImage(blur, art.blur, kInk);
        blur.SetActive(false);
        ui.blurImg = &blur;
    }

    // A full-screen panel that is itself the button, with a card in the middle.
    rf::Transform& CardPanel(const char* name, rf::Ref<rf::GameObject>& field, const char* hint) {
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
        rf::GameObject& star = Element(scene, "Star", card, At(kTop, {0, 0}, {300, 300}));
        AddImage(star, art.star).raycastTarget = false;
        ui.finishLevelText = &Label(scene, "FinishLevelText", card, At(kTop, {0, -260}, {800, 120}),
                                    "Level 1", {.size = 96, .colour = kInk});
        Label(scene, "Completed", card, At(kTop, {0, -370}, {800, 90}), "COMPLETED!",
              {.size = 70, .colour = kGreen});
        Label(scene, "Praise", card, At(kTop, {0, -470}, {800, 70}), "The tower is down. On to a taller one!",
              {.size = 38, .colour = kGrey, .bold = false});
        rf::GameObject& pill = Element(scene, "NextButton", card, At(kBottom, {0, 140}, {600, 150}));
        AddImage(pill, art.pillGreen).raycastTarget = false;
        Label(scene, "Text", pill.transform(), Centre({-30, 0}, {460, 150}), "NEXT LEVEL", {.size = 62});
        rf::GameObject& arrow =
            Element(scene, "Arrow", pill.transform(), At({1, 0.5f}, {-80, 0}, {110, 110}));
        AddImage(arrow, art.next).raycastTarget = false;
    }

    void GameOver() {
        rf::Transform& card = CardPanel("GameOverUI", ui.gameOverUI, "Tap anywhere to try again");
        Label(scene, "Headline", card, At(kTop, {0, -120}, {800, 130}), "GAME OVER",
              {.size = 104, .colour = kRed});
        Label(scene, "ScoreLabel", card, At(kTop, {0, -245}, {800, 60}), "SCORE",
              {.size = 44, .colour = kGrey});
        ui.gameOverScoreText = &Label(scene, "GameOverScoreText", card, At(kTop, {0, -345}, {800, 150}), "0",
                                      {.size = 140, .colour = kInk});
        rf::GameObject& best = Element(scene, "Best", card, At(kTop, {0, -480}, {520, 90}));
        AddImage(best, Pill({520, 90}, 45), WithAlpha(kGold, 0.25f)).raycastTarget = false;
        Label(scene, "BestLabel", best.transform(), Centre({-110, 0}, {220, 90}), "BEST",
              {.size = 44, .colour = {0.72f, 0.50f, 0.05f, 1.0f}});
        ui.gameOverBestText = &Label(scene, "GameOverBestText", best.transform(), Centre({90, 0}, {260, 90}),
                                     "0", {.size = 60, .colour = kInk});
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
        Label(scene, "ReviveText", p, Centre({0, -225}, {900, 90}), "Watch a video to revive",
              {.size = 48, .outline = true});
        rf::GameObject& decline = Element(scene, "NoThanksTxt", p, Centre({0, -430}, {520, 110}));
        AddText(decline, "No, thanks", {.size = 60, .colour = WithAlpha(kWhite, 0.9f), .outline = true});
        ui.noThanksTxt = &decline.AddComponent<rf::Button>();
        panel.SetActive(false);
    }

    void Warning() {
        rf::GameObject& spot = Element(scene, "WarningSpawnPos", root, Centre({0, -660}, {880, 150}));
        ui.warningSpawnPos = spot.GetComponent<rf::RectTransform>();
        ui.warning = &WarningTemplate();
    }

    rf::GameObject& WarningTemplate() {
        // Made once per engine in the templates scene; its copies fade in, hold and fade out.
        struct Template final : rf::SceneExtension {
            explicit Template(rf::Scene& templates) {
                rf::GameObject& popup = templates.CreateObject("Warning");
                auto& rect = popup.AddComponent<rf::RectTransform>();
                rect.sizeDelta = {880, 150};
                AddImage(popup, Art().warning, WithAlpha(kWhite, 0.0f)).raycastTarget = false;
                rf::GameObject& message = templates.CreateObject("Message", &popup.transform());
                auto& messageRect = message.AddComponent<rf::RectTransform>();
                messageRect.anchorMin = {0, 0};
                messageRect.anchorMax = {1, 1};
                messageRect.sizeDelta = {-60, 0};
                rf::Text& text = AddText(message, "No video available right now.\nPlease try again later.",
                                         {.size = 42, .colour = WithAlpha(kWhite, 0.0f), .bold = false});
                text.raycastTarget = false;
                object = &popup;
            }
            rf::Ref<rf::GameObject> object;
        };
        return *rf::Scenes().Templates().Extension<Template>().object;
    }
};

} // namespace

game::GameUI& BuildScreens(rf::Scene& scene, game::Player& player, game::LevelSpawner& spawner) {
    rf::GameObject& root = scene.CreateObject("GameUI");
    root.AddComponent<rf::Canvas>();
    auto& rect = root.AddComponent<rf::RectTransform>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    root.AddComponent<CanvasFit>();
    auto& ui = root.AddComponent<game::GameUI>();
    ui._player = &player;
    ui._levelSpawner = &spawner;

    const int level = rf::Prefs::GetInt(game::kLevelPref, 1);
    Builder build{scene, ui, root.transform()};
    build.InGame(player, level);
    build.Start(level);
    build.Blur();
    build.Finish();
    build.GameOver();
    build.Revive();
    build.Warning();
    return ui;
}

} // namespace content
