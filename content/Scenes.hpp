#pragma once
// The game's scenes by build index, built in code.
#include "game/common/SceneIndex.hpp"
#include "platform/core/SceneManager.hpp"

namespace content {

inline constexpr int kLoadingSceneIndex = 0;
// The game loads its scene by this index; the registration below puts the game scene there.
using game::kGameSceneIndex;

void RegisterScenes(rf::SceneManager& scenes);

} // namespace content
