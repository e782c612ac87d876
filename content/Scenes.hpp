#pragma once
// The game's scenes by build index, built in code.
#include "platform/core/SceneManager.hpp"

namespace content {

inline constexpr int kLoadingSceneIndex = 0;
inline constexpr int kGameSceneIndex = 1;

void RegisterScenes(rf::SceneManager& scenes);
bool HasGameScene();

} // namespace content
