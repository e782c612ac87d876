#pragma once
// Contacts found in a step, kept as pairs (a body's object and the collider it touches), and
// sent after the step as OnCollisionEnter, Stay or Exit by comparing with the last step's pairs.
#include "platform/core/GameObject.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/detail/Records.hpp"

#include <cstdint>
#include <vector>

namespace rf::physics {

// A contact of one dynamic body with a fixed collider, as the solver found it.
struct FixedContact {
    int other; // the collider's record
    ContactPoint contact;
    float accumulated; // normal impulse applied so far in this step
};

class ContactDispatcher {
public:
    ContactDispatcher();

    // No pairs from a step before, as a new dispatcher, keeping the room.
    void Reset();
    void BeginStep();
    // The contacts of one body with fixed colliders, one pair per collider in serial order;
    // sorts `contacts` by the other collider.
    void RecordFixedContacts(Rigidbody& body, uint64_t bodySerial, std::vector<FixedContact>& contacts,
                             Vec3 velocityBefore, const RecordTable<ColliderRecord>& colliders,
                             const RecordTable<BodyRecord>& bodies);
    // Contacts between two dynamic bodies' colliders (on cb's surface, normals towards a),
    // recorded for both sides.
    void RecordBodyPair(Rigidbody& a, uint64_t aSerial, Collider& ca, uint64_t caSerial, Rigidbody& b,
                        uint64_t bSerial, Collider& cb, uint64_t cbSerial, const ContactPoint* found,
                        int count, Vec3 velocityA, Vec3 velocityB);
    int pairCount() const { return int(current_.size()); }

    // Sends enter, stay and exit for this step's pairs against the last step's.
    void Dispatch();

private:
    struct Pair {
        uint64_t selfKey;
        uint64_t otherKey;
        Ref<GameObject> self;
        Ref<GameObject> other;
        Ref<Collider> otherCollider;
        Ref<Rigidbody> otherBody;
        Vec3 relativeVelocity;
        int firstContact;
        int contactCount;
    };
    void Send(const Pair& pair, void (Component::*callback)(const Collision&), bool withContacts);

    std::vector<Pair> current_, previous_;
    std::vector<ContactPoint> contacts_;
    Collision collision_;
};

} // namespace rf::physics
