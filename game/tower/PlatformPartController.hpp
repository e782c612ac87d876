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
    // A launched part shrinks away between these game seconds after its launch, so it is gone
    // before its ring is put away (1 s) instead of vanishing in mid-air.
    float _shrinkFrom = 0.35f;
    float _shrinkUntil = 0.9f;

    bool operator==(const PlatformPartControllerDesc&) const = default;
};

class PlatformPartController final : public rf::Behaviour<PlatformPartController>,
                                     private PlatformPartControllerDesc {
public:
    explicit PlatformPartController(const PlatformPartControllerDesc& desc = {})
        : PlatformPartControllerDesc(desc) {}

    void Awake() override;
    const PlatformPartControllerDesc& desc() const { return *this; }

    // A part kept for a later level can be launched again and shrinks away as a new one does.
    void Rearm() { _shrinking = false; }

    // Its renderer: the one held since it was created, looked up only when there is none (a
    // template's parts, coloured by every level, are never created).
    rf::MeshRenderer* Renderer() {
        if (rf::MeshRenderer* held = _mr.Get()) return held;
        _mr = GetComponent<rf::MeshRenderer>();
        return _mr.Get();
    }

    // Frees the part from its ring: it falls, spins, shrinks away and no longer blocks the ball.
    void BreakingPlatforms();
    // Its size at a time after launch, as a share of its size in the ring.
    float ShrinkAt(float secondsSinceLaunch) const;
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
    rf::Routine ShrinkAway();

    bool _shrinking = false; // a second launch of the same break does not start a second shrink
    // Looked up on the part when it is created.
    rf::Ref<rf::Rigidbody> _rb;
    rf::Ref<rf::MeshRenderer> _mr;
    rf::Ref<rf::Collider> _collider;
};

} // namespace game
