#include "app/StartupReport.hpp"

#include "content/Scenes.hpp"

#include <iomanip>

namespace app {

bool StartupReport::AfterFrame(rf::Engine& engine, const rf::RenderModule& render, std::ostream& out) {
    if (!enabled_) return false;
    // The frame that loads the game scene still draws the scene before it: wait for one drawn
    // through the game scene's camera.
    const rf::Scene* scene = engine.scenes().FindActiveScene();
    if (!scene || scene->buildIndex() != content::kGameSceneIndex || !render.drawList().view.hasCamera)
        return false;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt_).count();
    out << "Ringfall: first game frame drawn " << std::fixed << std::setprecision(1) << ms
        << " ms after start-up (frame " << engine.frameCount() << ")\n";
    return true;
}

} // namespace app
