/*
 * Keeps a mesh's vertex streams and triangle list with a box around its positions, and builds
 * cubes, quads and spheres through the same setters. Indices are checked against the positions
 * present at that moment, so positions go in first, as the shape builders do. Replacing a stream
 * raises the version, which together with the serial lets a holder of a copy see that it is stale.
 */
#include "platform/render/Mesh.hpp"

#include <atomic>
#include <cmath>
#include <stdexcept>

namespace rf {

bool Bounds::Contains(Vec3 point) const {
    const Vec3 lo = min(), hi = max();
    return point.x >= lo.x && point.y >= lo.y && point.z >= lo.z && point.x <= hi.x && point.y <= hi.y &&
           point.z <= hi.z;
}

// A default box is the point at the origin, not an empty box, so growing one from scratch also
// takes in the origin.
void Bounds::Encapsulate(Vec3 point) {
    *this = FromMinMax(glm::min(min(), point), glm::max(max(), point));
}

Bounds Bounds::Transformed(const Mat4& matrix) const {
    // Centre moves with the matrix; extents grow by the absolute values of the linear part.
    const Vec3 newCenter = Vec3(matrix * Vec4(center, 1.0f));
    Vec3 newExtents{0, 0, 0};
    // A column scaled by -2 turns an extent of 1 into 2; without the absolute value it would
    // become -2 and min would pass max.
    for (int column = 0; column < 3; ++column) newExtents += glm::abs(Vec3(matrix[column])) * extents[column];
    return {newCenter, newExtents};
}

namespace {
// Atomic so that meshes made on different threads still get different serials.
std::atomic<uint64_t> nextMeshSerial{1};
}

Mesh::Mesh() : serial_(nextMeshSerial++) {}

void Mesh::SetPositions(std::vector<Vec3> positions) {
    positions_ = std::move(positions);
    if (positions_.empty()) {
        bounds_ = {};
    } else {
        Vec3 lo = positions_[0], hi = positions_[0];
        for (const Vec3& p : positions_) lo = glm::min(lo, p), hi = glm::max(hi, p);
        bounds_ = Bounds::FromMinMax(lo, hi);
    }
    Touch();
}

// Both checks run before the move, so a throw leaves the old triangles and version in place. With
// 3 positions, index 3 throws; an empty list passes.
void Mesh::SetIndices(std::vector<uint32_t> indices) {
    if (indices.size() % 3 != 0) throw std::invalid_argument("Mesh: index count must be a multiple of 3");
    for (uint32_t index : indices)
        if (index >= positions_.size()) throw std::out_of_range("Mesh: index past the last vertex");
    indices_ = std::move(indices);
    Touch();
}

void Mesh::RecalculateNormals() {
    normals_.assign(positions_.size(), Vec3{0, 0, 0});
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        const Vec3 &a = positions_[indices_[i]], &b = positions_[indices_[i + 1]],
                   &c = positions_[indices_[i + 2]];
        // Clockwise front faces (left-handed world): normal = (b - a) x (c - a) points outward.
        const Vec3 n = glm::cross(b - a, c - a);
        // The cross product's length is twice the triangle's area, so larger triangles pull a
        // shared vertex's normal harder.
        for (int k = 0; k < 3; ++k) normals_[indices_[i + k]] += n;
    }
    // Vertices in no triangle, or whose sums cancel, have length zero and cannot be normalised, so
    // they point up.
    for (Vec3& n : normals_) n = glm::length(n) > 0.0f ? glm::normalize(n) : Vec3{0, 1, 0};
    Touch();
}

std::shared_ptr<Mesh> Mesh::Cube(float size) {
    const float h = size * 0.5f;
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uv;
    std::vector<uint32_t> indices;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const Vec3 n = axes[axis] * sign;
            // The cyclic order makes u x v equal the positive axis, which is why negative faces
            // need the reversed index order below.
            const Vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            // Each face gets four vertices of its own, 24 in all, because a corner shared between
            // faces would need three normals.
            const auto base = uint32_t(positions.size());
            const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const Vec2& c : corners) {
                positions.push_back((n + u * c.x + v * c.y) * h);
                normals.push_back(n);
                uv.push_back((c + 1.0f) * 0.5f);
            }
            // Anticlockwise seen from outside (the face's normal along the cross product of its
            // edges), as every solid mesh is wound, so the GL backend can cull the far side.
            if (sign > 0)
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            else
                indices.insert(indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
        }
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetPositions(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetUv(std::move(uv));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Quad(float size) {
    const float h = size * 0.5f;
    auto mesh = std::make_shared<Mesh>();
    mesh->SetPositions({{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}});
    mesh->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->SetUv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // This order puts (b - a) x (c - a) along -Z, matching the normals.
    mesh->SetIndices({0, 2, 1, 0, 3, 2});
    return mesh;
}

std::shared_ptr<Mesh> Mesh::Sphere(float radius, int segments) {
    segments = segments < 3 ? 3 : segments;
    const int rings = segments / 2 + 1;
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uv;
    for (int ring = 0; ring <= rings; ++ring) {
        const float v = float(ring) / float(rings);
        const float theta = v * kPi;
        // One column more than segments repeats the seam, so u reaches 1 there rather than jumping
        // back to 0. With 16 segments there are 9 bands of faces between 10 rows of 17 vertices,
        // 170 in all.
        for (int seg = 0; seg <= segments; ++seg) {
            const float u = float(seg) / float(segments);
            const float phi = u * 2.0f * kPi;
            const Vec3 n{std::sin(theta) * std::cos(phi), -std::cos(theta), std::sin(theta) * std::sin(phi)};
            positions.push_back(n * radius);
            normals.push_back(n);
            uv.push_back({u, v});
        }
    }
    std::vector<uint32_t> indices;
    const auto stride = uint32_t(segments + 1);
    for (uint32_t ring = 0; ring < uint32_t(rings); ++ring)
        for (uint32_t seg = 0; seg < uint32_t(segments); ++seg) {
            const uint32_t a = ring * stride + seg, b = a + stride;
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    auto mesh = std::make_shared<Mesh>();
    mesh->SetPositions(std::move(positions));
    mesh->SetNormals(std::move(normals));
    mesh->SetUv(std::move(uv));
    mesh->SetIndices(std::move(indices));
    return mesh;
}

} // namespace rf
