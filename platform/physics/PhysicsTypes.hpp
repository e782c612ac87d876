#pragma once
// Values shared by bodies, colliders, the world and the queries.
#include "platform/core/GameObject.hpp"
#include "platform/core/Math.hpp"

#include <cstdint>
#include <vector>

namespace rf {

class Collider;
class PhysicsWorld;
class Rigidbody;

namespace physics {
struct Access;
}

// A component's place in its scene's physics world. A copy (a template's clone) starts
// unregistered.
struct PhysicsSlot {
    PhysicsSlot() = default;
    PhysicsSlot(const PhysicsSlot&) {}
    PhysicsSlot& operator=(const PhysicsSlot&) = default;
    // Registered, or queued to be, and no removal queued after that.
    bool registered() const { return world && !leaving; }

    PhysicsWorld* world = nullptr; // the world that holds, or will hold, the component's record
    int record = -1;               // its record there; -1 while an addition waits for a dispatch to end
    bool leaving = false;          // a removal waits for the dispatch to end
};

// How AddForce and AddTorque read their argument: a force or acceleration acts over the
// next step only; an impulse or velocity change is applied whole at the next step.
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

enum RigidbodyConstraints : uint8_t {
    kConstraintsNone = 0,
    FreezePositionX = 1 << 0,
    FreezePositionY = 1 << 1,
    FreezePositionZ = 1 << 2,
    FreezeRotationX = 1 << 3,
    FreezeRotationY = 1 << 4,
    FreezeRotationZ = 1 << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

struct ContactPoint {
    Vec3 point{0, 0, 0};  // on the other collider's surface
    Vec3 normal{0, 1, 0}; // from the other collider towards the body
    float separation = 0; // negative while penetrating
};

// What a body's components receive in OnCollisionEnter/Stay/Exit. The contact list is a
// buffer the world reuses, so read it inside the callback and copy what must be kept.
struct Collision {
    Ref<GameObject> gameObject; // the other collider's object
    Ref<Collider> collider;     // the other collider
    Ref<Rigidbody> rigidbody;   // the other collider's body, if it has one
    std::vector<ContactPoint> contacts;
    Vec3 relativeVelocity{0, 0, 0}; // this body's velocity minus the other's, before resolution

    int contactCount() const { return int(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts[size_t(index)]; }
};

struct RaycastHit {
    Ref<GameObject> gameObject;
    Ref<Collider> collider;
    Ref<Rigidbody> rigidbody;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
};

// Project settings read by every world at each step.
struct PhysicsSettings {
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // Colliders closer than this count as touching, so a resting body keeps its contact.
    float contactOffset = 0.01f;
    int solverIterations = 4;
};

} // namespace rf
