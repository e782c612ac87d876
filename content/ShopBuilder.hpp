#pragma once
// The skin shop: a panel over the game with a grid of cells, one per skin, and the new-skin
// notifier.
#include "game/skins/BallView.hpp"
#include "platform/core/Core.hpp"

namespace game {
class BallSelector;
class UnlockSkin;
} // namespace game

namespace content {

// Authored values of the shop on the 1080 x 1920 canvas.
struct ShopValues {
    rf::Vec2 contentSize{980, 1680};
    // Raised off the middle so a banner along the bottom of a phone does not cover its foot.
    float contentRaise = 40;
    rf::Vec2 gridSize{920, 1400};
    float gridTop = -260;
    rf::Color dim{0.02f, 0.04f, 0.10f, 0.80f};
    rf::Color contentColour{0.08f, 0.19f, 0.35f, 0.98f};
    rf::Color frameColour{1.0f, 0.84f, 0.29f, 1.0f};
    rf::Color cellColour{0.94f, 0.96f, 1.0f, 1.0f};
    rf::Color closeColour{0.91f, 0.28f, 0.33f, 1.0f};
    rf::Color stateTextColour{0.05f, 0.25f, 0.45f, 1.0f};
    rf::Color lockTextColour{0.55f, 0.16f, 0.12f, 1.0f};
};
const ShopValues& ShopSceneValues();

// The objects the shop builder made: the screen controller opens and closes the shop through
// them, and the level builder answers the shop list's selections.
struct ShopObjects {
    rf::GameObject* panel = nullptr;   // the whole shop, hidden until opened
    rf::GameObject* content = nullptr; // carries the shop list; scaled in and out
    game::BallSelector* selector = nullptr;
    rf::GameObject* closeButton = nullptr;
    game::UnlockSkin* unlockSkin = nullptr;
};

// The skin catalogue of this application run (loaded from content/data/skins.json once per
// engine, with its meshes and icons).
std::shared_ptr<game::BallView> SkinCatalogue();

// Builds the shop under the screens' root object, over the screens built before it.
ShopObjects BuildSkins(rf::Scene& scene, rf::GameObject& screensRoot);

} // namespace content
