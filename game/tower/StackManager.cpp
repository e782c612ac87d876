#include "game/tower/StackManager.hpp"

#include "game/tower/NewPlatformController.hpp"

#include <cstring>

namespace game {

void StackManager::InitPlatforms() {
    for (auto& ring : platformArray)
        if (ring)
            if (auto* controller = ring->GetComponent<NewPlatformController>()) controller->InitPlatforms();
}

void StackManager::SetPlatformRotation() {
    if (platformArray.size() < 2) return;
    if (!RingsHangHere()) {
        lastPoses_.clear(); // a ring elsewhere: its poses depend on more than the start
        LayOut(false);
        return;
    }
    const LayoutStart start = StartNow();
    if (!RepeatsLastLayout(start)) {
        lastPoses_.resize(platformArray.size() - 1);
        LayOut(true);
        lastStart_ = start;
        return;
    }
    // The same setters with the same values, so the same stored bits and pose counts.
    for (size_t i = 1; i < platformArray.size(); ++i) {
        rf::Transform& below = platformArray[i]->transform();
        below.SetLocalRotation(lastPoses_[i - 1].localRotation);
        below.SetLocalPosition(lastPoses_[i - 1].localPosition);
    }
}

// Whether every ring is a child of the stack, so that the start alone decides their poses.
bool StackManager::RingsHangHere() const {
    for (const auto& ring : platformArray)
        if (!ring || ring->transform().parent() != &transform()) return false;
    return true;
}

StackManager::LayoutStart StackManager::StartNow() const {
    const rf::Transform& first = platformArray.front()->transform();
    return {transform().position(), transform().lossyScale(), transform().rotation(), first.localPosition(),
            first.localRotation()};
}

bool StackManager::RepeatsLastLayout(const LayoutStart& start) const {
    static_assert(sizeof(LayoutStart) == 17 * sizeof(float), "compared whole, with no padding");
    // Bit for bit: a negative zero or a NaN in the start is a start of its own.
    return lastPoses_.size() + 1 == platformArray.size() &&
           std::memcmp(&start, &lastStart_, sizeof(LayoutStart)) == 0;
}

// Each ring from the one above: its yaw through Euler angles, its height through world space.
void StackManager::LayOut(bool remember) {
    for (size_t i = 0; i + 1 < platformArray.size(); ++i) {
        rf::Transform& above = platformArray[i]->transform();
        rf::Transform& below = platformArray[i + 1]->transform();
        const rf::Quat turned = rf::EulerToQuat(above.localEulerAngles() - rf::Vec3(0, kRingTwist, 0));
        below.SetLocalRotation(turned);
        below.SetPosition(above.position() - rf::Vec3(0, kRingSpacing, 0));
        if (remember) lastPoses_[i] = {below.localPosition(), turned};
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
