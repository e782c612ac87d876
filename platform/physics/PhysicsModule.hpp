#pragma once
// Steps every live scene's physics world in the engine's fixed step, and answers the
// static queries against the active scene. The Physics facade reaches the module installed in
// the current engine (Engine::TryGet()->Module<PhysicsModule>()).
#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/PhysicsWorld.hpp"

#include <memory>

namespace rf {

class PhysicsModule final : public EngineModule {
public:
    PhysicsSettings settings;

    PhysicsModule();
    ~PhysicsModule() override;

    void FixedStep(Scene& scene, float dt) override;
    // What leaves the outgoing scene's world from here on (the kept tower taken out, the rest
    // destroyed with the scene) is let go of cheaply: that world steps no more.
    void BeforeSceneUnload(Scene& scene) override;
    // A world going with its scene leaves its storage here for the next one.
    void SceneUnloading(Scene& scene) override;
    // The new scene's fixed colliders are indexed in the frame that loads it.
    void SceneLoaded(Scene& scene) override;

    // The storage of the last world that went (its tables, trees and scratch lists with the
    // room they grew): the world made for the next level takes it, so that registering its
    // thousands of tower parts does not reach the heap. One is kept at most.
    void KeepSpareWorld(std::unique_ptr<PhysicsWorld::State> state);
    std::unique_ptr<PhysicsWorld::State> TakeSpareWorld();

private:
    std::unique_ptr<PhysicsWorld::State> spareWorld_;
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
