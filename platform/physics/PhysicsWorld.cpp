#include "platform/physics/PhysicsWorld.hpp"

#include "platform/core/BlockPool.hpp"
#include "platform/physics/PhysicsModule.hpp"
#include "platform/physics/detail/Access.hpp"
#include "platform/physics/detail/WorldState.hpp"

#include <algorithm>
#include <utility>

namespace rf {

using physics::Access;
using Change = PhysicsWorld::State::Change;

// ---------------------------------------------------------------- the world's tables

physics::ColliderTypes::Kind physics::ColliderTypes::Learn(Component* component) {
    if (ComponentCast<Collider>(component)) return kCollider;
    return ComponentCast<Rigidbody>(component) ? kBody : kOther;
}

physics::ColliderTypes::Kind physics::ColliderTypes::KindOf(Component* component) {
    if (!component) return kOther;
    const uint32_t type = component->typeSlot();
    if (type >= kTypes) return Learn(component);
    if (known_[type] == kUnknown) known_[type] = Learn(component);
    return known_[type];
}

Collider* physics::ColliderTypes::Cast(Component* component) {
    return KindOf(component) == kCollider ? static_cast<Collider*>(component) : nullptr;
}

PhysicsWorld::State::State(PhysicsWorld& owner) : world(&owner) {
    colliders.Reserve(1024);
    bodies.Reserve(1024);
    dynamic.reserve(1024); // debris of broken rings join and leave in play
    candidates.reserve(256);
    queued.reserve(64);
}

void PhysicsWorld::State::Reuse(PhysicsWorld& owner) {
    world = &owner;
    colliders.Clear();
    bodies.Clear();
    dynamic.clear();
    index.Reset();
    dispatcher.Reset();
    solver.Reset();
    candidates.clear();
    queued.clear();
    sole = {};
    nextSerial = 1;
    locked = false;
    going = false;
}

void PhysicsWorld::State::AddColliderNow(Collider& collider) {
    const int record = colliders.Allocate();
    physics::ColliderRecord& entry = colliders[record];
    entry.collider = &collider;
    entry.serial = nextSerial++;
    PhysicsSlot& slot = Access::Slot(collider);
    slot.world = world;
    slot.record = record;
    if (Rigidbody* body = JoinObjectOf(collider, record)) {
        const PhysicsSlot& bodySlot = Access::Slot(*body);
        if (bodySlot.world == world && bodySlot.record >= 0) {
            entry.body = bodySlot.record;
            ++bodies[bodySlot.record].attached;
            Access::MarkMassDirty(*body);
        }
    }
    Place(record);
}

// One walk over the object's components: its first live body, as GetComponent would find it,
// and whether another collider there is registered in this world.
Rigidbody* PhysicsWorld::State::JoinObjectOf(Collider& collider, int record) {
    sole = {};
    if (!collider.HasOwner()) return nullptr;
    Rigidbody* body = nullptr;
    bool alone = true;
    for (const auto& component : collider.gameObject().components()) {
        // Most of an object's components are neither: they are passed over first.
        const physics::ColliderTypes::Kind kind = colliderTypes.KindOf(component.get());
        if (kind == physics::ColliderTypes::kOther) continue;
        if (kind == physics::ColliderTypes::kCollider) {
            const PhysicsSlot& slot = Access::Slot(static_cast<Collider&>(*component));
            if (component.get() != &collider && slot.world == world && slot.record >= 0) alone = false;
        } else if (!body && component->IsAlive()) {
            body = static_cast<Rigidbody*>(component.get());
        }
    }
    if (alone) sole = {record, &collider};
    return body;
}

void PhysicsWorld::State::RemoveColliderRecord(int record) {
    if (record == sole.record) sole = {};
    physics::ColliderRecord& entry = colliders[record];
    if (entry.body >= 0) {
        physics::BodyRecord& body = bodies[entry.body];
        --body.attached;
        // Only a dynamic body lists its colliders: a tower part's kinematic one has none to search.
        if (!body.colliders.empty()) LeaveBody(body, record);
    }
    if (going) {
        // No step or sync comes before the world goes: out of the queries is enough, and the
        // record stays taken until the storage is reused. A scene's teardown removes every
        // collider this way, so this path keeps to a few instructions.
        if (entry.fixedIndex >= 0) index.Erase(record);
        entry.collider = nullptr;
        return;
    }
    FreeColliderRecord(record);
}

// Out of line, so that the removals of a world that is going need no room for these.
[[gnu::noinline]] void PhysicsWorld::State::LeaveBody(physics::BodyRecord& body, int record) {
    body.colliders.Remove(record);
}

[[gnu::noinline]] void PhysicsWorld::State::FreeColliderRecord(int record) {
    if (colliders[record].fixedIndex >= 0) index.Remove(record);
    colliders.Free(record);
}

void PhysicsWorld::State::AddBodyNow(Rigidbody& body) {
    const int record = bodies.Allocate();
    physics::BodyRecord& entry = bodies[record];
    entry.body = &body;
    entry.transform = &body.transform();
    entry.serial = nextSerial++;
    PhysicsSlot& slot = Access::Slot(body);
    slot.world = world;
    slot.record = record;
    Access::MarkMassDirty(body);
    if (!body.isKinematic()) AttachDynamic(record);
    // A record just taken holds no colliders yet: the common case has nothing to clear first.
    if (!AttachSoleCollider(record)) ReplaceCollidersOf(record, record);
}

void PhysicsWorld::State::RemoveBodyRecord(int record) {
    if (bodies[record].dynamicIndex >= 0) DetachDynamic(record);
    // A part's collider leaves before its body: most bodies go with nothing left to let go.
    if (bodies[record].attached > 0) ReplaceCollidersOf(record, -1);
    if (going) {
        bodies[record].body = nullptr; // taken until the storage is reused, as a collider's
        return;
    }
    bodies.Free(record);
}

void PhysicsWorld::State::SetBodyKind(int record, bool kinematic) {
    const int dynamicIndex = bodies[record].dynamicIndex;
    if (kinematic && dynamicIndex >= 0) DetachDynamic(record);
    if (!kinematic && dynamicIndex < 0) AttachDynamic(record);
    ReplaceCollidersOf(record, record);
}

void PhysicsWorld::State::ReplaceCollidersOf(int body, int attach) {
    bodies[body].colliders.Clear();
    Rigidbody& owner = *bodies[body].body;
    if (!owner.HasOwner()) return;
    if (attach == body && AttachSoleCollider(body)) return;
    const bool moving = attach >= 0 && bodies[attach].dynamicIndex >= 0;
    int found = 0;
    for (const auto& component : owner.gameObject().components()) {
        Collider* collider = colliderTypes.Cast(component.get());
        if (!collider) continue;
        const PhysicsSlot& slot = Access::Slot(*collider);
        if (slot.world != world || slot.record < 0) continue;
        AttachCollider(slot.record, attach, moving);
        ++found;
    }
    bodies[body].attached = attach == body ? found : 0;
}

// A body joining right after its object's only registered collider (a tower part's): that
// collider is every one the walk over the object's components would find.
bool PhysicsWorld::State::AttachSoleCollider(int body) {
    if (sole.record < 0 || colliders[sole.record].collider != sole.collider) return false;
    Collider& collider = *sole.collider;
    const PhysicsSlot& slot = Access::Slot(collider);
    if (slot.world != world || slot.record != sole.record) return false;
    const Rigidbody& owner = *bodies[body].body;
    if (!collider.HasOwner() || !owner.HasOwner() || &collider.gameObject() != &owner.gameObject())
        return false;
    AttachCollider(sole.record, body, bodies[body].dynamicIndex >= 0);
    bodies[body].attached = 1;
    return true;
}

void PhysicsWorld::State::AttachCollider(int record, int attach, bool moving) {
    colliders[record].body = attach;
    // Fixed geometry stays fixed: with the body's list empty, placing it again would only
    // index a collider that is not yet indexed.
    if (moving)
        Place(record);
    else if (colliders[record].fixedIndex < 0)
        index.Add(record);
}

// A collider moves with its body while that is dynamic, and is fixed geometry otherwise.
void PhysicsWorld::State::Place(int collider) {
    physics::ColliderRecord& entry = colliders[collider];
    const bool moving = entry.body >= 0 && bodies[entry.body].dynamicIndex >= 0;
    if (moving) {
        if (entry.fixedIndex >= 0) index.Remove(collider);
        auto& list = bodies[entry.body].colliders;
        if (!list.Contains(collider)) list.Add(collider);
    } else {
        if (entry.body >= 0) bodies[entry.body].colliders.Remove(collider);
        if (entry.fixedIndex < 0) index.Add(collider);
    }
}

void PhysicsWorld::State::AttachDynamic(int body) {
    physics::BodyRecord& entry = bodies[body];
    entry.dynamicIndex = int(dynamic.size());
    dynamic.push_back(body);
    Transform& transform = *entry.transform;
    // The record starts from the transform's present pose, stored together with the version it was
    // read at.
    entry.position = transform.position();
    entry.rotation = transform.rotation();
    entry.scale = transform.lossyScale();
    entry.writtenVersion = transform.version();
}

// Fills the gap with the last entry, so the list's order is not kept. With dynamic = {4, 7, 9},
// detaching 4 gives {9, 7} and body 9 gets dynamicIndex 0. The -1 is written last because a body
// at the end of the list is its own replacement and has just been given its old index back.
void PhysicsWorld::State::DetachDynamic(int body) {
    const int index = bodies[body].dynamicIndex;
    dynamic[size_t(index)] = dynamic.back();
    bodies[dynamic[size_t(index)]].dynamicIndex = index;
    dynamic.pop_back();
    bodies[body].dynamicIndex = -1;
}

// ---------------------------------------------------------------- changes during a dispatch

void PhysicsWorld::State::Apply(const Change& change) {
    switch (change.kind) {
    case Change::Kind::AddCollider:
        AddColliderNow(static_cast<Collider&>(*change.component));
        break;
    case Change::Kind::AddBody:
        AddBodyNow(static_cast<Rigidbody&>(*change.component));
        break;
    case Change::Kind::RemoveCollider: {
        PhysicsSlot& slot = Access::Slot(static_cast<Collider&>(*change.component));
        if (slot.record >= 0) RemoveColliderRecord(slot.record);
        // With the record at -1, a second queued removal does nothing and a later addition takes a
        // fresh record. The slot's world stays set until ApplyQueued has gone through the whole
        // queue.
        slot.record = -1;
        break;
    }
    case Change::Kind::RemoveBody: {
        PhysicsSlot& slot = Access::Slot(static_cast<Rigidbody&>(*change.component));
        if (slot.record >= 0) RemoveBodyRecord(slot.record);
        slot.record = -1;
        break;
    }
    case Change::Kind::BodyType: {
        const PhysicsSlot& slot = Access::Slot(static_cast<Rigidbody&>(*change.component));
        // Uses the kind stored when the change was queued. A body removed earlier in the queue has
        // no record and is passed over.
        if (slot.record >= 0) SetBodyKind(slot.record, change.kinematic);
        break;
    }
    }
}

namespace {

// The queue holds plain components, so the kind of change tells which type to cast to; BodyType
// belongs with the rigidbody kinds.
PhysicsSlot& SlotOf(const Change& change) {
    const bool collider =
        change.kind == Change::Kind::AddCollider || change.kind == Change::Kind::RemoveCollider;
    return collider ? Access::Slot(static_cast<Collider&>(*change.component))
                    : Access::Slot(static_cast<Rigidbody&>(*change.component));
}

} // namespace

void PhysicsWorld::State::ApplyQueued() {
    // In the order the changes were made, as if each had happened when it was asked for.
    for (const Change& change : queued) Apply(change);
    // A component whose last change was a removal is now unregistered.
    for (const Change& change : queued) {
        // Runs after all changes are applied, so the final record decides: removed then added
        // keeps its new record, added then removed ends at -1 and is cleared. A component queued
        // more than once is simply visited again with the same outcome.
        PhysicsSlot& slot = SlotOf(change);
        slot.leaving = false;
        if (slot.record < 0) slot = {};
    }
    queued.clear();
}

void PhysicsWorld::State::Unqueue(const Component& component) {
    // Drops every change for this component and keeps the others in order. An entry left here
    // would make ApplyQueued follow the address of a component that is gone.
    queued.erase(std::remove_if(queued.begin(), queued.end(),
                                [&](const Change& change) { return change.component == &component; }),
                 queued.end());
}

// ---------------------------------------------------------------- the world

// In the engine's block pool, as objects are: the world of the next scene takes the block of
// the one that went.
void* PhysicsWorld::operator new(size_t size) {
    return blocks::Take(size);
}

void PhysicsWorld::operator delete(void* block, size_t size) {
    blocks::Give(block, size);
}

PhysicsWorld::PhysicsWorld(Scene& scene) {
    if (PhysicsModule* module = scene.engine().Module<PhysicsModule>()) state_ = module->TakeSpareWorld();
    if (state_)
        state_->Reuse(*this);
    else
        state_ = std::make_unique<State>(*this);
}

void PhysicsWorld::SceneGoing() {
    state_->going = true;
}

void PhysicsWorld::HandStorageTo(PhysicsModule& module) {
    heir_ = &module;
}

PhysicsWorld::~PhysicsWorld() {
    // Components can outlive the world while their scene is torn down: forget them here.
    for (physics::ColliderRecord& entry : state_->colliders.all())
        if (entry.collider) Access::Slot(*entry.collider) = {};
    for (physics::BodyRecord& entry : state_->bodies.all())
        if (entry.body) Access::Slot(*entry.body) = {};
    for (const Change& change : state_->queued) SlotOf(change) = {};
    if (heir_) heir_->KeepSpareWorld(std::move(state_));
}

void PhysicsWorld::AddCollider(Collider& collider) {
    if (!state_->locked) return state_->AddColliderNow(collider);
    PhysicsSlot& slot = Access::Slot(collider);
    slot.world = this;
    // Cancels a removal queued earlier in the same dispatch, so registered() is true again at once
    // although both changes are still to be applied.
    slot.leaving = false;
    state_->queued.push_back({Change::Kind::AddCollider, &collider, -1, false});
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    PhysicsSlot& slot = Access::Slot(collider);
    // A collider that belongs to another world, or to none, is ignored.
    if (slot.world != this) return;
    if (!state_->locked) {
        if (slot.record >= 0) state_->RemoveColliderRecord(slot.record);
        slot = {};
        return;
    }
    // registered() turns false straight away, while the record stays in place so that indices in
    // use by the running dispatch remain valid.
    slot.leaving = true;
    state_->queued.push_back({Change::Kind::RemoveCollider, &collider, -1, false});
}

void PhysicsWorld::AddBody(Rigidbody& body) {
    if (!state_->locked) return state_->AddBodyNow(body);
    PhysicsSlot& slot = Access::Slot(body);
    slot.world = this;
    slot.leaving = false;
    state_->queued.push_back({Change::Kind::AddBody, &body, -1, false});
}

void PhysicsWorld::RemoveBody(Rigidbody& body) {
    PhysicsSlot& slot = Access::Slot(body);
    if (slot.world != this) return;
    if (!state_->locked) {
        if (slot.record >= 0) state_->RemoveBodyRecord(slot.record);
        slot = {};
        return;
    }
    slot.leaving = true;
    state_->queued.push_back({Change::Kind::RemoveBody, &body, -1, false});
}

void PhysicsWorld::BodyTypeChanged(Rigidbody& body) {
    const PhysicsSlot& slot = Access::Slot(body);
    if (slot.world != this) return;
    if (!state_->locked) {
        if (slot.record >= 0) state_->SetBodyKind(slot.record, body.isKinematic());
        return;
    }
    // The kind is captured now, so several switches within one dispatch are replayed one after
    // another.
    state_->queued.push_back({Change::Kind::BodyType, &body, -1, body.isKinematic()});
}

// Adds and removes no records, so it goes ahead even while the tables are locked. A collider still
// waiting to be added is skipped.
void PhysicsWorld::ShapeChanged(Collider& collider) {
    const PhysicsSlot& slot = Access::Slot(collider);
    if (slot.world != this || slot.record < 0) return;
    ++state_->colliders[slot.record].shapeVersion;
    state_->index.ShapeChanged(slot.record);
}

void PhysicsWorld::Forget(Collider& collider) {
    PhysicsSlot& slot = Access::Slot(collider);
    if (slot.world != this) return;
    state_->Unqueue(collider);
    if (slot.record >= 0) state_->RemoveColliderRecord(slot.record);
    slot = {};
}

void PhysicsWorld::Forget(Rigidbody& body) {
    PhysicsSlot& slot = Access::Slot(body);
    if (slot.world != this) return;
    state_->Unqueue(body);
    if (slot.record >= 0) state_->RemoveBodyRecord(slot.record);
    slot = {};
}

Rigidbody* PhysicsWorld::AttachedRigidbody(const Collider& collider) const {
    const PhysicsSlot& slot = Access::Slot(collider);
    if (slot.world != this || slot.record < 0) return nullptr;
    const int body = state_->colliders[slot.record].body;
    // A kinematic body is returned too, since its colliders keep their link while they sit in the
    // fixed index.
    return body >= 0 ? state_->bodies[body].body : nullptr;
}

void PhysicsWorld::Step(float dt, const PhysicsSettings& settings) {
    State& state = *state_;
    if (state.locked || state.going || dt <= 0) return;
    state.locked = true;
    state.index.Sync();
    stats_ = {};
    stats_.fixedColliders = state.index.size();
    stats_.dynamicBodies = int(state.dynamic.size());
    state.dispatcher.BeginStep();
    state.solver.Step(dt, settings, stats_);
    stats_.contactPairs = state.dispatcher.pairCount();
    state.dispatcher.Dispatch();
    state.locked = false;
    state.ApplyQueued();
}

void PhysicsWorld::SyncTransforms() {
    if (!state_->going) state_->index.SyncTransforms();
}

void PhysicsWorld::PrepareIndex() {
    if (!state_->locked && !state_->going) state_->index.Sync();
}

bool PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
    return physics::Raycast(state_->Queries(), origin, direction, maxDistance, hit);
}

bool PhysicsWorld::SphereCast(Vec3 origin, float radius, Vec3 direction, float maxDistance, RaycastHit& hit) {
    return physics::SphereCast(state_->Queries(), origin, radius, direction, maxDistance, hit);
}

} // namespace rf
