/*
 * Answers ray and sphere casts against the fixed colliders, narrowed down by the index, and then
 * against the colliders of each dynamic body in turn. Both passes share one running best hit, so
 * the nearest wins whichever set it comes from. The index is synced before the search, and the
 * collider, object and body are filled in only once a hit is certain.
 */
#include "platform/physics/detail/Queries.hpp"

#include "platform/physics/Collider.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/NarrowPhase.hpp"

#include <algorithm>

namespace rf::physics {

using geom::Aabb;

namespace {

void Fill(const QueryScene& scene, int record, RaycastHit& hit) {
    const ColliderRecord& entry = scene.colliders[record];
    hit.collider = entry.collider;
    hit.gameObject = &entry.collider->gameObject();
    hit.rigidbody = entry.body >= 0 ? scene.bodies[entry.body].body : nullptr;
}

} // namespace

bool Raycast(const QueryScene& scene, Vec3 origin, Vec3 direction, float maxDistance, RaycastHit& hit) {
    const float length = glm::length(direction);
    // A direction too short to normalise is refused, and the negated comparison also turns away a
    // NaN distance.
    if (length < 1e-12f || !(maxDistance > 0)) return false;
    const Vec3 dir = direction / length;
    const float maxT = std::min(maxDistance, 1e7f);
    scene.index.Sync();
    float best = maxT;
    Vec3 normal{0};
    int hitRecord = -1;
    auto test = [&](int record, const ShapeView& view) {
        if (RayShape(origin, dir, maxT, view, best, normal)) {
            hitRecord = record;
            hit.normal = normal;
        }
    };
    for (const FixedIndex::Group& group : scene.index.groups()) {
        if (group.live == 0) continue;
        const Vec3 o = Point(group.toLocal, origin);
        // With w = 0 the translation is left out, and d is deliberately not normalised, so t means
        // the same in both spaces. Under a root scaled by 2, d has length 0.5 and a box 10 units
        // away lies 5 local units off, still reached at t = 10.
        const Vec3 d = Vec3(group.toLocal * Vec4(dir, 0.0f));
        FixedIndex::Walk(
            group, [&](const Aabb& box) { return geom::RayHitsAabb(o, d, best, box); },
            [&](int record) {
                ColliderRecord& entry = scene.colliders[record];
                if (entry.collider->IsAlive()) test(record, FixedShape(entry));
            });
    }
    for (int body : scene.dynamic)
        for (int own : scene.bodies[body].colliders) {
            const Collider& collider = *scene.colliders[own].collider;
            // Mesh colliders on dynamic bodies are left out of both kinds of cast.
            if (collider.IsAlive() && collider.shape() != Collider::Shape::Mesh)
                test(own, BodyShape(collider, scene.bodies[body]));
        }
    if (hitRecord < 0) return false;
    Fill(scene, hitRecord, hit);
    hit.distance = best;
    hit.point = origin + dir * best;
    return true;
}

bool SphereCast(const QueryScene& scene, Vec3 origin, float radius, Vec3 direction, float maxDistance,
                RaycastHit& hit) {
    const float length = glm::length(direction);
    if (length < 1e-12f || !(maxDistance > 0)) return false;
    const Vec3 dir = direction / length;
    const float reach = std::min(maxDistance, 1e5f);
    const Vec3 d = dir * reach;
    scene.index.Sync();
    // The box around the start and end spheres encloses the whole path, so it can pick the
    // candidates.
    Aabb swept = Aabb::Around(origin, radius);
    swept.Add(Aabb::Around(origin + d, radius));
    scene.index.Query(swept, scene.candidates);
    geom::SweepHit best;
    // The sweep runs from 0 to 1 along d, so 2 stands for no hit yet.
    best.t = 2.0f;
    int hitRecord = -1;
    for (int record : scene.candidates) {
        ColliderRecord& entry = scene.colliders[record];
        if (entry.collider->IsAlive() && SweepSphere(origin, d, radius, FixedShape(entry), best))
            hitRecord = record;
    }
    for (int body : scene.dynamic)
        for (int own : scene.bodies[body].colliders) {
            const Collider& collider = *scene.colliders[own].collider;
            if (collider.IsAlive() && collider.shape() != Collider::Shape::Mesh &&
                SweepSphere(origin, d, radius, BodyShape(collider, scene.bodies[body]), best))
                hitRecord = own;
        }
    if (hitRecord < 0 || best.t > 1.0f) return false;
    Fill(scene, hitRecord, hit);
    // Measures how far the sphere's centre travels: with reach 20 and t 0.25 it is 5.
    hit.distance = best.t * reach;
    hit.point = best.point;
    hit.normal = best.normal;
    return true;
}

} // namespace rf::physics
