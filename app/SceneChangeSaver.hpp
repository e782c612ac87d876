#pragma once
// Saves the preferences at the end of every frame in which a game scene was replaced. A level
// change stores the new level and reloads the game scene at once, so the store reaches the
// disk (or the browser's storage) right away: a page reloaded or a tab closed by the system
// just after a level ends, with no pause or quit delivered, keeps it.
#include "platform/core/Engine.hpp"

namespace app {

class SceneChangeSaver final : public rf::EngineModule {
public:
    void SceneUnloading(rf::Scene& scene) override;
    void EndFrame() override;
    int saves() const { return saves_; }

private:
    bool pending_ = false;
    int saves_ = 0;
};

} // namespace app
