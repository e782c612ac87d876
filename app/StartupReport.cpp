#include "app/StartupReport.hpp"

#include "content/Scenes.hpp"

#include <iomanip>

namespace app {

double StartupReport::Elapsed() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - startedAt_).count();
}

bool StartupReport::AfterFrame(rf::Engine& engine, const rf::RenderModule& render, std::ostream& out) {
    if (!enabled_) return false;
    if (firstFrame_ < 0) firstFrame_ = Elapsed();
    // The frame that brings the game scene in still draws the scene before it: wait for one
    // drawn through the game scene's camera.
    const rf::Scene* scene = engine.scenes().FindActiveScene();
    if (!scene || scene->buildIndex() != content::kGameSceneIndex || !render.drawList().view.hasCamera)
        return false;
    out << std::fixed << std::setprecision(1) << "Ringfall: first frame drawn " << firstFrame_
        << " ms after start-up; first game frame drawn " << Elapsed() << " ms after start-up (frame "
        << engine.frameCount() << ")\n";
    return true;
}

} // namespace app
