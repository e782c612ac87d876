#pragma once
// Exact tests between a sphere (or a box corner) and a collider's shape at its current pose,
// in world space: resting contacts, sweeps and rays. The solver and the queries use these.
#include "platform/physics/Collider.hpp"
#include "platform/physics/Geometry.hpp"
#include "platform/physics/PhysicsTypes.hpp"
#include "platform/physics/detail/Records.hpp"

#include <algorithm>
#include <cmath>

namespace rf::physics {

inline constexpr int kMaxMeshContacts = 4; // per mesh, enough for a ball in a corner

// The exact shape of a collider at its current pose, in world space.
struct ShapeView {
    Collider::Shape kind = Collider::Shape::Sphere;
    Vec3 center{0};
    float radius = 0;
    Quat rotation{1, 0, 0, 0};
    Vec3 half{0};
    const TriangleMesh* mesh = nullptr;
    const Mat4* toWorld = nullptr;
    const Mat4* toLocal = nullptr;
};

inline float MaxAbs(Vec3 v) {
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}
inline Vec3 Point(const Mat4& m, Vec3 p) {
    return Vec3(m * Vec4(p, 1.0f));
}

// A fixed collider's shape; its world pose is read from the transform when that has changed.
ShapeView FixedShape(ColliderRecord& record);
// The shape of a collider that moves with a dynamic body, at the body's solver pose.
ShapeView BodyShape(const Collider& collider, const BodyRecord& body);

// The corners of a box centred at the origin with half extents `half`.
void BoxCorners(Vec3 half, Vec3 out[8]);

// Contacts of a sphere (radius 0 for a box corner) with a shape, closer than `offset`.
int SphereContacts(Vec3 center, float r, float offset, const ShapeView& shape, ContactPoint* out,
                   int capacity);
// The first hit of a sphere moving by `d`, if earlier than `best`.
bool SweepSphere(Vec3 c0, Vec3 d, float r, const ShapeView& shape, geom::SweepHit& best);
// The nearest hit of a ray, if nearer than `bestT`.
bool RayShape(Vec3 origin, Vec3 dir, float maxT, const ShapeView& shape, float& bestT, Vec3& normal);

} // namespace rf::physics
