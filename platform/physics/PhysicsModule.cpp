/*
 * Passes the engine's fixed step and scene events to the scene's PhysicsWorld, and static queries
 * to the active scene's world. The event handlers do nothing for a scene where no world is found.
 * Storage handed over by an unloading scene waits in a single slot until it is taken.
 */
#include "platform/physics/PhysicsModule.hpp"

#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/detail/WorldState.hpp"

namespace rf {

namespace {
PhysicsModule* CurrentModule() {
    Engine* engine = Engine::TryGet();
    return engine ? engine->Module<PhysicsModule>() : nullptr;
}
} // namespace

// Defined here because unique_ptr can destroy State only where that type is complete.
PhysicsModule::PhysicsModule() = default;
PhysicsModule::~PhysicsModule() = default;

void PhysicsModule::KeepSpareWorld(std::unique_ptr<PhysicsWorld::State> state) {
    // Storage still held from before is destroyed by this assignment.
    spareWorld_ = std::move(state);
}

std::unique_ptr<PhysicsWorld::State> PhysicsModule::TakeSpareWorld() {
    // Leaves the slot null, so a second call gets nothing.
    return std::move(spareWorld_);
}

void PhysicsModule::FixedStep(Scene& scene, float dt) {
    if (PhysicsWorld* world = scene.FindExtension<PhysicsWorld>()) world->Step(dt, settings);
}

void PhysicsModule::BeforeSceneUnload(Scene& scene) {
    if (PhysicsWorld* world = scene.FindExtension<PhysicsWorld>()) world->SceneGoing();
}

void PhysicsModule::SceneUnloading(Scene& scene) {
    if (PhysicsWorld* world = scene.FindExtension<PhysicsWorld>()) world->HandStorageTo(*this);
}

void PhysicsModule::SceneLoaded(Scene& scene) {
    if (PhysicsWorld* world = scene.FindExtension<PhysicsWorld>()) world->PrepareIndex();
}

PhysicsWorld* Physics::ActiveWorld() {
    Engine* engine = Engine::TryGet();
    if (!engine) return nullptr;
    return &engine->scenes().ActiveScene().Extension<PhysicsWorld>();
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
    PhysicsWorld* world = ActiveWorld();
    // Without an engine the result is false and hit stays untouched.
    return world && world->Raycast(origin, direction, maxDistance, hit);
}

bool Physics::SphereCast(Vec3 origin, float radius, Vec3 direction, RaycastHit& hit, float maxDistance) {
    PhysicsWorld* world = ActiveWorld();
    return world && world->SphereCast(origin, radius, direction, maxDistance, hit);
}

Vec3 Physics::gravity() {
    const PhysicsModule* module = CurrentModule();
    // Without a module the default gravity is returned, and SetGravity has no effect.
    return module ? module->settings.gravity : PhysicsSettings{}.gravity;
}

void Physics::SetGravity(Vec3 gravity) {
    if (PhysicsModule* module = CurrentModule()) module->settings.gravity = gravity;
}

} // namespace rf
