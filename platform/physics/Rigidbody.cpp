/*
 * Holds a body's mass, velocity and gathered forces between steps, and joins or leaves the scene's
 * PhysicsWorld as the component is enabled, disabled or destroyed. Changes to mass, centre or
 * inertia only set massDirty_, and the getters recompute the cached values on the next read.
 * AddForce and AddTorque add into pending_, which the solver turns into velocity and clears at its
 * next step. A kinematic body ignores them, so nothing piles up for its release.
 */
#include "platform/physics/Rigidbody.hpp"

#include "platform/core/GameObject.hpp"
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <cmath>

namespace rf {

Rigidbody::~Rigidbody() {
    if (slot_.world) slot_.world->Forget(*this);
}

void Rigidbody::OnEnable() {
    if (!slot_.registered()) gameObject().scene().Extension<PhysicsWorld>().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (slot_.registered()) slot_.world->RemoveBody(*this);
}

void Rigidbody::SetMass(float mass) {
    // The floor keeps 1 / mass finite for the solver: a mass of 0 becomes 1e-7, with an inverse of
    // about 1e7.
    mass_ = std::max(mass, 1e-7f);
    massDirty_ = true;
}

void Rigidbody::SetCenterOfMass(Vec3 local) {
    customCenter_ = true;
    customCenterValue_ = local;
    massDirty_ = true;
}
void Rigidbody::ResetCenterOfMass() {
    customCenter_ = false;
    massDirty_ = true;
}
void Rigidbody::SetInertiaTensor(Vec3 diagonal) {
    customInertia_ = true;
    customInertiaValue_ = diagonal;
    massDirty_ = true;
}
void Rigidbody::ResetInertiaTensor() {
    customInertia_ = false;
    massDirty_ = true;
}

Vec3 Rigidbody::centerOfMass() const {
    UpdateMassProperties();
    return center_;
}

Vec3 Rigidbody::inertiaTensor() const {
    UpdateMassProperties();
    return inertia_;
}

void Rigidbody::UpdateMassProperties() const {
    // The results are mutable caches so that const getters can fill them. A changed collider or
    // scale shows only after massDirty_ is set, which Access::MarkMassDirty can do from outside.
    if (!massDirty_) return;
    massDirty_ = false;
    const Vec3 scale = glm::abs(HasOwner() ? transform().lossyScale() : Vec3(1));
    Vec3 center{0}, size{1};
    const Collider* shape = HasOwner() ? GetComponent<Collider>() : nullptr;
    bool sphere = false;
    float radius = 0;
    if (shape) {
        const geom::Aabb local = shape->localBounds();
        // An empty box has min above max; the body then keeps a centre of 0 and an unscaled unit
        // cube.
        if (local.min.x <= local.max.x) {
            center = local.Center();
            size = (local.max - local.min) * scale;
        }
        if (const auto* ball = dynamic_cast<const SphereCollider*>(shape)) {
            sphere = true;
            center = ball->center();
            // The largest axis scale wins, so the shape stays a sphere: radius 0.5 under scale (1,
            // 2, 3) gives 1.5.
            radius = std::abs(ball->radius()) * std::max({scale.x, scale.y, scale.z});
        }
    }
    center_ = customCenter_ ? customCenterValue_ : center;
    if (customInertia_) {
        inertia_ = customInertiaValue_;
    } else if (sphere) {
        inertia_ = Vec3(0.4f * mass_ * radius * radius);
    } else {
        const Vec3 s2 = size * size;
        // Solid box: size (1, 2, 3) at mass 12 has squares (1, 4, 9) and moments (13, 10, 5).
        inertia_ = Vec3(s2.y + s2.z, s2.x + s2.z, s2.x + s2.y) * (mass_ / 12.0f);
    }
}

Vec3 Rigidbody::position() const {
    return transform().position();
}
Quat Rigidbody::rotation() const {
    return transform().rotation();
}

Vec3 Rigidbody::worldCenterOfMass() const {
    // center_ is kept unscaled, so the scale is applied here, before the turn.
    return position() + rotation() * (transform().lossyScale() * centerOfMass());
}

void Rigidbody::SetVelocity(Vec3 velocity) {
    velocity_ = velocity;
}
void Rigidbody::SetAngularVelocity(Vec3 velocity) {
    angularVelocity_ = velocity;
}

void Rigidbody::SetIsKinematic(bool kinematic) {
    if (kinematic_ == kinematic) return;
    kinematic_ = kinematic;
    if (kinematic) {
        // A frozen body starts again from rest when it is released.
        velocity_ = angularVelocity_ = Vec3(0);
        pending_ = {};
    }
    if (slot_.registered()) slot_.world->BodyTypeChanged(*this);
}

void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (kinematic_) return;
    switch (mode) {
    case ForceMode::Force:
        pending_.force += force;
        break;
    case ForceMode::Acceleration:
        pending_.acceleration += force;
        break;
    case ForceMode::Impulse:
        pending_.impulse += force;
        break;
    case ForceMode::VelocityChange:
        pending_.velocityChange += force;
        break;
    }
}

void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    if (kinematic_) return;
    switch (mode) {
    case ForceMode::Force:
        pending_.torque += torque;
        break;
    case ForceMode::Acceleration:
        pending_.angularAcceleration += torque;
        break;
    case ForceMode::Impulse:
        pending_.angularImpulse += torque;
        break;
    case ForceMode::VelocityChange:
        pending_.angularVelocityChange += torque;
        break;
    }
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPosition, ForceMode mode) {
    if (kinematic_) return;
    AddForce(force, mode);
    // Force (0, 10, 0) applied 2 units along +x from the centre of mass adds torque (0, 0, 20).
    AddTorque(glm::cross(worldPosition - worldCenterOfMass(), force), mode);
}

} // namespace rf
