/*
 * Tests a sphere or a ray against one collider, described by a ShapeView. FixedShape and BodyShape
 * build the view by placing the collider in the world, and the contact, sweep and ray functions
 * then switch on its kind. Boxes are solved in their own space and the result is rotated back.
 * Mesh triangles are picked by bounds in mesh space but measured in world space, so that radii and
 * distances hold under a scaled transform. Sweeps and rays carry the best hit so far in and out,
 * so one result can run through many shapes.
 */
#include "platform/physics/detail/NarrowPhase.hpp"

#include "platform/core/Transform.hpp"

#include <algorithm>

namespace rf::physics {

using geom::Aabb;

namespace {

// The twelve outward-wound triangles of a box centred at the origin.
void BoxTriangle(const Vec3 corners[8], int index, Vec3& a, Vec3& b, Vec3& c) {
    // The indices follow the numbering of BoxCorners. The first two rows, for instance, use
    // corners 0, 2, 4 and 6, which have bit 0 clear and so share x = -half.x.
    static const int kFaces[12][3] = {{0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}, {0, 1, 3}, {0, 3, 2},
                                      {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1}, {2, 3, 7}, {2, 7, 6}};
    a = corners[kFaces[index][0]];
    b = corners[kFaces[index][1]];
    c = corners[kFaces[index][2]];
}

// Whether a sphere of radius r moving from c0 by d can come within reach of the triangle before
// `until` (a fraction of d): the segment against the triangle's box widened by r. It is widened
// a little more, so that rounding never rules out a touch the exact sweep would find.
bool MayReachBefore(Vec3 c0, Vec3 d, float r, Vec3 a, Vec3 b, Vec3 c, float until) {
    const Vec3 lo = glm::min(glm::min(a, b), c), hi = glm::max(glm::max(a, b), c);
    // Rounding error grows with the size of the coordinates, so part of the slack does too: with
    // lo, hi and c0 all at 1000 on an axis it adds 3000 * 1e-5 = 0.03.
    const Vec3 slack = Vec3(r * 1.001f + 1e-4f) + (glm::abs(lo) + glm::abs(hi) + glm::abs(c0)) * 1e-5f;
    const Vec3 min = lo - slack, max = hi + slack;
    float enter = 0.0f, leave = until;
    for (int axis = 0; axis < 3; ++axis) {
        if (d[axis] == 0.0f) {
            if (c0[axis] < min[axis] || c0[axis] > max[axis]) return false;
            continue;
        }
        const float inverse = 1.0f / d[axis];
        float t0 = (min[axis] - c0[axis]) * inverse, t1 = (max[axis] - c0[axis]) * inverse;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

} // namespace

// Bit 0 of the index picks the sign of x, bit 1 that of y, bit 2 that of z: corner 6 is (-x, +y,
// +z). BoxTriangle's table depends on this order.
void BoxCorners(Vec3 half, Vec3 out[8]) {
    for (int i = 0; i < 8; ++i)
        out[i] = Vec3((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
}

// Returns how many contacts were written. A gap smaller than offset already counts, so separation
// can be positive. Normals point from the shape to the sphere. out needs room for at least one
// contact, as capacity limits only the final mesh list.
int SphereContacts(Vec3 center, float r, float offset, const ShapeView& shape, ContactPoint* out,
                   int capacity) {
    switch (shape.kind) {
    case Collider::Shape::Sphere: {
        const Vec3 d = center - shape.center;
        const float dist = glm::length(d);
        // Centres 2.4 apart with radii 1 and 1.5 give -0.1, a penetration.
        const float separation = dist - r - shape.radius;
        if (separation >= offset) return 0;
        const Vec3 n = dist > 1e-7f ? d / dist : Vec3(0, 1, 0);
        out[0] = {shape.center + n * shape.radius, n, separation};
        return 1;
    }
    case Collider::Shape::Box: {
        const Quat inverse = glm::inverse(shape.rotation);
        const Vec3 p = inverse * (center - shape.center);
        const Vec3 q = glm::clamp(p, -shape.half, shape.half);
        Vec3 n{0}, point = q;
        float separation;
        // The clamp changed nothing, so the centre is in the box and p - q gives no direction. The
        // nearest face is used instead: for half = (2,1,1) and p = (1.5,0,0) the depths are 0.5, 1
        // and 1, so the contact is at (2,0,0) with separation -0.5 - r.
        if (q == p) {
            int axis = 0;
            float depth = 1e30f;
            for (int a = 0; a < 3; ++a)
                if (shape.half[a] - std::abs(p[a]) < depth) {
                    depth = shape.half[a] - std::abs(p[a]);
                    axis = a;
                }
            const float sign = p[axis] >= 0 ? 1.0f : -1.0f;
            n[axis] = sign;
            point[axis] = sign * shape.half[axis];
            separation = -depth - r;
        } else {
            const Vec3 d = p - q;
            const float dist = glm::length(d);
            n = d / dist;
            separation = dist - r;
        }
        if (separation >= offset) return 0;
        out[0] = {shape.center + shape.rotation * point, shape.rotation * n, separation};
        return 1;
    }
    case Collider::Shape::Mesh: {
        if (!shape.mesh) return 0;
        const TriangleMesh& mesh = *shape.mesh;
        // The box around the transformed reach can only be too large, which costs extra triangle
        // tests but loses no contact.
        const Aabb local = geom::TransformAabb(*shape.toLocal, Aabb::Around(center, r + offset));
        // The nearest triangle decides whether the centre lies inside the closed mesh.
        ContactPoint found[16];
        int count = 0;
        float nearest = 1e30f;
        ContactPoint inside{};
        bool isInside = false;
        for (int t = 0; t < mesh.triangleCount(); ++t) {
            if (!mesh.TriangleBounds(t).Overlaps(local)) continue;
            Vec3 a, b, c;
            mesh.Triangle(t, a, b, c);
            // Measured in world space because an uneven scale would turn the sphere into an
            // ellipsoid in mesh space.
            a = Point(*shape.toWorld, a);
            b = Point(*shape.toWorld, b);
            c = Point(*shape.toWorld, c);
            const Vec3 face = glm::cross(b - a, c - a);
            const float faceLength = glm::length(face);
            if (faceLength < 1e-20f) continue;
            const Vec3 faceN = face / faceLength;
            const Vec3 q = geom::ClosestPointOnTriangle(center, a, b, c);
            const Vec3 d = center - q;
            const float dist = glm::length(d);
            const bool behind =
                glm::dot(center - a, faceN) < 0 && geom::PointInTrianglePrism(center, a, b, c);
            // Done before the skips below, so the inside decision still sees triangles that are
            // behind or come after the list is full. A nearer triangle overrides the verdict of a
            // farther one.
            if (dist < nearest) {
                nearest = dist;
                isInside = behind;
                // The face normal leads out of the mesh, and the separation covers the way back to
                // the surface plus the radius: 0.2 below the face with r = 0.5 gives -0.7.
                inside = {q, faceN, -dist - r};
            }
            if (behind) continue;
            const float separation = dist - r;
            // The count check guards the fixed array found.
            if (separation >= offset || count == 16) continue;
            found[count++] = {q, dist > 1e-7f ? d / dist : faceN, separation};
        }
        if (isInside) {
            out[0] = inside;
            return 1;
        }
        // Deepest first, so the loop below keeps the deepest contact of each group with similar
        // normals.
        std::sort(found, found + count,
                  [](const ContactPoint& x, const ContactPoint& y) { return x.separation < y.separation; });
        int kept = 0;
        for (int i = 0; i < count && kept < std::min(capacity, kMaxMeshContacts); ++i) {
            bool distinct = true;
            for (int k = 0; k < kept; ++k)
                if (glm::dot(found[i].normal, out[k].normal) > 0.9f) distinct = false;
            // The deepest contact stays even if it is only near. Others must penetrate and differ
            // in normal by more than about 26 degrees (cosine 0.9), so two coplanar floor
            // triangles yield one contact.
            if (kept == 0 || (distinct && found[i].separation < 0)) out[kept++] = found[i];
        }
        return kept;
    }
    }
    return 0;
}

// Returns true only if this shape beats best, which is otherwise left alone. The comparison is
// strict: with best.t at its default of 1, a touch exactly at the end of the move is not reported.
bool SweepSphere(Vec3 c0, Vec3 d, float r, const ShapeView& shape, geom::SweepHit& best) {
    bool any = false;
    geom::SweepHit hit;
    switch (shape.kind) {
    case Collider::Shape::Sphere:
        if (geom::SweepSphereSphere(c0, d, r, shape.center, shape.radius, hit) && hit.t < best.t) {
            best = hit;
            any = true;
        }
        break;
    case Collider::Shape::Box: {
        const Quat inverse = glm::inverse(shape.rotation);
        const Vec3 p = inverse * (c0 - shape.center);
        // A displacement is rotated but not shifted. Rotation keeps lengths, so r and t mean the
        // same in box space.
        const Vec3 dl = inverse * d;
        Vec3 corners[8];
        BoxCorners(shape.half, corners);
        for (int i = 0; i < 12; ++i) {
            Vec3 a, b, c;
            BoxTriangle(corners, i, a, b, c);
            if (geom::SweepSphereTriangle(p, dl, r, a, b, c, hit) && hit.t < best.t) {
                best = {hit.t, shape.rotation * hit.normal, shape.center + shape.rotation * hit.point};
                any = true;
            }
        }
        break;
    }
    case Collider::Shape::Mesh: {
        if (!shape.mesh) break;
        // The path is straight, so the box around its two ends covers the whole sweep.
        Aabb swept = Aabb::Around(c0, r);
        swept.Add(Aabb::Around(c0 + d, r));
        const Aabb local = geom::TransformAabb(*shape.toLocal, swept);
        for (int t = 0; t < shape.mesh->triangleCount(); ++t) {
            if (!shape.mesh->TriangleBounds(t).Overlaps(local)) continue;
            Vec3 a, b, c;
            shape.mesh->Triangle(t, a, b, c);
            a = Point(*shape.toWorld, a), b = Point(*shape.toWorld, b), c = Point(*shape.toWorld, c);
            // Only a touch sooner than the best so far (and within the sweep) counts: a triangle
            // the sphere cannot reach by then is passed over.
            if (!MayReachBefore(c0, d, r, a, b, c, std::min(best.t, 1.0f))) continue;
            if (geom::SweepSphereTriangle(c0, d, r, a, b, c, hit) && hit.t < best.t) {
                best = hit;
                any = true;
            }
        }
        break;
    }
    }
    return any;
}

// Each test is limited by the smaller of maxT and bestT, so a hit can only keep or lower bestT. A
// tie is accepted and replaces the earlier normal. bestT must hold a starting limit on entry.
bool RayShape(Vec3 origin, Vec3 dir, float maxT, const ShapeView& shape, float& bestT, Vec3& normal) {
    float t = 0;
    bool any = false;
    switch (shape.kind) {
    case Collider::Shape::Sphere:
        if (geom::RaySphere(origin, dir, std::min(maxT, bestT), shape.center, shape.radius, t)) {
            // Copied only on success, since a failed test may have written t.
            bestT = t;
            normal = glm::normalize(origin + dir * t - shape.center);
            any = true;
        }
        break;
    case Collider::Shape::Box: {
        const Quat inverse = glm::inverse(shape.rotation);
        Vec3 n;
        if (geom::RayLocalBox(inverse * (origin - shape.center), inverse * dir, std::min(maxT, bestT),
                              shape.half, t, n)) {
            bestT = t;
            normal = shape.rotation * n;
            any = true;
        }
        break;
    }
    case Collider::Shape::Mesh: {
        if (!shape.mesh) break;
        Aabb segment;
        // A default box is inverted, so the first point added sets both of its corners.
        segment.Add(origin);
        segment.Add(origin + dir * std::min(maxT, bestT));
        const Aabb local = geom::TransformAabb(*shape.toLocal, segment);
        for (int i = 0; i < shape.mesh->triangleCount(); ++i) {
            if (!shape.mesh->TriangleBounds(i).Overlaps(local)) continue;
            Vec3 a, b, c;
            shape.mesh->Triangle(i, a, b, c);
            a = Point(*shape.toWorld, a);
            b = Point(*shape.toWorld, b);
            c = Point(*shape.toWorld, c);
            if (geom::RayTriangle(origin, dir, std::min(maxT, bestT), a, b, c, t)) {
                bestT = t;
                normal = glm::normalize(glm::cross(b - a, c - a));
                // Triangles are hit from both sides, so the normal is turned to face the ray.
                if (glm::dot(normal, dir) > 0) normal = -normal;
                any = true;
            }
        }
        break;
    }
    }
    return any;
}

// Keeps the pose and both matrices in the record and recomputes them only when the transform's
// version or the record's shapeVersion has changed. The view points at the record's matrices, so
// the record must stay in place while the view is in use.
ShapeView FixedShape(ColliderRecord& record) {
    Collider& collider = *record.collider;
    Transform& transform = collider.transform();
    if (record.poseVersion != transform.version() || record.poseShape != record.shapeVersion) {
        record.poseVersion = transform.version();
        record.poseShape = record.shapeVersion;
        record.position = transform.position();
        record.rotation = transform.rotation();
        record.scale = transform.lossyScale();
        record.toWorld = transform.LocalToWorldMatrix();
        record.toLocal = glm::inverse(record.toWorld);
    }
    ShapeView view;
    view.kind = collider.shape();
    view.rotation = record.rotation;
    view.toWorld = &record.toWorld;
    view.toLocal = &record.toLocal;
    switch (collider.shape()) {
    case Collider::Shape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(collider);
        view.center = Point(record.toWorld, sphere.center());
        // A single factor scales the radius, so an unevenly scaled sphere is still a sphere.
        view.radius = std::abs(sphere.radius()) * MaxAbs(record.scale);
        break;
    }
    case Collider::Shape::Box: {
        const auto& box = static_cast<const BoxCollider&>(collider);
        view.center = Point(record.toWorld, box.center());
        // Mirrored scales or negative sizes must still give positive halves, as the clamp in
        // SphereContacts needs -half <= half. Size (2,1,4) with scale (-1,2,1) gives (1,1,2).
        view.half = glm::abs(box.size() * record.scale) * 0.5f;
        break;
    }
    case Collider::Shape::Mesh:
        // May be null; the contact, sweep and ray functions then report nothing.
        view.mesh = static_cast<const MeshCollider&>(collider).mesh().get();
        break;
    }
    return view;
}

// Places the shape from the body record's own pose, not from the transform, and caches nothing.
// Only spheres and boxes are placed; for a mesh just kind and rotation are set.
ShapeView BodyShape(const Collider& collider, const BodyRecord& body) {
    ShapeView view;
    view.kind = collider.shape();
    view.rotation = body.rotation;
    const Vec3 scale = body.scale;
    if (collider.shape() == Collider::Shape::Sphere) {
        const auto& sphere = static_cast<const SphereCollider&>(collider);
        // Scale, then rotate, then move: a centre of (0,1,0) with scale 2 on an unrotated body at
        // (0,5,0) lands at (0,7,0).
        view.center = body.position + body.rotation * (scale * sphere.center());
        view.radius = std::abs(sphere.radius()) * MaxAbs(scale);
    } else if (collider.shape() == Collider::Shape::Box) {
        const auto& box = static_cast<const BoxCollider&>(collider);
        view.center = body.position + body.rotation * (scale * box.center());
        view.half = glm::abs(box.size() * scale) * 0.5f;
    }
    return view;
}

} // namespace rf::physics
