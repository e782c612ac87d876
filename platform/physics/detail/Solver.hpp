#pragma once
// The dynamic bodies' step: velocities from gravity and what was applied, a swept move against
// the fixed geometry, push-out and normal impulses at the contacts, then body against body.
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/detail/ContactDispatch.hpp"
#include "platform/physics/detail/FixedIndex.hpp"
#include "platform/physics/detail/Records.hpp"

#include <vector>

namespace rf::physics {

class Solver {
public:
    Solver(RecordTable<ColliderRecord>& colliders, RecordTable<BodyRecord>& bodies, std::vector<int>& dynamic,
           FixedIndex& index, ContactDispatcher& dispatcher);

    // Steps every dynamic body, records its contacts with the dispatcher and writes the new
    // poses to the transforms.
    void Step(float dt, const PhysicsSettings& settings, PhysicsWorld::Stats& stats);
    // Empties the scratch lists, keeping their room.
    void Reset();

private:
    void IntegrateVelocity(BodyRecord& record, float dt, Vec3 gravity);
    void Move(int bodyIndex, float dt, float offset, PhysicsWorld::Stats& stats);
    void ResolveFixedContacts(int bodyIndex, float offset, int iterations, PhysicsWorld::Stats& stats);
    void ResolveBodyPairs(float offset, int iterations, PhysicsWorld::Stats& stats);

    RecordTable<ColliderRecord>& colliders_;
    RecordTable<BodyRecord>& bodies_;
    std::vector<int>& dynamic_;
    FixedIndex& index_;
    ContactDispatcher& dispatcher_;

    std::vector<int> candidates_;
    std::vector<FixedContact> contacts_;
    std::vector<Vec3> velocitiesBefore_;
    std::vector<int> withColliders_; // the dynamic bodies that have colliders, this step
};

} // namespace rf::physics
