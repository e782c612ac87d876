#pragma once
// The screens' palette and pictures: round icon buttons (sound, music, vibration, settings,
// shop, revive, replay, next), badges, bars, cards, pills, the star, the blur and the tap
// hint. Made once per program; each picture is painted the first time it is drawn, so the
// first screen waits only for its own (the loading screen's steps paint them all ahead).
#include "platform/core/Math.hpp"
#include "platform/ui/Sprite.hpp"

#include <memory>
#include <vector>

namespace content {

inline constexpr rf::Color kInk{0.15f, 0.16f, 0.24f, 1.0f};
inline constexpr rf::Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr rf::Color kGold{1.0f, 0.80f, 0.22f, 1.0f};
inline constexpr rf::Color kGreen{0.22f, 0.78f, 0.45f, 1.0f};
inline constexpr rf::Color kRed{0.93f, 0.27f, 0.33f, 1.0f};
inline constexpr rf::Color kGrey{0.55f, 0.57f, 0.65f, 1.0f};
inline constexpr rf::Color kShadow{0.0f, 0.0f, 0.0f, 0.35f};

constexpr rf::Color WithAlpha(rf::Color color, float alpha) {
    color.a = alpha;
    return color;
}

// A rounded bar of the given canvas size; pictures are painted at half the size they show at.
// Each call makes a new picture: the screens take theirs from ScreenArt.
std::shared_ptr<rf::Sprite> Pill(rf::Vec2 canvasSize, float canvasRadius, rf::Color colour = kWhite);

struct ScreenPictures {
    ScreenPictures();

    std::shared_ptr<rf::Sprite> disc, ring, tapHint, blur, bottomShade, bar, card, pillGreen, pillRed,
        warning, star;
    std::shared_ptr<rf::Sprite> overpowerTrack, overpowerFill, bestBadge;
    std::shared_ptr<rf::Sprite> soundOn, soundOff, musicOn, musicOff, hapticOn, hapticOff, gear, shop, revive;
    std::shared_ptr<rf::Sprite> replay, next;

    // Every picture, in one list (for painting them ahead a few at a time).
    std::vector<const rf::Sprite*> All() const;
};

// Pictures never change, so every scene load shares one set.
const ScreenPictures& ScreenArt();

} // namespace content
