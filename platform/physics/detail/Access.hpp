#pragma once
// The one door from the world's parts into the components: the slot each component holds,
// and the values of a body that the solver reads and writes while it steps.
#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <cstdint>
#include <cstring>

namespace rf::physics {

struct Access {
    static PhysicsSlot& Slot(Collider& collider) { return collider.slot_; }
    static const PhysicsSlot& Slot(const Collider& collider) { return collider.slot_; }
    static PhysicsSlot& Slot(Rigidbody& body) { return body.slot_; }
    static const PhysicsSlot& Slot(const Rigidbody& body) { return body.slot_; }

    static Vec3& Velocity(Rigidbody& body) { return body.velocity_; }
    static Vec3& AngularVelocity(Rigidbody& body) { return body.angularVelocity_; }
    static Rigidbody::Pending& Pending(Rigidbody& body) { return body.pending_; }
    // Whether every float of `value` is +0 (not -0, which turning and adding treat differently).
    template <typename Floats>
    static bool AllPositiveZero(const Floats& value) {
        static_assert(sizeof(Floats) % sizeof(uint32_t) == 0, "floats only, no padding");
        uint32_t bits[sizeof(Floats) / sizeof(uint32_t)];
        std::memcpy(bits, &value, sizeof bits);
        uint32_t any = 0;
        for (uint32_t word : bits) any |= word;
        return any == 0;
    }
    // Whether every value gathered since the last step is +0, as a step leaves them.
    static bool NothingPending(const Rigidbody& body) {
        static_assert(sizeof(Rigidbody::Pending) == 24 * sizeof(float), "eight vectors, no padding");
        return AllPositiveZero(body.pending_);
    }
    static void MarkMassDirty(const Rigidbody& body) { body.massDirty_ = true; }
};

} // namespace rf::physics
