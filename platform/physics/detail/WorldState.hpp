#pragma once
// Everything a PhysicsWorld owns: the component tables, the fixed index, the solver, the
// contact dispatcher, and the registration changes queued while a dispatch runs.
#include "platform/core/Scene.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/detail/ContactDispatch.hpp"
#include "platform/physics/detail/FixedIndex.hpp"
#include "platform/physics/detail/Queries.hpp"
#include "platform/physics/detail/Records.hpp"
#include "platform/physics/detail/Solver.hpp"

#include <cstdint>
#include <vector>

namespace rf {

struct PhysicsWorld::State {
    explicit State(PhysicsWorld& world);
    // Everything back to what a new world's state holds, keeping the room the tables, trees
    // and scratch lists grew (and the trees saved), for the next world made in the engine.
    void Reuse(PhysicsWorld& world);

    // A registration change made while the tables were locked, applied once they are not.
    struct Change {
        enum class Kind : uint8_t { AddCollider, RemoveCollider, AddBody, RemoveBody, BodyType };
        Kind kind;
        Component* component;
        int record;     // the record a removal frees
        bool kinematic; // the body's kind when it changed
    };

    void AddColliderNow(Collider& collider);
    void RemoveColliderRecord(int record);
    void LeaveBody(physics::BodyRecord& body, int record); // the body's list lets the collider go
    void FreeColliderRecord(int record); // out of the index and the table, the world staying
    void AddBodyNow(Rigidbody& body);
    void RemoveBodyRecord(int record);
    void SetBodyKind(int record, bool kinematic);
    void Apply(const Change& change);
    void ApplyQueued();
    void Unqueue(const Component& component);

    void ReplaceCollidersOf(int body, int attach);
    // The first live body on the collider's object (registered or not), or null; notes whether
    // the collider is the only one registered there.
    Rigidbody* JoinObjectOf(Collider& collider, int record);
    bool AttachSoleCollider(int body);
    void AttachCollider(int record, int attach, bool moving);
    void Place(int collider);
    void AttachDynamic(int body);
    void DetachDynamic(int body);

    physics::QueryScene Queries() { return {index, colliders, bodies, dynamic, candidates}; }

    PhysicsWorld* world;
    physics::RecordTable<physics::ColliderRecord> colliders;
    physics::RecordTable<physics::BodyRecord> bodies;
    std::vector<int> dynamic; // records of the dynamic bodies, in the order they are stepped
    physics::FixedIndex index{colliders};
    physics::ContactDispatcher dispatcher;
    physics::Solver solver{colliders, bodies, dynamic, index, dispatcher};
    physics::ColliderTypes colliderTypes; // facts about types, not about this world: kept on reuse
    std::vector<int> candidates;          // the queries' scratch list
    std::vector<Change> queued;
    // The collider last registered, while it is the only registered collider on its object:
    // only a registration adds one there, and each registration walks its object's components
    // and sets this again, so a body joining next finds its object's colliders without a walk.
    struct SoleCollider {
        int record = -1;
        Collider* collider = nullptr;
    } sole;
    uint64_t nextSerial = 1;
    bool locked = false; // true while a step (and its dispatch) runs
    bool going = false;  // the scene is about to go, and the world with it: no step comes again
};

} // namespace rf
