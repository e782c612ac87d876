/*
 * Passes kinds and materials on to a stack's rings and lays them out as a twisted column. The last
 * ring's height and yaw can then be read to place something below it.
 */
#include "game/tower/StackManager.hpp"

#include "game/tower/NewPlatformController.hpp"

namespace game {

void StackManager::InitPlatforms() {
    for (auto& ring : platformArray)
        if (ring)
            if (auto* controller = ring->GetComponent<NewPlatformController>()) controller->InitPlatforms();
}

void StackManager::SetPlatformRotation() {
    if (platformArray.size() < 2) return;
    // Works top down, since each ring is placed from the one above: ring 3 ends 1.5 lower and 15
    // degrees back from ring 0, which stays put.
    for (size_t i = 0; i + 1 < platformArray.size(); ++i) {
        rf::Transform& above = platformArray[i]->transform();
        rf::Transform& below = platformArray[i + 1]->transform();
        below.SetLocalEulerAngles(above.localEulerAngles() - rf::Vec3(0, kRingTwist, 0));
        below.SetPosition(above.position() - rf::Vec3(0, kRingSpacing, 0));
    }
}

void StackManager::SetRandomPlatform(const std::shared_ptr<rf::Material>& mat) {
    for (auto& ring : platformArray)
        if (ring)
            if (auto* controller = ring->GetComponent<NewPlatformController>())
                controller->SetRandomPlatformMat(mat);
}

float StackManager::LastPlatformPosition() const {
    return platformArray.empty() ? transform().position().y : platformArray.back()->transform().position().y;
}

// The sum isn't wrapped: 20 plus 350 gives 370.
float StackManager::LastPlatformRotation() const {
    const float own = transform().localEulerAngles().y;
    return platformArray.empty() ? own : platformArray.back()->transform().localEulerAngles().y + own;
}

} // namespace game
