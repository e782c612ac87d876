#pragma once
// Geometric primitives the world's narrow phase and queries are built from. All in world
// space unless a name says otherwise; triangles are (a, b, c) with the outward normal
// cross(b - a, c - a).
#include "platform/core/Math.hpp"

namespace rf::geom {

struct Aabb {
    Vec3 min{1e30f, 1e30f, 1e30f};
    Vec3 max{-1e30f, -1e30f, -1e30f};

    static Aabb Around(Vec3 point, float radius) { return {point - Vec3(radius), point + Vec3(radius)}; }
    void Add(Vec3 point) {
        min = glm::min(min, point);
        max = glm::max(max, point);
    }
    void Add(const Aabb& other) {
        min = glm::min(min, other.min);
        max = glm::max(max, other.max);
    }
    bool Overlaps(const Aabb& other) const {
        return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y && max.y >= other.min.y &&
               min.z <= other.max.z && max.z >= other.min.z;
    }
    bool Contains(const Aabb& other) const {
        return min.x <= other.min.x && min.y <= other.min.y && min.z <= other.min.z && max.x >= other.max.x &&
               max.y >= other.max.y && max.z >= other.max.z;
    }
    Vec3 Center() const { return (min + max) * 0.5f; }
    Vec3 Extent() const { return (max - min) * 0.5f; }
};

// The box that holds `box` after the affine transform `m`.
Aabb TransformAabb(const Mat4& m, const Aabb& box);
// TransformAabb(outer * inner, box) to the bit, without making the product.
Aabb TransformAabb(const Mat4& outer, const Mat4& inner, const Aabb& box);
// Slab test of the segment origin + dir * t, t in [0, maxT].
bool RayHitsAabb(Vec3 origin, Vec3 dir, float maxT, const Aabb& box);

Vec3 ClosestPointOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c);
bool PointInTrianglePrism(Vec3 p, Vec3 a, Vec3 b, Vec3 c);

struct SweepHit {
    float t = 1.0f; // fraction of the displacement
    Vec3 normal{0, 1, 0};
    Vec3 point{0, 0, 0};
};
// A sphere moving by `d` from `c0` against a fixed shape. A sphere that already touches the
// shape and moves towards it hits at t = 0, so a resting body can never be pushed through.
bool SweepSphereSphere(Vec3 c0, Vec3 d, float r, Vec3 center, float radius, SweepHit& hit);
bool SweepSphereTriangle(Vec3 c0, Vec3 d, float r, Vec3 a, Vec3 b, Vec3 c, SweepHit& hit);

// Nearest hits for rays; t in units of dir.
bool RaySphere(Vec3 origin, Vec3 dir, float maxT, Vec3 center, float radius, float& t);
bool RayTriangle(Vec3 origin, Vec3 dir, float maxT, Vec3 a, Vec3 b, Vec3 c, float& t);
// A box centred at the origin with half extents `half`, in its own space.
bool RayLocalBox(Vec3 origin, Vec3 dir, float maxT, Vec3 half, float& t, Vec3& normal);

} // namespace rf::geom
