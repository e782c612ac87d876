#pragma once
// The game's screens on the 1080 x 1920 canvas: the start panel with the shop and settings
// buttons, the in-run panel (level badges, progress bar, score, overpower bar), the finish and
// game-over panels over a blur, the revive offer and the warning popup. Their pictures are
// painted the first time they show.
#include "game/screens/GameUI.hpp"
#include "platform/core/Core.hpp"

namespace content {

// What the screens builder made.
struct ScreenObjects {
    // "GameUI": the canvas that every screen sits under. The screen controller goes on it once
    // the shop, the ball and the level builder it refers to exist.
    rf::GameObject* root = nullptr;
    // The controller's authored values, but for the ball, the level builder and the shop.
    game::GameUIDesc screens;
    // The ball's overpower bar and its fill.
    rf::GameObject* overpowerBar = nullptr;
    rf::Image* overpowerFill = nullptr;
};

ScreenObjects BuildScreens(rf::Scene& scene);

} // namespace content
