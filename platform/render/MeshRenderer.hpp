#pragma once
// MeshFilter holds the mesh of an object; MeshRenderer draws it with a material.
//
// Materials follow the usual engines' rule: sharedMaterial() is the asset, possibly used by
// many renderers; material() gives this renderer its own copy (made on first access), so a
// colour set on it changes only this renderer.
#include "platform/core/Core.hpp"
#include "platform/render/Material.hpp"
#include "platform/render/Mesh.hpp"

#include <cstddef>
#include <memory>

namespace rf {

class MeshFilter final : public Behaviour<MeshFilter> {
public:
    const std::shared_ptr<Mesh>& mesh() const { return mesh_; }
    // Tells the render module's bounds above this object of the new shape. A mesh whose
    // vertices are changed in place while it is shown is set again for the same reason.
    void SetMesh(std::shared_ptr<Mesh> mesh);

private:
    std::shared_ptr<Mesh> mesh_;
};

// Final: a lookup by type then rules other components out at once, with no cast (a tower
// part asks for its renderer on every level).
class MeshRenderer final : public Behaviour<MeshRenderer> {
public:
    MeshRenderer() = default;
    // A copy shares whatever this renderer draws with; it makes its own copy when asked.
    MeshRenderer(const MeshRenderer& other);
    ~MeshRenderer() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    const std::shared_ptr<Material>& sharedMaterial() const { return shared_; }
    // Replaces the material (and drops this renderer's own copy, if any).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }
    // Takes a shared material as SetSharedMaterial does, but an own copy it has stays, made
    // afresh from the new material in its own storage: a renderer reused for a new level looks
    // as a new one would once it asks for material(), without reaching the heap.
    void ResetMaterials(const std::shared_ptr<Material>& material);
    // This renderer's own copy; made from the shared material on first access.
    Material& material();
    bool HasOwnMaterial() const { return own_ != nullptr; }
    // What a copy of this renderer starts with as its shared material.
    const std::shared_ptr<Material>& materialForCopies() const { return own_ ? own_ : shared_; }
    // What this renderer draws with: its own copy if it has one, else the shared material.
    const Material* activeMaterial() const { return own_ ? own_.get() : shared_.get(); }

    // The mesh's bounds in world space (an axis-aligned box around the transformed mesh).
    Bounds bounds() const;
    const Mesh* mesh() const;
    // Enabled in an active hierarchy of a live scene: what the render module draws.
    bool IsDrawn() const { return slot_.listed(); }

private:
    bool OwnStillHoldsShared() const;
    void RefreshOwn();

    std::shared_ptr<Material> shared_;
    std::shared_ptr<Material> own_;
    // The stamps of both materials when the own copy was last made afresh from the shared one:
    // while neither has moved, the copy still holds what a refresh would give it.
    uint64_t refreshedOwnStamp_ = 0;
    uint64_t refreshedSharedStamp_ = 0;
    mutable Ref<MeshFilter> filter_;
    Registry<MeshRenderer>::Slot slot_; // in its engine's live renderers while enabled
};

} // namespace rf
