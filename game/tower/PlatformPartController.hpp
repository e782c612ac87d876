#pragma once
// One part of a ring: kinematic while the ring is whole, launched off the tower when it breaks.
#include "platform/core/Core.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/render/MeshRenderer.hpp"

namespace game {

class PlatformController;

struct PlatformPartControllerDesc {
    float _moveSpeed = 1.5f; // upward share of the launch direction
};

class PlatformPartController : public rf::Behaviour<PlatformPartController>,
                               private PlatformPartControllerDesc {
public:
    explicit PlatformPartController(const PlatformPartControllerDesc& desc = {})
        : PlatformPartControllerDesc(desc) {}

    void Awake() override;

    // Frees the part from its ring: it falls, spins and no longer blocks the ball.
    void BreakingPlatforms();
    // Moves every child of the part to the scene root.
    void RemoveAllChildPlatforms();

    void VisitRefs(rf::RefVisitor& visit) override {
        visit(_rb);
        visit(_mr);
        visit(_collider);
    }

    // Set by every part to the plain ring breaker of its parent ring, if that ring has one.
    static inline rf::Ref<PlatformController> platformController;

private:
    // Looked up on the part when it is created.
    rf::Ref<rf::Rigidbody> _rb;
    rf::Ref<rf::MeshRenderer> _mr;
    rf::Ref<rf::Collider> _collider;
};

} // namespace game
