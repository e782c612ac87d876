/*
 * Paints the screens' pictures from distance functions: a shape is negative inside and positive
 * outside, and a Painter fills the pixels it covers. The makers hand PaintedLater a size and a
 * lambda, so setting up the whole set costs little and the pixels come later. Icons add two
 * layers: RoundButton paints shadow and disc, then IconPen turns shapes given in units of the disc
 * into pixels. The order of fills matters, as later ones cover earlier ones. ScreenArt holds the
 * one shared ScreenPictures.
 */
#include "content/IconArt.hpp"

#include "content/PicturePainter.hpp"

#include <cmath>
#include <vector>

namespace content {
namespace {

// Pictures are painted at half the canvas size they are shown at.
constexpr float kPictureScale = 0.5f;

// A white card with a soft shadow under it.
std::shared_ptr<rf::Sprite> Card(Vec2 canvasSize, float canvasRadius) {
    // The lambda copies its captures, since it may run after this call has returned. The 860 x 820
    // card becomes a 430 x 410 picture.
    return PaintedLater(
        int(canvasSize.x * kPictureScale), int(canvasSize.y * kPictureScale), [=](Painter& p) {
            // The margin leaves room for the shadow: its box, dropped by 6, still ends 8 pixels
            // above the bottom edge.
            const float r = canvasRadius * kPictureScale, margin = 14.0f;
            const Vec2 half = p.centre() - Vec2(margin);
            p.Fill([&](Vec2 q) { return RoundBox(q, p.centre() + Vec2(0, -6), half, r); }, kShadow, 12.0f);
            p.Fill([&](Vec2 q) { return RoundBox(q, p.centre(), half, r); }, kWhite);
        });
}

constexpr int kIcon = 192; // icon pictures are square

// A round button: a disc with a soft shadow; the icon is painted over it in icon units
// (0..1 across the disc, y up).
template <class Paint>
std::shared_ptr<rf::Sprite> RoundButton(rf::Color disc, Paint paint) {
    return PaintedLater(kIcon, kIcon, [=](Painter& p) {
        const Vec2 c = p.centre();
        const float r = kIcon * 0.44f;
        p.Fill([&](Vec2 q) { return Circle(q, c + Vec2(0, -5), r); }, kShadow, 8.0f);
        p.Fill([&](Vec2 q) { return Circle(q, c, r); }, disc);
        paint(p, 2.0f * r);
    });
}

// Helpers to paint a shape given in icon units.
struct IconPen {
    Painter& p;
    Vec2 origin;
    float scale;
    Vec2 ToPixels(Vec2 u) const { return origin + (u - Vec2(0.5f)) * scale; }
    template <class Sdf>
    void Fill(const Sdf& unitSdf, rf::Color colour) {
        // Each pixel is mapped back to icon units, and the distance found there is multiplied by
        // scale to be in pixels again, as the Painter expects. With a scale of 169, a distance of
        // 0.01 counts as 1.69 pixels.
        p.Fill([&](Vec2 q) { return unitSdf((q - origin) / scale + Vec2(0.5f)) * scale; }, colour);
    }
    template <class Sdf>
    void Erase(const Sdf& unitSdf) {
        p.Erase([&](Vec2 q) { return unitSdf((q - origin) / scale + Vec2(0.5f)) * scale; });
    }
};

template <class Draw>
std::shared_ptr<rf::Sprite> Icon(rf::Color disc, Draw draw) {
    return RoundButton(disc, [draw](Painter& p, float size) {
        IconPen pen{p, p.centre(), size};
        draw(pen);
    });
}

// Call this after the icon's own shapes. The white stroke goes first and is wider and a little
// longer, so it stays visible as an edge around the red.
void Slash(IconPen& pen) {
    pen.Fill([](Vec2 u) { return Segment(u, {0.25f, 0.75f}, {0.75f, 0.25f}, 0.075f); }, kWhite);
    pen.Fill([](Vec2 u) { return Segment(u, {0.27f, 0.73f}, {0.73f, 0.27f}, 0.04f); }, kRed);
}

void Speaker(IconPen& pen, rf::Color ink, bool waves) {
    pen.Fill([](Vec2 u) { return RoundBox(u, {0.33f, 0.5f}, {0.07f, 0.09f}, 0.02f); }, ink);
    pen.Fill(
        [](Vec2 u) {
            // Taking 0.015 off the distance grows the cone by that much all round and rounds its
            // corners.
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
                // Turns the point into the frame of tooth i, 45 degrees from the last, so one box
                // serves all eight. It spans 0.16 to 0.28 from the centre and so overlaps the disc
                // of radius 0.19.
                const Vec2 local{glm::dot(u - Vec2(0.5f), dir),
                                 glm::dot(u - Vec2(0.5f), Vec2(-dir.y, dir.x))};
                d = std::min(d, RoundBox(local, {0.22f, 0.0f}, {0.06f, 0.05f}, 0.015f));
            }
            return d;
        },
        ink);
    // The hole comes last, as a later fill would cover it.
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

// The corners scale with size but the 0.02 of rounding does not. Centre 0.5 and size 0.45 put them
// at x 0.32 and 0.7475 before rounding.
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

// Ten corners anticlockwise from the top, 36 degrees apart, outer and inner in turn: i = 0 is the
// tip at 90 degrees, i = 1 the notch at 126.
std::vector<Vec2> StarPoints(Vec2 centre, float outer, float inner) {
    std::vector<Vec2> points;
    for (int i = 0; i < 10; ++i) {
        const float a = 1.5707963f + float(i) * 0.6283185f;
        const float r = (i % 2 == 0) ? outer : inner;
        points.push_back(centre + r * Vec2(std::cos(a), std::sin(a)));
    }
    return points;
}

} // namespace

std::shared_ptr<rf::Sprite> Pill(Vec2 canvasSize, float canvasRadius, rf::Color colour) {
    return PaintedLater(
        int(canvasSize.x * kPictureScale), int(canvasSize.y * kPictureScale), [=](Painter& p) {
            // The radius is capped at half the picture's shorter side: a 600 x 150 pill is painted
            // 300 x 75 and takes at most 37.5. The box stops 1 pixel short of the edge to leave
            // room for a smooth outline.
            const float r = std::min(canvasRadius * kPictureScale, std::min(p.width(), p.height()) * 0.5f);
            p.Fill([&](Vec2 q) { return RoundBox(q, p.centre(), p.centre() - Vec2(1.0f), r); }, colour);
        });
}

ScreenPictures::ScreenPictures() {
    disc = PaintedLater(
        128, 128, [](Painter& p) { p.Fill([&](Vec2 q) { return Circle(q, p.centre(), 62.0f); }, kWhite); });
    ring = PaintedLater(320, 320, [](Painter& p) {
        p.Fill([&](Vec2 q) { return std::fabs(Circle(q, p.centre(), 140.0f)) - 16.0f; }, kWhite);
    });
    // A finger's touch and its ripples.
    tapHint = PaintedLater(kIcon, kIcon, [](Painter& p) {
        const Vec2 c = p.centre();
        p.Fill([&](Vec2 q) { return Circle(q, c, 28.0f); }, kWhite);
        p.Fill([&](Vec2 q) { return std::fabs(Circle(q, c, 52.0f)) - 6.0f; }, WithAlpha(kWhite, 0.75f));
        p.Fill([&](Vec2 q) { return std::fabs(Circle(q, c, 80.0f)) - 5.0f; }, WithAlpha(kWhite, 0.4f));
    });
    // The blur: a darkening that deepens towards the edges.
    blur = PaintedLater(108, 192, [](Painter& p) {
        // A distance of -1 everywhere counts each pixel as inside, so Alpha has a fully white
        // picture to shape.
        p.Fill([](Vec2) { return -1.0f; }, kWhite);
        p.Alpha([&](Vec2 q) {
            // Runs from -1 to 1 on both axes whatever the aspect. Alpha is 0.55 in the centre and
            // 0.90 at the middle of an edge; in the corners 1.25 is cut to 0.92.
            const Vec2 d = (q - p.centre()) / p.centre();
            return std::clamp(0.55f + 0.35f * glm::dot(d, d), 0.0f, 0.92f);
        });
    });
    // Shade rising from the bottom of the start screen, under the tap prompt.
    bottomShade = PaintedLater(8, 256, [](Painter& p) {
        p.Fill([](Vec2) { return -1.0f; }, kWhite);
        // y grows upwards, so the shade is full at the bottom; halfway up it is 0.5 to the power
        // 2.2, about 0.22.
        p.Alpha([](Vec2 q) { return std::pow(std::clamp(1.0f - q.y / 256.0f, 0.0f, 1.0f), 2.2f); });
    });
    bar = Pill({480, 44}, 22);
    card = Card({860, 820}, 70);
    pillGreen = Pill({600, 150}, 75, kGreen);
    pillRed = Pill({600, 150}, 75, kRed);
    warning = Pill({880, 150}, 75, WithAlpha(kInk, 0.92f));
    overpowerTrack = Pill({58, 600}, 29);
    // 8 units smaller than the track on every side, with the radius less by the same 8, so the gap
    // stays even.
    overpowerFill = Pill({42, 584}, 21);
    bestBadge = Pill({520, 90}, 45);
    star = PaintedLater(256, 256, [](Painter& p) {
        const Vec2 c = p.centre();
        // The outlines once, not for every pixel.
        const std::vector<Vec2> shadow = StarPoints(c + Vec2(0, -6), 118, 52), rim = StarPoints(c, 118, 52),
                                inner = StarPoints(c, 100, 44);
        p.Fill([&](Vec2 q) { return Polygon(q, shadow) - 6.0f; }, kShadow, 8.0f);
        p.Fill([&](Vec2 q) { return Polygon(q, rim) - 6.0f; }, kWhite);
        p.Fill([&](Vec2 q) { return Polygon(q, inner) - 4.0f; }, kGold);
    });
    const rf::Color off = kGrey;
    soundOn = Icon(kWhite, [](IconPen& pen) { Speaker(pen, kInk, true); });
    soundOff = Icon(kWhite, [off](IconPen& pen) {
        Speaker(pen, off, true);
        Slash(pen);
    });
    musicOn = Icon(kWhite, [](IconPen& pen) { Note(pen, kInk); });
    musicOff = Icon(kWhite, [off](IconPen& pen) {
        Note(pen, off);
        Slash(pen);
    });
    hapticOn = Icon(kWhite, [](IconPen& pen) { Vibrate(pen, kInk); });
    hapticOff = Icon(kWhite, [off](IconPen& pen) {
        Vibrate(pen, off);
        Slash(pen);
    });
    gear = Icon(kWhite, [](IconPen& pen) { Gear(pen, kInk); });
    shop = Icon(kGold, [](IconPen& pen) { Bag(pen, kWhite); });
    // The lens's point at x 0.62 lies within the body, which ends at 0.64, so the two join. The
    // play mark takes the disc's green and so looks cut out.
    revive = Icon(kGreen, [](IconPen& pen) {
        pen.Fill([](Vec2 u) { return RoundBox(u, {0.47f, 0.5f}, {0.17f, 0.12f}, 0.03f); }, kWhite);
        pen.Fill(
            [](Vec2 u) {
                return Polygon(u, {{0.62f, 0.5f}, {0.76f, 0.62f}, {0.76f, 0.38f}}) - 0.01f;
            },
            kWhite);
        PlayTriangle(pen, kGreen, {0.45f, 0.5f}, 0.11f);
    });
    // The disc is fully transparent here, but RoundButton still paints the shadow behind the
    // arrow.
    replay = Icon(WithAlpha(kWhite, 0.0f), [](IconPen& pen) {
        // 300 degrees of circle, leaving a gap from 40 to 100 degrees; the arrowhead sits on the
        // end at 100 and points into the gap.
        pen.Fill([](Vec2 u) { return Arc(u, {0.5f, 0.5f}, 0.22f, 0.07f, 100.0f, 400.0f); }, kWhite);
        pen.Fill([](Vec2 u) { return Polygon(u, {{0.36f, 0.82f}, {0.36f, 0.58f}, {0.55f, 0.71f}}); }, kWhite);
    });
    next = Icon(WithAlpha(kWhite, 0.0f), [](IconPen& pen) {
        PlayTriangle(pen, kWhite, {0.5f, 0.5f}, 0.45f);
    });
}

// The list is written by hand: a picture added to the struct must be added here too, or painting
// ahead skips it.
std::vector<const rf::Sprite*> ScreenPictures::All() const {
    std::vector<const rf::Sprite*> all;
    for (const auto* sprite :
         {&disc,    &ring,     &tapHint,        &blur,          &bottomShade, &bar,  &card,    &pillGreen,
          &pillRed, &warning,  &overpowerTrack, &overpowerFill, &bestBadge,   &star, &soundOn, &soundOff,
          &musicOn, &musicOff, &hapticOn,       &hapticOff,     &gear,        &shop, &revive,  &replay,
          &next})
        all.push_back(sprite->get());
    return all;
}

const ScreenPictures& ScreenArt() {
    // Made on the first call; a second thread calling meanwhile waits until it is done.
    static const ScreenPictures pictures;
    return pictures;
}

} // namespace content
