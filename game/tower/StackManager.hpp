#pragma once
// The root of a stack: its rings top to bottom, laid out as a twisted column.
#include "platform/core/Core.hpp"
#include "platform/render/Material.hpp"

#include <memory>
#include <vector>

namespace game {

inline constexpr float kRingSpacing = 0.5f; // vertical distance between consecutive rings
inline constexpr float kRingTwist = 5.0f;   // degrees each ring turns back from the one above

class StackManager : public rf::Behaviour<StackManager> {
public:
    void InitPlatforms();
    // Each ring below the first sits kRingSpacing lower and kRingTwist degrees back.
    void SetPlatformRotation();
    void SetRandomPlatform(const std::shared_ptr<rf::Material>& mat);
    // World height of the last ring.
    float LastPlatformPosition() const;
    // Local yaw of the last ring plus the stack's own local yaw, in degrees.
    float LastPlatformRotation() const;

    void VisitRefs(rf::RefVisitor& visit) override { visit(platformArray); }

    std::vector<rf::Ref<rf::GameObject>> platformArray;
    int sideNumber = 0;
};

} // namespace game
