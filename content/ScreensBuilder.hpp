#pragma once
// The game's screens on the 1080 x 1920 canvas: the start panel with the shop and settings
// buttons, the in-run panel (level badges, progress bar, score, overpower bar), the finish and
// game-over panels over a blur, the revive offer and the warning popup. Every picture is
// painted at start-up.
#include "platform/core/Core.hpp"

namespace game {
class GameUI;
class LevelSpawner;
class Player;
} // namespace game

namespace content {

// Builds the interface hierarchy under a root object named "GameUI", which carries the canvas
// and the screen controller, and points the ball at its progress and overpower bars. Call it
// after the ball and the level builder exist. The shop is built afterwards under the same root
// (drawn over the screens): it sets the controller's shopPanel, ballView and closeShopBtn.
game::GameUI& BuildScreens(rf::Scene& scene, game::Player& player, game::LevelSpawner& spawner);

} // namespace content
