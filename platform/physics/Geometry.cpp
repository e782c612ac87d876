/*
 * Solves rays, moving spheres and box transforms against single primitives, with no state kept
 * between calls. The sweeps look for the first fraction t of the displacement at which the
 * sphere's surface meets the shape. The triangle sweep tries an existing overlap, then the face,
 * then edges and corners, and takes its contact point from the closest-point function. A test that
 * returns false may already have written its out parameter t, so read results only after true.
 * Direction vectors need not have unit length, as t counts multiples of the vector passed in.
 */
#include "platform/physics/Geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace rf::geom {

namespace {

using Lanes = float __attribute__((vector_size(16)));
using Mask = int32_t __attribute__((vector_size(16)));

Lanes Column(const Mat4& m, int i) {
    return Lanes{m[i].x, m[i].y, m[i].z, m[i].w};
}

// The sign bit cleared, as std::abs does (-0 becomes +0).
Lanes Abs(Lanes v) {
    // A cast between vector types of equal size keeps the bits, so the mask works on the float's
    // own sign bit.
    return Lanes(Mask(v) & Mask{0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff});
}

// Four lanes at a time; each lane sums in the order m * (centre, 1) and the per-row sizes do.
// Inline, as both callers run once for every collider a load registers.
[[gnu::always_inline]] inline Aabb TransformAabbByColumns(Lanes x, Lanes y, Lanes z, Lanes t,
                                                          const Aabb& box) {
    const Vec3 c = box.Center(), e = box.Extent();
    // Float addition is not associative, so the brackets are part of the result: regrouping the
    // sum can change its last bits.
    const Lanes center = (x * c.x + y * c.y) + (z * c.z + t);
    // Along an output axis the farthest corner is the one whose terms all add up, hence the
    // absolute values. Half extents (1, 1, 1) turned 45 degrees about z reach 0.707 + 0.707 =
    // 1.414 along x.
    const Lanes out = (Abs(x) * e.x + Abs(y) * e.y) + Abs(z) * e.z;
    const Lanes low = center - out, high = center + out;
    return {{low[0], low[1], low[2]}, {high[0], high[1], high[2]}};
}

} // namespace

Aabb TransformAabb(const Mat4& m, const Aabb& box) {
    return TransformAabbByColumns(Column(m, 0), Column(m, 1), Column(m, 2), Column(m, 3), box);
}

Aabb TransformAabb(const Mat4& outer, const Mat4& inner, const Aabb& box) {
    const Lanes a0 = Column(outer, 0), a1 = Column(outer, 1), a2 = Column(outer, 2), a3 = Column(outer, 3);
    // A column of the product, summed in the order glm's matrix product sums it.
    auto product = [&](int i) {
        // The w term matters for column 3: an affine inner matrix has w = 1 there, which brings in
        // the outer translation.
        return a0 * inner[i].x + a1 * inner[i].y + a2 * inner[i].z + a3 * inner[i].w;
    };
    return TransformAabbByColumns(product(0), product(1), product(2), product(3), box);
}

