#pragma once
// Steps every live scene's physics world in the engine's fixed step, and answers the
// static queries against the active scene. The Physics facade reaches the module installed in
// the current engine (Engine::TryGet()->Module<PhysicsModule>()).
#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <vector>

namespace rf {

class PhysicsWorld;

class PhysicsModule final : public EngineModule {
public:
    PhysicsSettings settings;

    void FixedStep(Scene& scene, float dt) override;
    // A world going with its scene leaves its bodies' collider lists here for the next one.
    void SceneUnloading(Scene& scene) override;
    // The new scene's fixed colliders are indexed in the frame that loads it.
    void SceneLoaded(Scene& scene) override;

    // Collider lists with room in them, from worlds that are gone: a world made for the next
    // level takes these instead of a new list for each of its thousands of tower parts.
    std::vector<std::vector<int>>& spareColliderLists() { return spareColliderLists_; }

private:
    std::vector<std::vector<int>> spareColliderLists_;
};

// Queries on the current engine's active scene, in the spirit of the usual engines' static API.
class Physics {
public:
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit);
    static bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit) {
        return Raycast(origin, direction, 1e30f, hit);
    }
    static bool SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit,
                           float maxDistance = 1e30f);
    static Vec3 gravity();
    static void SetGravity(Vec3 gravity);
    // The active scene's world, made on first use.
    static PhysicsWorld* ActiveWorld();
};

} // namespace rf
