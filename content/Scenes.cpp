#include "content/Scenes.hpp"

namespace content {

void RegisterScenes(rf::SceneManager& scenes) {
    scenes.Register(kLoadingSceneIndex, "Empty", [](rf::Scene&) {});
}

bool HasGameScene() { return false; }

} // namespace content
