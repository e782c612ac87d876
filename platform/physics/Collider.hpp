#pragma once
// Collider shapes. A collider with no rigid body, or on a kinematic one, is part of the
// world's fixed geometry and follows its transform; on a dynamic body it moves with the body.
#include "platform/core/Component.hpp"
#include "platform/core/Math.hpp"
#include "platform/physics/Geometry.hpp"
#include "platform/physics/PhysicsTypes.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace rf {

// A closed triangle mesh for MeshCollider, in the collider's local space. Built once and
// shared by every collider that uses it.
class TriangleMesh {
public:
    // Triangles may be wound either way; a closed mesh is turned so its normals face out.
    TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);

    const std::vector<Vec3>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    int triangleCount() const { return int(indices_.size() / 3); }
    const geom::Aabb& bounds() const { return bounds_; }
    const geom::Aabb& TriangleBounds(int triangle) const { return triangleBounds_[size_t(triangle)]; }
    void Triangle(int triangle, Vec3& a, Vec3& b, Vec3& c) const {
        const size_t i = size_t(triangle) * 3;
        a = vertices_[indices_[i]];
        b = vertices_[indices_[i + 1]];
        c = vertices_[indices_[i + 2]];
    }

private:
    std::vector<Vec3> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<geom::Aabb> triangleBounds_;
    geom::Aabb bounds_;
};

class Collider : public Component {
public:
    enum class Shape : uint8_t { Sphere, Box, Mesh };

    Shape shape() const { return shape_; }
    // The registered rigid body this collider moves with, if any.
    Rigidbody* attachedRigidbody() const;
    // Bounds of the shape in its own transform's space.
    geom::Aabb localBounds() const;
    // World bounds of the shape at its transform's current pose.
    geom::Aabb bounds() const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    explicit Collider(Shape shape) : shape_(shape) {}
    Collider(const Collider&) = default;
    ~Collider() override;
    void ShapeChanged();

private:
    friend struct physics::Access;

    Shape shape_;
    PhysicsSlot slot_;
};

class SphereCollider final : public Behaviour<SphereCollider, Collider> {
public:
    SphereCollider() : Behaviour(Shape::Sphere) {}
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 center) {
        center_ = center;
        ShapeChanged();
    }
    float radius() const { return radius_; }
    void SetRadius(float radius) {
        radius_ = radius;
        ShapeChanged();
    }

private:
    Vec3 center_{0, 0, 0};
    float radius_ = 0.5f;
};

class BoxCollider final : public Behaviour<BoxCollider, Collider> {
public:
    BoxCollider() : Behaviour(Shape::Box) {}
    Vec3 center() const { return center_; }
    void SetCenter(Vec3 center) {
        center_ = center;
        ShapeChanged();
    }
    Vec3 size() const { return size_; }
    void SetSize(Vec3 size) {
        size_ = size;
        ShapeChanged();
    }

private:
    Vec3 center_{0, 0, 0};
    Vec3 size_{1, 1, 1};
};

// Triangle-mesh collider: fixed geometry, or on a kinematic body. On a dynamic body it only
// gives the body its inertia and takes part in no contacts.
class MeshCollider final : public Behaviour<MeshCollider, Collider> {
public:
    MeshCollider() : Behaviour(Shape::Mesh) {}
    const std::shared_ptr<const TriangleMesh>& mesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<const TriangleMesh> mesh) {
        mesh_ = std::move(mesh);
        ShapeChanged();
    }

private:
    std::shared_ptr<const TriangleMesh> mesh_;
};

} // namespace rf
