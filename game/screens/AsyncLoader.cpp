/*
 * Runs one coroutine from Start that steps the shown progress after the real load and releases the
 * scene once the bar has caught up.
 */
#include "game/screens/AsyncLoader.hpp"

#include "game/common/SceneIndex.hpp"

namespace game {

void AsyncLoader::Start() {
    StartCoroutine(LoadLevelAsync(kGameSceneIndex));
}

void AsyncLoader::SetFill(float amount) {
    // A scene without a bar still loads, since progress_ advances regardless.
    if (rf::Image* bar = loadingSlider.Get()) bar->SetFillAmount(amount);
}

rf::Routine AsyncLoader::LoadLevelAsync(int sceneIndex) {
    SetFill(0.0f);
    const std::shared_ptr<rf::AsyncOperation> operation = rf::Scenes().LoadSceneAsync(sceneIndex);
    // Set before the first wait, so a quick load cannot switch scenes ahead of the bar.
    operation->allowSceneActivation = false;
    progress_ = 0.0;
    // The routine stops with this object when the game scene replaces the loading screen.
    while (!operation->isDone) {
        progress_ = rf::MoveTowards(progress_, double(operation->progress), double(rf::Time::deltaTime()));
        SetFill(float(progress_));
        if (progress_ >= double(kActivationProgress)) {
            SetFill(1.0f);
            operation->allowSceneActivation = true;
        }
        co_await rf::NextFrame{};
    }
}

} // namespace game
