#pragma once
// The game scene's build index: every level change and every replay loads it again.
namespace game {

inline constexpr int kGameSceneIndex = 1;

} // namespace game
