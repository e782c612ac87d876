#pragma once
// The physics of one scene. Fixed geometry (colliders without a body or on kinematic
// bodies) is indexed per root transform in that root's local space and moves as one piece
// with the root, so a turning tower costs one read of its pose a step; dynamic bodies are
// integrated, swept against that geometry, pushed out of it, and their contacts reported
// after the step.
//
// The world keeps what it knows of each component in its own tables, at the index the
// component holds. While contacts are being dispatched the tables are locked: a collider or
// body added, removed, enabled, disabled or turned kinematic from inside OnCollisionEnter,
// Stay or Exit is queued, and the queue is applied in order once the dispatch ends.
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <memory>

namespace rf {

class PhysicsModule;

class PhysicsWorld final : public SceneExtension {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    // Every level's scene makes a world: it lives in the engine's block pool, so that the next
    // one takes the block of the one that went instead of reaching the heap.
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // Follows the moved roots, integrates, resolves contacts, writes poses back to the
    // transforms, then sends OnCollisionEnter/Stay/Exit to the bodies' components.
    void Step(float dt, const PhysicsSettings& settings);

    // Fixed colliders move as one piece with their root transform; the step reads only the
    // roots. After moving fixed colliders within their root, or reparenting them while they
    // stay enabled, call this to read their places again.
    void SyncTransforms();
    // Builds the fixed colliders' trees now, as the next step would: called when a scene has
    // loaded, so that its first frame of play does not pay for the whole tower's tree.
    void PrepareIndex();

    // Nearest hit along a direction (normalised here); false when nothing is hit.
    bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);
    bool SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit);

    struct Stats {
        int fixedColliders = 0;
        int dynamicBodies = 0;
        int narrowTests = 0; // colliders handed from the broad phase to exact tests in the last step
        int contactPairs = 0;
    };
    const Stats& stats() const { return stats_; }

    // Registration, called by the components as they are enabled and disabled.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void BodyTypeChanged(Rigidbody& body);
    void ShapeChanged(Collider& collider);
    // A component going away: removed at once, even during a dispatch.
    void Forget(Collider& collider);
    void Forget(Rigidbody& body);

    // The registered body a registered collider moves with, or null.
    Rigidbody* AttachedRigidbody(const Collider& collider) const;

    // Its scene is about to go: what leaves from now on is only taken out of the queries, since
    // the world steps and syncs no more.
    void SceneGoing();
    // Its scene is going: when this world goes, its storage goes to the module, and the next
    // world made in the engine takes it instead of growing its own on the heap.
    void HandStorageTo(PhysicsModule& module);

    struct State;

private:
    std::unique_ptr<State> state_;
    PhysicsModule* heir_ = nullptr;
    Stats stats_;
};

} // namespace rf