bool RayHitsAabb(Vec3 origin, Vec3 dir, float maxT, const Aabb& box) {
    // Starting at 0 makes a box around the origin count as hit and one behind it fail. With origin
    // 0, dir.x = 2 and a box from x = 4 to 6, the slab spans t = 2 to 3, so maxT = 1 misses.
    float enter = 0.0f, leave = maxT;
    for (int axis = 0; axis < 3; ++axis) {
        // Parallel to this slab, the ray never crosses its planes. Only the origin's place
        // decides, and the division by almost zero is avoided.
        if (std::abs(dir[axis]) < 1e-12f) {
            if (origin[axis] < box.min[axis] || origin[axis] > box.max[axis]) return false;
            continue;
        }
        const float inv = 1.0f / dir[axis];
        float t0 = (box.min[axis] - origin[axis]) * inv;
        float t1 = (box.max[axis] - origin[axis]) * inv;
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

// The signs of these dot products tell which region p lies in: a corner, an edge or the interior.
// The corner tests come before the edges that share them, and the last lines are reached only when
// p projects inside the triangle.
Vec3 ClosestPointOnTriangle(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so the quotient is the fraction along the edge. For
    // a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 = 4 and d3 = -12 give 0.25, the
    // point (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The sum is the squared length of cross(ab, ac), so the triangle must have area for this
    // result to be used.
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

bool PointInTrianglePrism(Vec3 p, Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 n = glm::cross(b - a, c - a);
    // Height above the plane plays no part, and points on the border count as inside. Without area
    // n is zero and each test passes, so callers reject such triangles first.
    return glm::dot(glm::cross(b - a, p - a), n) >= 0 && glm::dot(glm::cross(c - b, p - b), n) >= 0 &&
           glm::dot(glm::cross(a - c, p - c), n) >= 0;
}

namespace {

// First t in [0, 1] where |c0 + d t - v| = r, for a sphere starting outside.
bool SweepPoint(Vec3 c0, Vec3 d, float r, Vec3 v, float& t) {
    const Vec3 m = c0 - v;
    const float a = glm::dot(d, d);
    const float b = glm::dot(m, d);
    const float c = glm::dot(m, m) - r * r;
    // b is half the linear coefficient. When it is not negative the sphere is not approaching v,
    // and a tiny a means it hardly moves.
    if (a < 1e-20f || b >= 0) return false;
    const float disc = b * b - a * c;
    if (disc < 0) return false;
    // The smaller root is the entry. With m = (-5,0,0), d = (10,0,0) and r = 1: a = 100, b = -50,
    // c = 24, disc = 100, so t = 0.4.
    t = (-b - std::sqrt(disc)) / a;
    return t >= 0 && t <= 1;
}

// First t in [0, 1] where the sphere touches the segment p-q away from its ends.
bool SweepEdge(Vec3 c0, Vec3 d, float r, Vec3 p, Vec3 q, float& t) {
    const Vec3 e = q - p, m = c0 - p;
    const float ee = glm::dot(e, e), md = glm::dot(m, e), nd = glm::dot(d, e);
    // The quadratic for an endless cylinder around the edge, multiplied through by ee to avoid
    // dividing. Motion parallel to the edge makes a vanish, which leaves any touch to the corner
    // tests.
    const float a = ee * glm::dot(d, d) - nd * nd;
    const float b = ee * glm::dot(m, d) - nd * md;
    const float c = ee * (glm::dot(m, m) - r * r) - md * md;
    if (std::abs(a) < 1e-20f || b >= 0) return false;
    const float disc = b * b - a * c;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    if (t < 0 || t > 1) return false;
    const float s = (md + t * nd) / ee;
    return s >= 0 && s <= 1;
}

} // namespace

bool SweepSphereSphere(Vec3 c0, Vec3 d, float r, Vec3 center, float radius, SweepHit& hit) {
    // Sweeping a sphere against a sphere equals sweeping a point against one with the summed
    // radius.
    const float sum = r + radius;
    const Vec3 offset = c0 - center;
    if (glm::dot(offset, offset) < sum * sum) {
        if (glm::dot(d, offset) >= 0) return false;
        const float len = glm::length(offset);
        hit.t = 0;
        hit.normal = len > 1e-12f ? offset / len : Vec3(0, 1, 0);
        hit.point = center + hit.normal * radius;
        return true;
    }
    float t = 0;
    if (!SweepPoint(c0, d, sum, center, t)) return false;
    hit.t = t;
    hit.normal = glm::normalize(c0 + d * t - center);
    hit.point = center + hit.normal * radius;
    return true;
}

bool SweepSphereTriangle(Vec3 c0, Vec3 d, float r, Vec3 a, Vec3 b, Vec3 c, SweepHit& hit) {
    const Vec3 closest = ClosestPointOnTriangle(c0, a, b, c);
    const Vec3 away = c0 - closest;
    const float dist2 = glm::dot(away, away);
    Vec3 n = glm::cross(b - a, c - a);
    const float nLength = glm::length(n);
    // The closest point was computed before this check, but for a triangle without area it is
    // discarded here.
    if (nLength < 1e-20f) return false;
    n /= nLength;
    if (dist2 < r * r) {
        // Already touching: moving in blocks at once, moving out is free.
        const float dist = std::sqrt(dist2);
        const Vec3 normal = dist > 1e-6f ? away / dist : (glm::dot(c0 - a, n) >= 0 ? n : -n);
        if (glm::dot(d, normal) >= 0) return false;
        hit.t = 0;
        hit.normal = normal;
        hit.point = closest;
        return true;
    }
    float dist0 = glm::dot(c0 - a, n);
    float dn = glm::dot(d, n);
    // Turning the normal towards the start makes both sides of the triangle solid.
    if (dist0 < 0) {
        n = -n;
        dist0 = -dist0;
        dn = -dn;
    }
    if (dn < 0) {
        // From 5 above the plane with r = 1 and a drop of 10, t = 4 / 10. A negative t means the
        // sphere already cuts the plane beside the triangle, where only edges or corners can be
        // met.
        const float t = (dist0 - r) / -dn;
        if (t >= 0 && t <= 1) {
            const Vec3 touch = c0 + d * t - n * r;
            if (PointInTrianglePrism(touch, a, b, c)) {
                hit.t = t;
                hit.normal = n;
                hit.point = touch;
                return true;
            }
        }
    }
    // Not through the face: the first edge or corner touched.
    float best = 2.0f;
    float t = 0;
    const Vec3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        if (SweepEdge(c0, d, r, corners[i], corners[(i + 1) % 3], t) && t < best) best = t;
        if (SweepPoint(c0, d, r, corners[i], t) && t < best) best = t;
    }
    if (best > 1.0f) return false;
    const Vec3 center = c0 + d * best;
    hit.t = best;
    hit.point = ClosestPointOnTriangle(center, a, b, c);
    const Vec3 normal = center - hit.point;
    const float len = glm::length(normal);
    hit.normal = len > 1e-12f ? normal / len : n;
    return true;
}

bool RaySphere(Vec3 origin, Vec3 dir, float maxT, Vec3 center, float radius, float& t) {
    const Vec3 m = origin - center;
    const float c = glm::dot(m, m) - radius * radius;
    if (c <= 0) return false; // rays that start inside do not report the shape
    const float a = glm::dot(dir, dir);
    const float b = glm::dot(m, dir);
    // This also turns away a zero dir before the division by a. With c above zero the root cannot
    // exceed -b, so t needs no lower check.
    if (b >= 0) return false;
    const float disc = b * b - a * c;
    if (disc < 0) return false;
    t = (-b - std::sqrt(disc)) / a;
    return t <= maxT;
}

bool RayTriangle(Vec3 origin, Vec3 dir, float maxT, Vec3 a, Vec3 b, Vec3 c, float& t) {
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = glm::cross(dir, e2);
    const float det = glm::dot(e1, p);
    // Only the size of det is tested, not its sign, so triangles are hit from both sides.
    if (std::abs(det) < 1e-20f) return false;
    const float inv = 1.0f / det;
    const Vec3 s = origin - a;
    const float u = glm::dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(dir, q) * inv;
    if (v < 0 || u + v > 1) return false;
    t = glm::dot(e2, q) * inv;
    return t >= 0 && t <= maxT;
}

bool RayLocalBox(Vec3 origin, Vec3 dir, float maxT, Vec3 half, float& t, Vec3& normal) {
    // Starting far below zero lets an origin inside the box show up as a negative enter, which is
    // refused below.
    float enter = -1e30f, leave = 1e30f;
    int enterAxis = -1;
    float enterSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::abs(dir[axis]) < 1e-12f) {
            if (origin[axis] < -half[axis] || origin[axis] > half[axis]) return false;
            continue;
        }
        const float inv = 1.0f / dir[axis];
        float t0 = (-half[axis] - origin[axis]) * inv;
        float t1 = (half[axis] - origin[axis]) * inv;
        float sign = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            sign = 1.0f;
        }
        // The slab entered last is the face that is hit. From (-3,0,0) along +x with half = 1, t0
        // is 2 and the normal (-1,0,0).
        if (t0 > enter) {
            enter = t0;
            enterAxis = axis;
            enterSign = sign;
        }
        leave = std::min(leave, t1);
    }
    if (enterAxis < 0 || enter > leave || enter < 0 || enter > maxT) return false;
    t = enter;
    normal = Vec3(0);
    normal[enterAxis] = enterSign;
    return true;
}

} // namespace rf::geom
