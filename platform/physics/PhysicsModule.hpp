#pragma once
// Steps every live scene's physics world in the engine's fixed step, and answers the
// static queries against the active scene.
#include "platform/core/Engine.hpp"
#include "platform/physics/PhysicsTypes.hpp"

namespace rf {

class PhysicsWorld;

class PhysicsModule final : public EngineModule {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    // The most recently constructed module that is still alive, or null.
    static PhysicsModule* TryGet() { return current_; }

    PhysicsSettings settings;

    void FixedStep(Scene& scene, float dt) override;

private:
    static PhysicsModule* current_;
    PhysicsModule* previous_ = nullptr;
};

// Queries on the active scene's world, in the spirit of the usual engines' static API.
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
