#include "content/Scenes.hpp"

#include "content/GameScene.hpp"

namespace content {

void RegisterScenes(rf::SceneManager& scenes) {
    // The loading screen comes later; until then index 0 is an empty scene.
    scenes.Register(kLoadingSceneIndex, "Empty", [](rf::Scene&) {});
    scenes.Register(kGameSceneIndex, "Game", BuildGameScene);
}

} // namespace content
