/*
 * Moves a world's dynamic bodies through one step and resolves what they touch. Velocities are
 * integrated for the whole dynamic list first; then each body in turn is moved, pushed out of the
 * fixed geometry and reported to the dispatcher; then pairs of dynamic bodies are resolved, and
 * last the poses go back to the transforms. Until then the current pose lives in the BodyRecord,
 * while velocities are changed in the Rigidbody itself, so each stage sees what the one before it
 * left. The dynamic list must keep its order and length throughout, which the lock taken in
 * PhysicsWorld::Step provides for.
 */
#include "platform/physics/detail/Solver.hpp"

#include "platform/core/Transform.hpp"
#include "platform/physics/detail/Access.hpp"
#include "platform/physics/detail/NarrowPhase.hpp"

#include <algorithm>
#include <cmath>

namespace rf::physics {

using geom::Aabb;

namespace {

constexpr float kSkin = 0.001f; // swept bodies stop this short of the surface they hit

// The axes are those of the world, not the body's own: v is in world space wherever this is
// called.
Vec3 MaskLinear(Vec3 v, uint8_t constraints) {
    if (constraints & FreezePositionX) v.x = 0;
    if (constraints & FreezePositionY) v.y = 0;
    if (constraints & FreezePositionZ) v.z = 0;
    return v;
}
Vec3 MaskAngular(Vec3 w, uint8_t constraints) {
    if (constraints & FreezeRotationX) w.x = 0;
    if (constraints & FreezeRotationY) w.y = 0;
    if (constraints & FreezeRotationZ) w.z = 0;
    return w;
}

// A world-space turn through the inverse of the body's inertia at `rotation`.
Vec3 InverseInertiaWorld(const Rigidbody& body, Vec3 v, Quat rotation) {
    // The moments are given along the body's own axes, so the vector is turned into them, divided
    // axis by axis and turned back. An axis with no positive moment yields 0: the body does not
    // turn about it, and nothing is divided by zero.
    const Vec3 inertia = body.inertiaTensor();
    Vec3 local = glm::inverse(rotation) * v;
    for (int axis = 0; axis < 3; ++axis) local[axis] = inertia[axis] > 0 ? local[axis] / inertia[axis] : 0.0f;
    return rotation * local;
}

// One side of a contact for the impulse solve: a dynamic body at its solver pose.
struct Side {
    Rigidbody& body;
    // References into the Rigidbody: an impulse applied to a side is at once the body's velocity,
    // with nothing to copy back. The centre of mass and rotation below are copies, so a side must
    // be made after the last change to the record's pose.
    Vec3& velocity;
    Vec3& angularVelocity;
    float inverseMass;
    Vec3 com;
    Quat rotation;
};

// The pose comes from the record because the transform still holds the one from before the step.
// The local centre is scaled before it is rotated, as the scale runs along the body's own axes.
Side MakeSide(Rigidbody& body, const BodyRecord& record) {
    return {body,
            Access::Velocity(body),
            Access::AngularVelocity(body),
            1.0f / body.mass(),
            record.position + record.rotation * (record.scale * body.centerOfMass()),
            record.rotation};
}

struct ImpulseContact {
    Vec3 point;
    Vec3 normal; // towards a
    // Points at storage of the caller, since the contact itself is rebuilt on each pass while the
    // sum has to last through all of them.
    float* accumulated;
};

// Removes the approaching normal velocity at each contact, with accumulated impulses clamped
// at zero, over `iterations` passes. `b` is the other dynamic body, or null for fixed geometry.
template <class ContactAt>
void SolveNormalImpulses(Side& a, Side* b, int count, int iterations, ContactAt&& contactAt) {
    // Contacts are solved one after another, each seeing the velocities left by the last. Solving
    // one can disturb another, which is why the whole set is gone through again.
    for (int pass = 0; pass < iterations; ++pass)
        for (int k = 0; k < count; ++k) {
            const ImpulseContact c = contactAt(k);
            const Vec3 n = c.normal;
            const Vec3 ra = c.point - a.com;
            Vec3 relative = a.velocity + glm::cross(a.angularVelocity, ra);
            const Vec3 angularA = InverseInertiaWorld(a.body, glm::cross(ra, n), a.rotation);
            float k0 = a.inverseMass;
            // The velocity that the turn from a unit impulse gives the contact point. Its part
            // along the normal, added to the inverse masses, is how much the normal velocity
            // changes per unit of impulse.
            Vec3 arm = glm::cross(angularA, ra);
            Vec3 angularB{0};
            if (b) {
                const Vec3 rb = c.point - b->com;
                relative = relative - b->velocity - glm::cross(b->angularVelocity, rb);
                angularB = InverseInertiaWorld(b->body, glm::cross(rb, n), b->rotation);
                k0 = k0 + b->inverseMass;
                arm = arm + glm::cross(angularB, rb);
            }
            const float vn = glm::dot(relative, n);
            const float effective = k0 + glm::dot(arm, n);
            if (effective <= 0) continue;
            // The clamp is on the running total, not on each change, so a later pass may take back
            // part of an earlier push but contacts never pull. With inverse mass 0.5 and no
            // turning, vn = -3 gives a total of 6 and a velocity change of 3, which stops the
            // approach. If another contact then leaves vn = 1, the total falls to 4 and the
            // impulse is -2.
            const float total = std::max(*c.accumulated - vn / effective, 0.0f);
            const float impulse = total - *c.accumulated;
            *c.accumulated = total;
            const uint8_t constraintsA = a.body.constraints();
            a.velocity = MaskLinear(a.velocity + n * (impulse * a.inverseMass), constraintsA);
            a.angularVelocity = MaskAngular(a.angularVelocity + angularA * impulse, constraintsA);
            if (b) {
                const uint8_t constraintsB = b->body.constraints();
                b->velocity = MaskLinear(b->velocity - n * (impulse * b->inverseMass), constraintsB);
                b->angularVelocity = MaskAngular(b->angularVelocity - angularB * impulse, constraintsB);
            }
        }
}

// The points a shape touches with: a sphere's centre, or a box's eight corners (radius 0).
int TouchPoints(const ShapeView& view, Collider::Shape kind, Vec3 out[8], float& radius) {
    if (kind == Collider::Shape::Sphere) {
        out[0] = view.center;
        radius = view.radius;
        return 1;
    }
    BoxCorners(view.half, out);
    for (int i = 0; i < 8; ++i) out[i] = view.center + view.rotation * out[i];
    radius = 0;
    return 8;
}

} // namespace

Solver::Solver(RecordTable<ColliderRecord>& colliders, RecordTable<BodyRecord>& bodies,
               std::vector<int>& dynamic, FixedIndex& index, ContactDispatcher& dispatcher)
    : colliders_(colliders), bodies_(bodies), dynamic_(dynamic), index_(index), dispatcher_(dispatcher) {
    candidates_.reserve(256);
    contacts_.reserve(64);
    velocitiesBefore_.reserve(1024); // debris of broken rings join and leave in play
    withColliders_.reserve(1024);
}

// Called through State::Reuse when another world takes over the storage. The lists are emptied,
// not replaced, so the room reserved in the constructor serves the next world too.
void Solver::Reset() {
    candidates_.clear();
    contacts_.clear();
    velocitiesBefore_.clear();
    withColliders_.clear();
}

void Solver::Step(float dt, const PhysicsSettings& settings, PhysicsWorld::Stats& stats) {
    // At least one pass, or a setting of 0 would leave bodies inside the geometry with their
    // approaching velocity intact.
    const int iterations = std::max(1, settings.solverIterations);
    velocitiesBefore_.resize(dynamic_.size());
    for (size_t i = 0; i < dynamic_.size(); ++i) {
        BodyRecord& record = bodies_[dynamic_[i]];
        Transform& transform = *record.transform;
        // The pose must be fresh before the velocity is integrated, as pending torque is turned
        // through the inertia at this rotation.
        if (transform.version() != record.writtenVersion) { // moved by hand since the last step
            record.position = transform.position();
            record.rotation = transform.rotation();
            record.scale = transform.lossyScale();
        }
        IntegrateVelocity(record, dt, settings.gravity);
        // Taken after gravity and forces but before any contact has changed it: the dispatcher
        // gets this as the velocity the body arrived with. Entry i belongs to dynamic_[i].
        velocitiesBefore_[i] = record.body->velocity();
    }
    for (size_t i = 0; i < dynamic_.size(); ++i) {
        const int body = dynamic_[i];
        contacts_.clear();
        Move(body, dt, settings.contactOffset, stats);
        ResolveFixedContacts(body, settings.contactOffset, iterations, stats);
        dispatcher_.RecordFixedContacts(*bodies_[body].body, bodies_[body].serial, contacts_,
                                        velocitiesBefore_[i], colliders_, bodies_);
    }
    ResolveBodyPairs(settings.contactOffset, iterations, stats);
    for (int body : dynamic_) {
        BodyRecord& record = bodies_[body];
        Transform& transform = *record.transform;
        transform.SetPositionAndRotation(record.position, record.rotation);
        // Remembers the version that this write produced, so that the next step does not take it
        // for a move made by hand.
        record.writtenVersion = transform.version();
    }
}

void Solver::IntegrateVelocity(BodyRecord& record, float dt, Vec3 gravity) {
    Rigidbody& body = *record.body;
    auto& pending = Access::Pending(body);
    Vec3 v = body.velocity();
    Vec3 w = body.angularVelocity();
    if (Access::NothingPending(body)) {
        // Nothing applied since the last step (a part flying off, mostly): each sum of what was
        // applied comes to +0, and adding +0 leaves a value as it is but for turning -0 into +0,
        // so that addition is all that is left of it.
        v += Vec3(0.0f);
        if (body.useGravity()) v += gravity * dt;
        w += Vec3(0.0f);
    } else {
        const float inverseMass = 1.0f / body.mass();
        // Force and acceleration act over dt, impulse and velocity change at once; only force and
        // impulse are divided by mass. For a mass of 2 and dt of 0.02, a force of 10 adds 0.1, an
        // impulse of 10 adds 5.
        v += (pending.force * inverseMass + pending.acceleration) * dt + pending.impulse * inverseMass +
             pending.velocityChange;
        if (body.useGravity()) v += gravity * dt;
        w += InverseInertiaWorld(body, pending.torque * dt + pending.angularImpulse, record.rotation) +
             pending.angularAcceleration * dt + pending.angularVelocityChange;
        // What was gathered acts in one step only; left in place it would be applied again in the
        // next.
        pending = {};
    }
    // Held at 0 from below: a damping of 60 with dt 0.02 would give a factor of -0.2 and turn the
    // motion round.
    v *= std::max(0.0f, 1.0f - body.linearDamping() * dt);
    w *= std::max(0.0f, 1.0f - body.angularDamping() * dt);
    // Masked last, so a frozen axis also loses what gravity, forces or a velocity set by hand put
    // there.
    Access::Velocity(body) = MaskLinear(v, body.constraints());
    Access::AngularVelocity(body) = MaskAngular(w, body.constraints());
}

void Solver::Move(int bodyIndex, float dt, float offset, PhysicsWorld::Stats& stats) {
    BodyRecord& record = bodies_[bodyIndex];
    Rigidbody& body = *record.body;
    Vec3& velocity = Access::Velocity(body);
    const Vec3 comLocal = record.scale * body.centerOfMass();
    // A centre of mass at the origin (+0 on every axis, a part with no collider) turns to +0:
    // the centre is then the position plus +0, and the position the centre less +0.
    const bool comAtOrigin = Access::AllPositiveZero(comLocal);
    const Vec3 startCom =
        comAtOrigin ? record.position + Vec3(0.0f) : record.position + record.rotation * comLocal;
    Vec3 displacement = velocity * dt;

    // Only the first live sphere of the body is swept. A body without one takes its whole
    // displacement, and its boxes meet the fixed geometry afterwards, in ResolveFixedContacts.
    const SphereCollider* sphere = nullptr;
    for (int own : record.colliders) {
        const Collider* collider = colliders_[own].collider;
        if (collider->IsAlive() && collider->shape() == Collider::Shape::Sphere) {
            sphere = static_cast<const SphereCollider*>(collider);
            break;
        }
    }
    if (sphere) {
        // Swept sphere: stop at the first surface, keep the motion along it, try again.
        const ShapeView view = BodyShape(*sphere, record);
        Vec3 center = view.center;
        Vec3 remaining = displacement;
        // Each pass ends at one surface, so a corner takes several. Motion still left after the
        // fourth is dropped rather than carried through a surface.
        for (int pass = 0; pass < 4; ++pass) {
            const float length = glm::length(remaining);
            // Besides ending the loop when no motion is left, this keeps the division of kSkin by
            // length below from blowing up.
            if (length < 1e-9f) break;
            Aabb swept = Aabb::Around(center, view.radius + offset);
            swept.Add(Aabb::Around(center + remaining, view.radius + offset));
            index_.Query(swept, candidates_);
            geom::SweepHit best;
            // t is a fraction of the remaining motion, 1 being its end, so 2 starts out beyond any
            // hit that counts.
            best.t = 2.0f;
            int hit = -1;
            for (int other : candidates_) {
                ColliderRecord& candidate = colliders_[other];
                if (!candidate.collider->IsAlive() || candidate.body == bodyIndex) continue;
                index_.Check(other);
                ++stats.narrowTests;
                if (SweepSphere(center, remaining, view.radius, FixedShape(candidate), best)) hit = other;
            }
            if (hit < 0 || best.t > 1.0f) {
                center += remaining;
                break;
            }
            // The skin is a distance, turned here into a fraction. With 0.5 left to go and a hit
            // at 0.4, t is 0.398: the centre advances 0.199, and 0.301 remains to be slid along
            // the surface.
            const float t = std::max(0.0f, best.t - kSkin / length);
            center += remaining * t;
            // Kept for the dispatcher only. ResolveFixedContacts starts its solve after the
            // entries already in the list, as the approaching velocity of this one is removed
            // right here.
            contacts_.push_back({hit, {best.point, best.normal, 0.0f}, 0.0f});
            const float vn = glm::dot(velocity, best.normal);
            // Only the part going into the surface is taken: (3, -4, 0) against a floor with
            // normal (0, 1, 0) becomes (3, 0, 0). A velocity already leading away is left alone.
            if (vn < 0) velocity -= best.normal * vn;
            remaining *= (1.0f - t);
            const float dn = glm::dot(remaining, best.normal);
            if (dn < 0) remaining -= best.normal * dn;
            // Sliding along a slanted surface can bring motion onto a frozen axis, so the mask is
            // applied again.
            remaining = MaskLinear(remaining, body.constraints());
        }
        displacement = center - view.center;
    }
    const Vec3 w = body.angularVelocity();
    Quat rotation = record.rotation;
    if (glm::dot(w, w) > 0) {
        // One step of the quaternion's derivative, half the angular velocity times the rotation.
        // The spin stands on the left because it is in world space. From no rotation, w = (0, 2,
        // 0) and dt = 0.02 give (1, 0, 0.02, 0) before normalising, a turn of about 0.04 radians.
        // Normalising keeps the length from drifting over many steps.
        const Quat spin(0.0f, w.x, w.y, w.z);
        const Quat delta = spin * rotation;
        rotation = glm::normalize(Quat(rotation.w + 0.5f * dt * delta.w, rotation.x + 0.5f * dt * delta.x,
                                       rotation.y + 0.5f * dt * delta.y, rotation.z + 0.5f * dt * delta.z));
    }
    const Vec3 com = startCom + displacement;
    record.rotation = rotation;
    // The body turns about its centre of mass: that point moves by the displacement alone, and the
    // position is worked back from it with the new rotation.
    record.position = comAtOrigin ? com : com - rotation * comLocal;
}

void Solver::ResolveFixedContacts(int bodyIndex, float offset, int iterations, PhysicsWorld::Stats& stats) {
    BodyRecord& record = bodies_[bodyIndex];
    if (record.colliders.empty()) return; // a broken part flying off touches nothing
    Rigidbody& body = *record.body;
    // Contacts from here on are the ones solved below; those before it come from the sweep in
    // Move.
    const size_t firstSolved = contacts_.size();
    ContactPoint found[kMaxMeshContacts * 2];
    for (int own : record.colliders) {
        const Collider& collider = *colliders_[own].collider;
        if (!collider.IsAlive() || collider.shape() == Collider::Shape::Mesh) continue;
        const ShapeView mine = BodyShape(collider, record);
        Vec3 corners[8];
        float radius = 0;
        const int points = TouchPoints(mine, collider.shape(), corners, radius);
        Aabb box;
        if (collider.shape() == Collider::Shape::Sphere) {
            box = Aabb::Around(mine.center, radius + offset);
        } else {
            for (int i = 0; i < 8; ++i) box.Add(corners[i]);
            box.min -= Vec3(offset);
            box.max += Vec3(offset);
        }
        index_.Query(box, candidates_);
        for (int other : candidates_) {
            ColliderRecord& candidate = colliders_[other];
            // Skips the body's own colliders. Fixed colliders without a body hold -1 and so never
            // match.
            if (!candidate.collider->IsAlive() || candidate.body == bodyIndex) continue;
            index_.Check(other);
            ++stats.narrowTests;
            const ShapeView view = FixedShape(candidate);
            for (int p = 0; p < points; ++p) {
                const int count = SphereContacts(corners[p], radius, offset, view, found, kMaxMeshContacts);
                for (int k = 0; k < count; ++k) contacts_.push_back({other, found[k], 0.0f});
            }
        }
    }
    if (contacts_.size() == firstSolved) return;

    // Push out of the fixed geometry, then remove the approaching velocity at each contact.
    Vec3 shift{0};
    for (int pass = 0; pass < iterations; ++pass)
        for (size_t i = firstSolved; i < contacts_.size(); ++i) {
            const ContactPoint& c = contacts_[i].contact;
            // Measured again with the shift so far, so contacts sharing a surface do not add up.
            // Two corners 0.03 and 0.01 deep in a floor give a shift of 0.03 from the first; the
            // second then stands 0.02 clear and adds nothing.
            const float separation = c.separation + glm::dot(shift, c.normal);
            if (separation < 0) shift += MaskLinear(c.normal * -separation, body.constraints());
        }
    record.position += shift;
    // Made after the shift, so that the lever arms start from the corrected centre of mass.
    Side side = MakeSide(body, record);
    // Unlike the push, this takes in contacts that are near but not yet touching. The sums are
    // written into contacts_ itself, which Step hands to the dispatcher next.
    SolveNormalImpulses(side, nullptr, int(contacts_.size() - firstSolved), iterations, [&](int k) {
        FixedContact& entry = contacts_[firstSolved + size_t(k)];
        return ImpulseContact{entry.contact.point, entry.contact.normal, &entry.accumulated};
    });
}

void Solver::ResolveBodyPairs(float offset, int iterations, PhysicsWorld::Stats& stats) {
    // Dynamic against dynamic: spheres and box corners, both ways. Only bodies with colliders
    // take part (the parts flying off have none), paired in the dynamic list's order.
    withColliders_.clear();
    for (int body : dynamic_)
        if (!bodies_[body].colliders.empty()) withColliders_.push_back(body);
    for (size_t i = 0; i < withColliders_.size(); ++i) {
        BodyRecord& ra = bodies_[withColliders_[i]];
        Rigidbody& a = *ra.body;
        // Starting at i + 1 meets each pair once and never a body with itself.
        for (size_t j = i + 1; j < withColliders_.size(); ++j) {
            BodyRecord& rb = bodies_[withColliders_[j]];
            Rigidbody& b = *rb.body;
            for (int ownA : ra.colliders)
                for (int ownB : rb.colliders) {
                    Collider& ca = *colliders_[ownA].collider;
                    Collider& cb = *colliders_[ownB].collider;
                    if (!ca.IsAlive() || !cb.IsAlive() || ca.shape() == Collider::Shape::Mesh ||
                        cb.shape() == Collider::Shape::Mesh)
                        continue;
                    const ShapeView va = BodyShape(ca, ra), vb = BodyShape(cb, rb);
                    // Radius of a sphere around the shape, for a box half its diagonal. Two boxes
                    // with halves of 0.5 reach 0.866 each, so with an offset of 0.01 centres 2
                    // apart are passed over without testing any corner.
                    const float reachA =
                        ca.shape() == Collider::Shape::Sphere ? va.radius : glm::length(va.half);
                    const float reachB =
                        cb.shape() == Collider::Shape::Sphere ? vb.radius : glm::length(vb.half);
                    if (glm::length(va.center - vb.center) > reachA + reachB + offset) continue;
                    ++stats.narrowTests;
                    // Contacts on b's surface, normals towards a.
                    ContactPoint found[16];
                    int count = 0;
                    auto collect = [&](const ShapeView& from, Collider::Shape kind, const ShapeView& onto,
                                       bool flip) {
                        Vec3 corners[8];
                        float radius = 0;
                        const int points = TouchPoints(from, kind, corners, radius);
                        for (int p = 0; p < points && count < 16; ++p) {
                            ContactPoint c;
                            if (SphereContacts(corners[p], radius, offset, onto, &c, 1) == 1) {
                                // The points tested are b's here, so the normal found leads
                                // towards b. The point is moved onto b's surface while the normal
                                // still has that direction, and only then is the normal turned
                                // towards a.
                                if (flip) {
                                    c.point = corners[p] - c.normal * radius;
                                    c.normal = -c.normal;
                                }
                                found[count++] = c;
                            }
                        }
                    };
                    collect(va, ca.shape(), vb, false);
                    if (cb.shape() == Collider::Shape::Box || ca.shape() == Collider::Shape::Sphere) {
                        if (!(ca.shape() == Collider::Shape::Sphere && cb.shape() == Collider::Shape::Sphere))
                            collect(vb, cb.shape(), va, true);
                    }
                    if (count == 0) continue;
                    // Copies, because the solve below writes to the bodies directly. They already
                    // include what fixed contacts and earlier pairs did, unlike velocitiesBefore_.
                    const Vec3 va0 = a.velocity(), vb0 = b.velocity();
                    const float ima = 1.0f / a.mass(), imb = 1.0f / b.mass();
                    for (int k = 0; k < count; ++k)
                        if (found[k].separation < 0) {
                            const Vec3 push = found[k].normal * -found[k].separation;
                            // Shared by inverse mass, so the lighter body gives way more: with
                            // masses 1 and 3, a takes 0.75 of the push and b 0.25.
                            ra.position += MaskLinear(push * (ima / (ima + imb)), a.constraints());
                            rb.position -= MaskLinear(push * (imb / (ima + imb)), b.constraints());
                        }
                    Side sideA = MakeSide(a, ra);
                    Side sideB = MakeSide(b, rb);
                    // Starts from zero for each pair of colliders, which is solved to the end
                    // before the next one is looked at; the next reads the poses and velocities
                    // this one leaves.
                    float accumulated[16] = {};
                    SolveNormalImpulses(sideA, &sideB, count, iterations, [&](int k) {
                        return ImpulseContact{found[k].point, found[k].normal, &accumulated[k]};
                    });
                    dispatcher_.RecordBodyPair(a, ra.serial, ca, colliders_[ownA].serial, b, rb.serial, cb,
                                               colliders_[ownB].serial, found, count, va0, vb0);
                }
        }
    }
}

} // namespace rf::physics
