#pragma once
// The one door from the world's parts into the components: the slot each component holds,
// and the values of a body that the solver reads and writes while it steps.
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"

namespace rf::physics {

struct Access {
    static PhysicsSlot& Slot(Collider& collider) { return collider.slot_; }
    static const PhysicsSlot& Slot(const Collider& collider) { return collider.slot_; }
    static PhysicsSlot& Slot(Rigidbody& body) { return body.slot_; }
    static const PhysicsSlot& Slot(const Rigidbody& body) { return body.slot_; }

    static Vec3& Velocity(Rigidbody& body) { return body.velocity_; }
    static Vec3& AngularVelocity(Rigidbody& body) { return body.angularVelocity_; }
    static Rigidbody::Pending& Pending(Rigidbody& body) { return body.pending_; }
    static void MarkMassDirty(const Rigidbody& body) { body.massDirty_ = true; }
};

} // namespace rf::physics
