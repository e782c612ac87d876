#pragma once
// The physics of one scene. Fixed geometry (colliders without a body or on kinematic
// bodies) is indexed per root transform in that root's local space, so a turning tower
// costs nothing to re-index; dynamic bodies are integrated, swept against that geometry,
// pushed out of it, and their contacts reported after the step.
#include "platform/core/Scene.hpp"
#include "platform/physics/Collider.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/Rigidbody.hpp"

#include <cstdint>
#include <vector>

namespace rf {

class PhysicsWorld final : public SceneExtension {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Syncs fixed colliders, integrates, resolves contacts, writes poses back to the
    // transforms, then sends OnCollisionEnter/Stay/Exit to the bodies' components.
    void Step(float dt, const PhysicsSettings& settings);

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

    // The collider's shape bounds in its own transform's space.
    static geom::Aabb LocalBounds(const Collider& collider);

    // Registration, called by the components as they are enabled and disabled.
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void BodyTypeChanged(Rigidbody& body);

    struct ShapeView;
    struct Group;
    struct Pair;
    struct BodyContact;

private:
    void Place(Collider& collider);
    void AddFixed(Collider& collider);
    void RemoveFixed(Collider& collider);
    void InsertIntoGroup(Collider& collider);
    void RemoveFromGroup(Collider& collider);
    void AttachDynamic(Rigidbody& body);
    void DetachDynamic(Rigidbody& body);
    void ReplaceCollidersOf(Rigidbody& body, Rigidbody* attach);

    static void Rebuild(Group& group);
    void SyncFixed();
    void QueryFixed(const geom::Aabb& worldBox, std::vector<Collider*>& out);
    ShapeView FixedShape(Collider& collider);
    ShapeView BodyShape(const Collider& collider, const Rigidbody& body) const;

    void IntegrateVelocity(Rigidbody& body, float dt, Vec3 gravity);
    void Move(Rigidbody& body, float dt, float offset);
    void ResolveFixedContacts(Rigidbody& body, float offset, int iterations);
    void ResolveBodyPairs(float offset, int iterations);
    void RecordPairs(Rigidbody& body, Vec3 velocityBefore);
    void Dispatch();

    Scene& scene_;
    std::vector<Collider*> fixed_;
    std::vector<Group> groups_;
    std::vector<Rigidbody*> dynamic_;

    std::vector<Collider*> candidates_;
    std::vector<BodyContact> bodyContacts_;
    std::vector<Vec3> bodyVelocities_;
    std::vector<Pair> current_, previous_;
    std::vector<ContactPoint> contacts_;
    Collision collision_;
    Stats stats_;
    uint64_t nextSerial_ = 1;
    bool stepping_ = false;
};

} // namespace rf
