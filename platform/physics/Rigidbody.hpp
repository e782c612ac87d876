#pragma once
// A rigid body: dynamic (moved by the world) or kinematic (moved by its transform, pushes
// dynamic bodies, is moved by nothing). Its shape comes from the colliders on its object.
#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <cstdint>

namespace rf {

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
    friend struct physics::Access;

    void UpdateMassProperties() const;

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

    // What AddForce and AddTorque gathered since the last step.
    struct Pending {
        Vec3 force{0}, acceleration{0}, impulse{0}, velocityChange{0};
        Vec3 torque{0}, angularAcceleration{0}, angularImpulse{0}, angularVelocityChange{0};
    };
    Pending pending_;

    PhysicsSlot slot_;
};

} // namespace rf
