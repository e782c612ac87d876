/*
 * Prepares triangle meshes for collision and keeps each collider in step with its scene's physics
 * world. Enabling registers the collider and disabling removes it, with slot_ recording the link;
 * shape setters pass through ShapeChanged, which tells both the world and the body. Bounds are
 * computed on request from the current shape and transform.
 */
#include "platform/physics/Collider.hpp"

#include "platform/core/Scene.hpp"
#include "platform/physics/PhysicsWorld.hpp"
#include "platform/physics/Rigidbody.hpp"
#include "platform/physics/detail/Access.hpp"

#include <cmath>

namespace rf {

TriangleMesh::TriangleMesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices)
    : vertices_(std::move(vertices)), indices_(std::move(indices)) {
    // Drops a trailing partial triangle: 8 indices become 6.
    indices_.resize(indices_.size() - indices_.size() % 3);
    for (uint32_t& index : indices_)
        if (index >= vertices_.size())
            index = 0; // a bad index collapses its triangle instead of reading past the end
    // A closed mesh wound inwards has a negative signed volume: turn it so normals face out.
    double volume = 0;
    // Each term is six times the signed volume of the tetrahedron from the origin to the triangle.
    // Only the sum's sign matters, so it is never divided.
    for (size_t i = 0; i < indices_.size(); i += 3) {
        const Vec3 a = vertices_[indices_[i]], b = vertices_[indices_[i + 1]], c = vertices_[indices_[i + 2]];
        volume += double(glm::dot(a, glm::cross(b, c)));
    }
    // Swapping two corners reverses a triangle's winding and so flips its normal.
    if (volume < 0)
        for (size_t i = 0; i < indices_.size(); i += 3) std::swap(indices_[i + 1], indices_[i + 2]);
    triangleBounds_.resize(indices_.size() / 3);
    for (int t = 0; t < triangleCount(); ++t) {
        Vec3 a, b, c;
        Triangle(t, a, b, c);
        geom::Aabb box;
        box.Add(a);
        box.Add(b);
        box.Add(c);
        triangleBounds_[size_t(t)] = box;
        bounds_.Add(box);
    }
}

Collider::~Collider() {
    // Tests world rather than registered(), unlike OnDisable, so any remaining link is dropped
    // before the memory goes.
    if (slot_.world) slot_.world->Forget(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    return slot_.world ? slot_.world->AttachedRigidbody(*this) : nullptr;
}

void Collider::OnEnable() {
    // The check prevents a second registration.
    if (!slot_.registered()) gameObject().scene().Extension<PhysicsWorld>().AddCollider(*this);
}

void Collider::OnDisable() {
    if (slot_.registered()) slot_.world->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    if (slot_.world) slot_.world->ShapeChanged(*this);
    // Shape affects mass properties, so a body on the same object is marked for recalculation.
    // Setters may run before there is an owner.
    if (HasOwner())
        if (const Rigidbody* body = GetComponent<Rigidbody>()) physics::Access::MarkMassDirty(*body);
}

geom::Aabb Collider::localBounds() const {
    switch (shape_) {
    case Shape::Sphere: {
        const auto& sphere = static_cast<const SphereCollider&>(*this);
        return geom::Aabb::Around(sphere.center(), std::abs(sphere.radius()));
    }
    case Shape::Box: {
        const auto& box = static_cast<const BoxCollider&>(*this);
        // Negative sizes still give an ordered box: (-2, 4, 6) has half extents (1, 2, 3).
        const Vec3 half = glm::abs(box.size()) * 0.5f;
        return {box.center() - half, box.center() + half};
    }
    case Shape::Mesh: {
        const auto& mesh = static_cast<const MeshCollider&>(*this);
        // Without a mesh the result is a default box.
        return mesh.mesh() ? mesh.mesh()->bounds() : geom::Aabb{};
    }
    }
    return {};
}

geom::Aabb Collider::bounds() const {
    return geom::TransformAabb(transform().LocalToWorldMatrix(), localBounds());
}

} // namespace rf
