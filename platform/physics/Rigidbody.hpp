#pragma once
// A rigid body: dynamic (moved by the world) or kinematic (moved by its transform, pushes
// dynamic bodies, is moved by nothing). Its shape comes from the colliders on its object.
#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <cstdint>
#include <vector>

namespace rf {

class PhysicsWorld;

class Rigidbody final : public Behaviour<Rigidbody> {
public:
    float mass() const { return mass_; }
    void SetMass(float mass);
    // In the object's local space; the default is the first collider's centre.
    Vec3 centerOfMass() const;
    void SetCenterOfMass(Vec3 local);
    void ResetCenterOfMass();
    // Principal moments about the centre of mass, along the object's local axes; computed
    // from the first collider's shape and the mass unless set.
    Vec3 inertiaTensor() const;
    void SetInertiaTensor(Vec3 diagonal);
    void ResetInertiaTensor();
    Vec3 worldCenterOfMass() const;

    Vec3 velocity() const { return velocity_; }
    void SetVelocity(Vec3 velocity);
    Vec3 angularVelocity() const { return angularVelocity_; }
    void SetAngularVelocity(Vec3 velocity);

    bool isKinematic() const { return kinematic_; }
    void SetIsKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool use) { useGravity_ = use; }
    uint8_t constraints() const { return constraints_; }
    void SetConstraints(uint8_t constraints) { constraints_ = constraints; }
    float linearDamping() const { return linearDamping_; }
    void SetLinearDamping(float damping) { linearDamping_ = damping; }
    float angularDamping() const { return angularDamping_; }
    void SetAngularDamping(float damping) { angularDamping_ = damping; }

    // Act at the next step, on top of any velocity set before it.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

    // The body's pose (its object's world pose).
    Vec3 position() const;
    Quat rotation() const;

    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

private:
    friend class PhysicsWorld;
    friend class Collider;

    struct Link {
        Link() = default;
        Link(const Link&) {}
        Link& operator=(const Link&) = default;
        PhysicsWorld* world = nullptr;
        uint64_t serial = 0;
        int dynamicIndex = -1;
        bool placedKinematic = false;
        uint64_t writtenVersion = 0; // transform version after the world last wrote the pose
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
        std::vector<Collider*> colliders; // enabled colliders on this object, in attach order
    };

    void UpdateMassProperties() const;
    Vec3 InverseInertiaWorld(Vec3 v, Quat rotation) const;

    float mass_ = 1.0f;
    Vec3 velocity_{0, 0, 0};
    Vec3 angularVelocity_{0, 0, 0};
    bool kinematic_ = false;
    bool useGravity_ = true;
    uint8_t constraints_ = kConstraintsNone;
    float linearDamping_ = 0.0f;
    float angularDamping_ = 0.05f;

    bool customCenter_ = false;
    bool customInertia_ = false;
    Vec3 customCenterValue_{0};
    Vec3 customInertiaValue_{1};
    mutable bool massDirty_ = true;
    mutable Vec3 center_{0};
    mutable Vec3 inertia_{1};

    // Accumulated until the next step.
    Vec3 force_{0}, acceleration_{0}, impulse_{0}, velocityChange_{0};
    Vec3 torque_{0}, angularAcceleration_{0}, angularImpulse_{0}, angularVelocityChange_{0};

    Link link_;
};

} // namespace rf
